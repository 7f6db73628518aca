// Isochrones as a router gives them, generated: fronts growing from a start with a west-leaning
// speed and some noise, points stuck where a coast stops them (the previous front's point again),
// gaps where an island takes points out, a sector towards the west once the front is wide, and
// coordinates rounded to 4 decimals. Deterministic for a seed.
import type { TimedLines } from "../src/route/thin";
import { seededRandom } from "./seeded";

export interface FrontScene {
  start: { lat: number; lon: number };
  // Hours of each front after the start, in order.
  hours: number[];
  seed: number;
  // Where the boat cannot go: its points stay where the previous front had them.
  coast?: (lon: number, lat: number) => boolean;
  // Where points are missing: the front's line breaks there.
  island?: (lon: number, lat: number) => boolean;
  // Longitudes kept in -180..180, as some answers give them across the antimeridian.
  wrap?: boolean;
  // Points a front at most.
  most?: number;
}

const round4 = (v: number): number => Math.round(v * 1e4) / 1e4;
const rad = Math.PI / 180;

export function fronts(s: FrontScene, t0 = Date.parse("2026-09-10T01:00:00Z")): TimedLines[] {
  const next = seededRandom(s.seed);
  const out: TimedLines[] = [];
  // The last place reached on each half degree of bearing.
  const last = new Map<number, [number, number]>();
  for (const h of s.hours) {
    const reach = 9 * h;
    const count = Math.min(s.most ?? 3000, Math.max(60, Math.round((2 * Math.PI * reach) / 2)));
    // Wide fronts keep the sector towards the west, as a router drops the boats going nowhere.
    const sector = h > 12 ? (220 * Math.PI) / 180 : 2 * Math.PI;
    const lines: [number, number][][] = [];
    let line: [number, number][] = [];
    for (let j = 0; j < count; j++) {
      const bearing = (3 * Math.PI) / 2 - sector / 2 + (sector * j) / count;
      // Fast before a north-westerly, still against it, with a mile of noise either way.
      const r = (7 + 7 * Math.cos(bearing - (5 * Math.PI) / 4)) * h + 2 * (next() - 0.5);
      const lat = s.start.lat + (r * Math.cos(bearing)) / 60;
      let lon = s.start.lon + (r * Math.sin(bearing)) / (60 * Math.cos(s.start.lat * rad));
      if (s.wrap) lon = ((((lon + 180) % 360) + 360) % 360) - 180;
      const key = Math.floor(((((bearing / (2 * Math.PI)) % 1) + 1) % 1) * 720);
      let p: [number, number] = [round4(lon), round4(lat)];
      if (s.coast?.(p[0], p[1])) {
        const before = last.get(key);
        if (!before) {
          if (line.length > 0) lines.push(line);
          line = [];
          continue;
        }
        p = before;
      }
      if (s.island?.(p[0], p[1])) {
        if (line.length > 0) lines.push(line);
        line = [];
        continue;
      }
      last.set(key, p);
      line.push([p[0], p[1]]);
    }
    if (line.length > 0) lines.push(line);
    out.push({ t: t0 + h * 3_600_000, lines });
  }
  return out;
}

// Hourly fronts for two days, then every three hours: the window of six hours holds six fronts,
// then two.
export const frontHours = (days: number): number[] => {
  const out: number[] = [];
  for (let h = 1; h <= 48; h++) out.push(h);
  for (let h = 51; h <= days * 24; h += 3) out.push(h);
  return out;
};
