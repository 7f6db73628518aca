// The saved routes in the page's database: records in "routes", answers in "route-data" under the
// record's id.
import { openDb } from "../storage/db";

export interface RouteRecord {
  id: string;
  created: number;
  name: string;
  color: string;
  setup: Record<string, unknown>;
  start: string;
  end: string;
  hours: number;
  status: string;
  toGo: number;
  distance: number;
  boat: string;
  cycle: string;
  model: string;
  marked?: boolean;
}

function done(t: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    t.oncomplete = () => resolve();
    t.onerror = () => reject(t.error ?? new Error("IndexedDB transaction failed"));
    t.onabort = () => reject(t.error ?? new Error("IndexedDB transaction aborted"));
  });
}

function result<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error ?? new Error("IndexedDB request failed"));
  });
}

// Every record, newest first.
export async function listRoutes(factory?: IDBFactory): Promise<RouteRecord[]> {
  const db = await openDb(factory);
  const all = await result(db.transaction("routes").objectStore("routes").getAll() as IDBRequest<RouteRecord[]>);
  return all.sort((a, b) => b.created - a.created);
}

export async function readRouteData(id: string, factory?: IDBFactory): Promise<unknown> {
  const db = await openDb(factory);
  return result(db.transaction("route-data").objectStore("route-data").get(id));
}

// The record and its answer in one transaction: both or neither.
export async function saveRoute(record: RouteRecord, answer: unknown, factory?: IDBFactory): Promise<void> {
  const db = await openDb(factory);
  const t = db.transaction(["routes", "route-data"], "readwrite");
  t.objectStore("routes").put(record);
  t.objectStore("route-data").put(answer, record.id);
  await done(t);
}

export async function updateRecord(record: RouteRecord, factory?: IDBFactory): Promise<void> {
  const db = await openDb(factory);
  const t = db.transaction("routes", "readwrite");
  t.objectStore("routes").put(record);
  await done(t);
}

export async function deleteRoute(id: string, factory?: IDBFactory): Promise<void> {
  const db = await openDb(factory);
  const t = db.transaction(["routes", "route-data"], "readwrite");
  t.objectStore("routes").delete(id);
  t.objectStore("route-data").delete(id);
  await done(t);
}

export const palette = ["#4cc9f0", "#f72585", "#c6ff00", "#b388ff", "#fff176", "#ff80ab", "#80cbc4", "#e0e0e0"];

// The first palette colour that none of the 7 newest routes uses.
export function routeColour(newestFirst: { color: string }[]): string {
  const used = new Set(newestFirst.slice(0, 7).map((r) => r.color));
  return palette.find((c) => !used.has(c)) ?? palette[0];
}
