import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { writeBackup } from "../src/files/backup";
import {
  deleteRoute,
  keepRoute,
  listRoutes,
  readRouteData,
  resetRouteSaver,
  saveReply,
  saveRoute,
  updateRecord,
  type RouteRecord,
  type SaveRequest,
  type SaverWorker,
} from "../src/router/routes_store";
import { closeDb, openDb } from "../src/storage/db";

// An answer as the API writes it: compact, keys in its order, numbers in their shortest form.
const answerText =
  '{"id":"held-1","start":"2026-09-29T12:40:00Z","end":"2026-09-30T08:00:00Z","hours":19.3,"status":"arrived",' +
  '"toGo":0,"boat":"imoca","summary":{"distance":212.4,"tacks":1,"gybes":0,"sailChanges":2},' +
  '"run":{"cycle":"2026-09-29T06Z","segments":[{"cycle":"2026-09-29T06Z","from":"2026-09-29T12:40:00Z"}]},' +
  '"points":[{"t":"2026-09-29T12:40:00Z","lat":40,"lon":-40,"sail":5,"twa":-52.25},{"t":"2026-09-30T08:00:00Z","lat":41.5,"lon":-36,"sail":2,"twa":140}],' +
  '"isochrones":[{"t":"2026-09-29T18:00:00Z","lines":[[[-39.5,40.1],[-39.4,40.3]],[[-38,40]]]}],"note":"é \\" \\\\ ✓"}';
const answer = JSON.parse(answerText) as Record<string, unknown>;

const record = (id: string, created: number): RouteRecord => ({
  id,
  created,
  name: "",
  color: "#4cc9f0",
  setup: { days: 3 },
  start: "2026-09-29T12:40:00Z",
  end: "2026-09-30T08:00:00Z",
  hours: 19.3,
  status: "arrived",
  toGo: 0,
  distance: 212.4,
  boat: "imoca",
  cycle: "2026-09-29T06Z",
  model: "gfs",
});

let factory: IDBFactory;
beforeEach(() => {
  closeDb();
  resetRouteSaver();
  factory = new IDBFactory();
});
afterEach(() => {
  closeDb();
  vi.restoreAllMocks();
});

// What the store holds under an id, as IndexedDB gives it back; a value put there as is, or none.
async function raw(id: string): Promise<unknown> {
  const db = await openDb(factory);
  return new Promise((resolve, reject) => {
    const r = db.transaction("route-data").objectStore("route-data").get(id);
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}
async function putRaw(id: string, value: unknown): Promise<void> {
  const db = await openDb(factory);
  await new Promise<void>((resolve, reject) => {
    const t = db.transaction("route-data", "readwrite");
    if (value === undefined) t.objectStore("route-data").delete(id);
    else t.objectStore("route-data").put(value, id);
    t.oncomplete = () => resolve();
    t.onerror = () => reject(t.error);
  });
}

describe("a saved answer as the page reads it", () => {
  const cases: [string, unknown, Record<string, unknown> | undefined | Error][] = [
    ["the API's text", answerText, answer],
    ["an object, as earlier versions saved it", answer, answer],
    ["nothing under the id", undefined, undefined],
    ["text cut short", answerText.slice(0, 200), new Error("IndexedDB request failed")],
    ["text that is not JSON", "<html>", new Error("IndexedDB request failed")],
    ["text of a list", "[1,2]", new Error("IndexedDB request failed")],
    ["text of null", "null", new Error("IndexedDB request failed")],
    ["a number", 42, new Error("IndexedDB request failed")],
  ];
  it.each(cases)("%s", async (_name, stored, expected) => {
    if (stored !== undefined) await putRaw("r1", stored);
    if (expected instanceof Error) await expect(readRouteData("r1", factory)).rejects.toThrow(expected.message);
    else expect(await readRouteData("r1", factory)).toEqual(expected);
  });
});

describe("saving a route", () => {
  it("puts the record and the answer's text, as one string, in one transaction over both stores", async () => {
    const db = await openDb(factory);
    const transaction = vi.spyOn(Object.getPrototypeOf(db) as IDBDatabase, "transaction");
    await saveRoute(record("a", 1000), answerText, factory);
    expect(transaction.mock.calls).toEqual([[["routes", "route-data"], "readwrite"]]);
    expect(await raw("a")).toBe(answerText);
    expect(await listRoutes(factory)).toEqual([record("a", 1000)]);
    expect(await readRouteData("a", factory)).toEqual(answer);
  });

  it("an answer the browser cannot clone leaves neither the record nor the answer", async () => {
    await expect(saveRoute(record("a", 1000), { ...answer, keep: () => 1 }, factory)).rejects.toThrow();
    expect(await listRoutes(factory)).toEqual([]);
    expect(await raw("a")).toBeUndefined();
    // The store is still usable for the next route.
    await saveRoute(record("b", 2000), answerText, factory);
    expect((await listRoutes(factory)).map((r) => r.id)).toEqual(["b"]);
  });
});

describe("the backup of a database holding both forms", () => {
  it("writes each answer once, as an object, whichever form the store kept", async () => {
    await saveRoute(record("text", 2000), answerText, factory);
    await saveRoute(record("object", 1000), { ...answer, id: "held-0" }, factory);
    await saveRoute(record("gone", 500), answerText, factory);
    await putRaw("gone", undefined);
    const file = await writeBackup(await listRoutes(factory), (id) => readRouteData(id, factory), Date.parse("2026-10-01T08:00:00Z"));
    const content = file.content as string;
    // Not the text inside a string: no escaped quotes beyond the answer's own one.
    expect(content.split('\\"').length - 1).toBe(2);
    const backup = JSON.parse(content) as { routes: (RouteRecord & { route: unknown })[] };
    expect(backup.routes).toEqual([
      { ...record("text", 2000), route: answer },
      { ...record("object", 1000), route: { ...answer, id: "held-0" } },
      { ...record("gone", 500), route: null },
    ]);
  });

  it("fails with the store's text when a kept text is broken", async () => {
    await saveRoute(record("a", 1000), answerText.slice(0, -1), factory);
    await expect(writeBackup(await listRoutes(factory), (id) => readRouteData(id, factory), 0)).rejects.toThrow("IndexedDB request failed");
  });
});

// A saver worker on this thread: it stores each request as the real one does, after `delay` ms, or,
// when it `breaks`, fails as a worker that would not load.
function saverOn(factory: IDBFactory, o: { delay?: number; breaks?: boolean } = {}) {
  const sent: SaveRequest[] = [];
  const worker: SaverWorker = {
    onmessage: null,
    onerror: null,
    postMessage(request) {
      sent.push(request);
      setTimeout(() => {
        if (o.breaks) return worker.onerror?.(new Event("error"));
        void saveReply(request, factory).then((data) => worker.onmessage?.({ data } as MessageEvent));
      }, o.delay ?? 0);
    },
  };
  return { make: () => worker, sent };
}

describe("keeping a finished route off the page's thread", () => {
  it("posts the record and the text once, and resolves when both are stored, on the page's clock", async () => {
    const saver = saverOn(factory, { delay: 20 });
    const before = performance.now();
    const stored = await keepRoute(record("a", 1000), answerText, { make: saver.make, factory });
    expect(saver.sent).toEqual([{ record: record("a", 1000), text: answerText }]);
    expect(stored).toBeGreaterThanOrEqual(before + 15);
    expect(stored).toBeLessThanOrEqual(performance.now());
    expect(await raw("a")).toBe(answerText);
    expect(await listRoutes(factory)).toEqual([record("a", 1000)]);
  });

  it("saves on the page's thread what a worker that would not start left", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const saver = saverOn(factory, { breaks: true });
    await keepRoute(record("a", 1000), answerText, { make: saver.make, factory });
    // Later routes do not wait for the broken worker.
    await keepRoute(record("b", 2000), answerText, { make: saver.make, factory });
    expect(saver.sent.map((r) => r.record.id)).toEqual(["a"]);
    expect((await listRoutes(factory)).map((r) => r.id)).toEqual(["b", "a"]);
    expect(warn).toHaveBeenCalledOnce();
  });

  it("fails with the store's message, keeping nothing, when the record cannot be stored", async () => {
    const saver = saverOn(factory);
    const broken = { ...record("a", 1000), setup: { keep: () => 1 } };
    await expect(keepRoute(broken, answerText, { make: saver.make, factory })).rejects.toThrow(/clone/i);
    expect(await listRoutes(factory)).toEqual([]);
    expect(await raw("a")).toBeUndefined();
  });

  // The player deletes or stars the new route while the saver still works on it.
  const meanwhile: [string, () => Promise<void>, RouteRecord[], unknown][] = [
    ["a delete leaves neither the record nor the answer", () => deleteRoute("a", factory), [], undefined],
    [
      "a star stays on the record",
      () => updateRecord({ ...record("a", 1000), marked: true }, factory),
      [{ ...record("a", 1000), marked: true }],
      answerText,
    ],
  ];
  it.each(meanwhile)("%s", async (_name, act, records, answerKept) => {
    const saver = saverOn(factory, { delay: 30 });
    const keeping = keepRoute(record("a", 1000), answerText, { make: saver.make, factory });
    await act();
    await keeping;
    expect(await listRoutes(factory)).toEqual(records);
    expect(await raw("a")).toBe(answerKept);
  });
});
