// The page's database "mrv", version 2, with the stores routes, route-data and imports. It is
// opened on first use and the connection reused; a failed open is forgotten so the next use tries
// again. Upgrading creates each missing store and keeps the records of the others.

export const dbName = "mrv";
export const dbVersion = 2;

export function upgrade(db: IDBDatabase): void {
  if (!db.objectStoreNames.contains("routes")) db.createObjectStore("routes", { keyPath: "id" });
  if (!db.objectStoreNames.contains("route-data")) db.createObjectStore("route-data");
  if (!db.objectStoreNames.contains("imports")) db.createObjectStore("imports", { keyPath: "id" });
}

let opening: Promise<IDBDatabase> | null = null;

export function openDb(factory: IDBFactory = indexedDB): Promise<IDBDatabase> {
  if (opening) return opening;
  opening = new Promise<IDBDatabase>((resolve, reject) => {
    const request = factory.open(dbName, dbVersion);
    request.onupgradeneeded = () => upgrade(request.result);
    request.onsuccess = () => {
      const db = request.result;
      // Another tab's newer page asks to upgrade: step aside, and open again at the next use.
      db.onversionchange = () => {
        db.close();
        opening = null;
      };
      resolve(db);
    };
    request.onerror = () => reject(request.error ?? new Error("IndexedDB would not open"));
    request.onblocked = () => reject(new Error("an older tab holds the saved routes: reload it"));
  });
  opening.catch(() => {
    opening = null;
  });
  return opening;
}

// Forgets the open connection (the tests open a fresh database each time).
export function closeDb(): void {
  void opening?.then((db) => db.close()).catch(() => undefined);
  opening = null;
}
