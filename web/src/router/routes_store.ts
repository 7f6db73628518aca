// The saved routes in the page's database: records in "routes", answers in "route-data" under the
// record's id.
import { openDb } from "../storage/db";

// An answer is kept as the JSON text the API sent: IndexedDB clones a string as one block, where
// the parsed answer's hundreds of thousands of small arrays took seconds to clone. Routes saved by
// earlier versions hold the parsed object, and stay readable.
export type StoredAnswer = string | Record<string, unknown>;

const requestFailed = "IndexedDB request failed";

// A stored answer as the page uses it: text parsed, an object as it is, nothing when none is kept.
// Text that does not hold a JSON object fails as a failed read would.
export function answerOf(stored: unknown): Record<string, unknown> | undefined {
  if (stored === undefined || stored === null) return undefined;
  let value = stored;
  if (typeof stored === "string") {
    try {
      value = JSON.parse(stored);
    } catch (e) {
      throw new Error(requestFailed, { cause: e });
    }
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) throw new Error(requestFailed);
  return value as Record<string, unknown>;
}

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
    r.onerror = () => reject(r.error ?? new Error(requestFailed));
  });
}

// Every record, newest first.
export async function listRoutes(factory?: IDBFactory): Promise<RouteRecord[]> {
  const db = await openDb(factory);
  const all = await result(db.transaction("routes").objectStore("routes").getAll() as IDBRequest<RouteRecord[]>);
  return all.sort((a, b) => b.created - a.created);
}

// The one reader of "route-data": every use of a saved answer (the map, the backup) reads it here.
export async function readRouteData(id: string, factory?: IDBFactory): Promise<Record<string, unknown> | undefined> {
  const db = await openDb(factory);
  return answerOf(await result(db.transaction("route-data").objectStore("route-data").get(id)));
}

// The record and its answer (best the API's text as received) in one transaction: both or neither.
export async function saveRoute(record: RouteRecord, answer: StoredAnswer, factory?: IDBFactory): Promise<void> {
  const db = await openDb(factory);
  const t = db.transaction(["routes", "route-data"], "readwrite");
  const finished = done(t);
  try {
    t.objectStore("routes").put(record);
    t.objectStore("route-data").put(answer, record.id);
  } catch (e) {
    // An answer the browser cannot clone must not leave its record behind, listed without it.
    finished.catch(() => undefined);
    t.abort();
    throw e;
  }
  // Nothing more goes in: the write need not wait for the page's busy thread to see the puts done
  // (browsers before 2021 lack commit, and commit when the requests are done).
  if ("commit" in t) t.commit();
  await finished;
}

// A finished route's save, posted to a worker of its own: the transaction's completion is an event
// of the thread that opened it, and the page's thread is busy drawing the new route for a second or
// more just then, while the worker's is free. The worker tells the moment the route was stored.
export interface SaveRequest {
  record: RouteRecord;
  text: string;
}
export type SaveReply = { id: string; stored: number } | { id: string; error: string };

// The worker's side: one save, answered with the moment it was stored (milliseconds on the shared
// clock, timeOrigin + now) or the failure's text.
export async function saveReply(request: SaveRequest, factory?: IDBFactory): Promise<SaveReply> {
  try {
    await saveRoute(request.record, request.text, factory);
    return { id: request.record.id, stored: performance.timeOrigin + performance.now() };
  } catch (e) {
    return { id: request.record.id, error: e instanceof Error ? e.message : String(e) };
  }
}

// What keepRoute needs of a worker (a test gives its own).
export interface SaverWorker {
  postMessage(message: SaveRequest): void;
  onmessage: ((e: MessageEvent<SaveReply>) => void) | null;
  onerror: ((e: Event) => void) | null;
}

interface Waiting {
  request: SaveRequest;
  factory?: IDBFactory;
  resolve: (stored: number) => void;
  reject: (e: Error) => void;
}

const newSaver = (): SaverWorker =>
  new Worker(new URL("./route_save.worker.ts", import.meta.url), { type: "module", name: "route-save" }) as unknown as SaverWorker;

let saver: SaverWorker | null = null;
// No worker to be had (none in this browser, or it would not start): saves run on the page's thread.
let saverBroken = false;
const waiting = new Map<string, Waiting>();
// Every save under way, by route id: a delete or a star of that route waits for it, so that the
// save cannot put the route back after its delete, nor its record over the star.
const saving = new Map<string, Promise<number>>();

function onPageThread(w: Waiting): void {
  saveRoute(w.request.record, w.request.text, w.factory).then(() => w.resolve(performance.now()), w.reject);
}

function startSaver(make: () => SaverWorker): SaverWorker | null {
  if (saver || saverBroken) return saver;
  try {
    saver = make();
  } catch {
    saverBroken = true;
    return null;
  }
  saver.onmessage = (e) => {
    const w = waiting.get(e.data.id);
    if (!w) return;
    waiting.delete(e.data.id);
    if ("error" in e.data) w.reject(new Error(e.data.error));
    else w.resolve(e.data.stored - performance.timeOrigin);
  };
  // The worker would not load or failed: what it had not answered is saved here instead, again
  // (a put twice is the same route).
  saver.onerror = (e) => {
    e.preventDefault?.();
    console.warn("mrv: the route saver failed, saving on the page's thread");
    saver = null;
    saverBroken = true;
    const left = [...waiting.values()];
    waiting.clear();
    for (const w of left) onPageThread(w);
  };
  return saver;
}

// Starts the worker ahead of the first finished route (at a route request), so that the save does
// not wait for it to load.
export function warmRouteSaver(make?: () => SaverWorker): void {
  saverFor(make);
}

// The saver a test gives, else the page's worker where the browser has workers.
const saverFor = (make?: () => SaverWorker): SaverWorker | null =>
  make || typeof Worker !== "undefined" ? startSaver(make ?? newSaver) : null;

// Saves a finished route off the page's thread (on it where no worker runs) and resolves with the
// moment it was stored, on the page's performance clock.
export function keepRoute(record: RouteRecord, text: string, o: { make?: () => SaverWorker; factory?: IDBFactory } = {}): Promise<number> {
  const promise = new Promise<number>((resolve, reject) => {
    const w: Waiting = { request: { record, text }, factory: o.factory, resolve, reject };
    const worker = saverFor(o.make);
    if (!worker) return onPageThread(w);
    waiting.set(record.id, w);
    try {
      worker.postMessage(w.request);
    } catch (e) {
      waiting.delete(record.id);
      reject(e instanceof Error ? e : new Error(String(e)));
    }
  });
  saving.set(record.id, promise);
  const forget = (): void => {
    if (saving.get(record.id) === promise) saving.delete(record.id);
  };
  promise.then(forget, forget);
  return promise;
}

// Waits for a save of this route under way, whatever its end.
async function saved(id: string): Promise<void> {
  await saving.get(id)?.catch(() => undefined);
}

// Forgets the worker and the saves under way (the tests start each from nothing).
export function resetRouteSaver(): void {
  saver = null;
  saverBroken = false;
  waiting.clear();
  saving.clear();
}

export async function updateRecord(record: RouteRecord, factory?: IDBFactory): Promise<void> {
  await saved(record.id);
  const db = await openDb(factory);
  const t = db.transaction("routes", "readwrite");
  t.objectStore("routes").put(record);
  await done(t);
}

export async function deleteRoute(id: string, factory?: IDBFactory): Promise<void> {
  await saved(id);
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
