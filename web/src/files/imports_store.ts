// The imported tracks and routes in the page's database, store "imports", and the record an
// import becomes.
import { palette } from "../router/routes_store";
import { openDb } from "../storage/db";
import type { LonLat, ReadRoute } from "./read_lines";

export interface ImportRecord {
  id: string;
  name: string;
  kind: "track" | "route";
  created: number;
  color: string;
  drawn: boolean;
  lines: LonLat[][];
  points: number;
  distance: number;
}

const earthRadiusNm = 3440.065;
const rad = Math.PI / 180;

// Great-circle length of a segment (haversine), in NM.
export function haversineNm([lon1, lat1]: LonLat, [lon2, lat2]: LonLat): number {
  const a =
    Math.sin(((lat2 - lat1) * rad) / 2) ** 2 + Math.cos(lat1 * rad) * Math.cos(lat2 * rad) * Math.sin(((lon2 - lon1) * rad) / 2) ** 2;
  return 2 * earthRadiusNm * Math.asin(Math.min(1, Math.sqrt(a)));
}

// From the palette's end: the first colour that none of the 7 newest imports uses, so that
// imports and routes start apart.
export function importColour(newestFirst: { color: string }[]): string {
  const used = new Set(newestFirst.slice(0, 7).map((r) => r.color));
  const reversed = [...palette].reverse();
  return reversed.find((c) => !used.has(c)) ?? reversed[0];
}

export function importRecord(read: ReadRoute, id: string, created: number, color: string): ImportRecord {
  let distance = 0;
  for (const line of read.lines) for (let i = 1; i < line.length; i++) distance += haversineNm(line[i - 1], line[i]);
  return {
    id,
    name: read.name,
    kind: read.kind,
    created,
    color,
    drawn: true,
    lines: read.lines,
    points: read.lines.reduce((n, l) => n + l.length, 0),
    distance,
  };
}

function done(t: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    t.oncomplete = () => resolve();
    t.onerror = () => reject(t.error ?? new Error("IndexedDB transaction failed"));
    t.onabort = () => reject(t.error ?? new Error("IndexedDB transaction aborted"));
  });
}

// Newest first.
export async function listImports(factory?: IDBFactory): Promise<ImportRecord[]> {
  const db = await openDb(factory);
  const request = db.transaction("imports").objectStore("imports").getAll() as IDBRequest<ImportRecord[]>;
  const all = await new Promise<ImportRecord[]>((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("IndexedDB request failed"));
  });
  return all.sort((a, b) => b.created - a.created);
}

// Adding and setting drawn both put the whole record.
export async function putImport(record: ImportRecord, factory?: IDBFactory): Promise<void> {
  const db = await openDb(factory);
  const t = db.transaction("imports", "readwrite");
  t.objectStore("imports").put(record);
  await done(t);
}

export async function deleteImport(id: string, factory?: IDBFactory): Promise<void> {
  const db = await openDb(factory);
  const t = db.transaction("imports", "readwrite");
  t.objectStore("imports").delete(id);
  await done(t);
}
