// Which thinned isochrones are drawn: along the route (near the boat at each isochrone's time), all,
// or none; and which are major (every 6 h of the computer's clock), labelled with their time.
import { stateAt, type RoutePoint } from "./answer";
import { distanceNm } from "./geo";
import type { TimedLines } from "./thin";

export type IsoMode = "route" | "all" | "off";

const tan30 = Math.tan(Math.PI / 6);

export function alongRadius(fromStartNm: number): number {
  return Math.min(240, Math.max(20, tan30 * fromStartNm));
}

// Splits lines where their points leave the circle around c.
function within(lines: [number, number][][], c: { lat: number; lon: number }, r: number): [number, number][][] {
  const out: [number, number][][] = [];
  for (const line of lines) {
    let current: [number, number][] = [];
    for (const p of line) {
      if (distanceNm(c.lat, c.lon, p[1], p[0]) <= r) current.push(p);
      else {
        if (current.length >= 2) out.push(current);
        current = [];
      }
    }
    if (current.length >= 2) out.push(current);
  }
  return out;
}

export function shownIsochrones(thinned: TimedLines[], mode: IsoMode, points: RoutePoint[]): TimedLines[] {
  if (mode === "off") return [];
  if (mode === "all") return thinned.filter((i) => i.lines.length > 0);
  const start = points[0];
  if (!start) return [];
  const out: TimedLines[] = [];
  for (const iso of thinned) {
    const s = stateAt(points, iso.t);
    if (!s) continue;
    const lines = within(iso.lines, s, alongRadius(distanceNm(start.lat, start.lon, s.lat, s.lon)));
    if (lines.length > 0) out.push({ t: iso.t, lines });
  }
  return out;
}

// Major: a whole hour of the computer's local time that is a multiple of 6.
export function isMajor(t: number): boolean {
  const d = new Date(t);
  return d.getMinutes() === 0 && d.getSeconds() === 0 && d.getHours() % 6 === 0;
}
