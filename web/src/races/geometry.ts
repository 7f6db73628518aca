// The race's lines on the map: great-circle legs, the finish circle, gate lines drawn once each.
import type { LonLat } from "../hash/view";
import type { Race, RaceGate, RacePoint } from "./types";

const earthM = 6_371_000;
const nmM = 1852;
const rad = Math.PI / 180;

// Longitude b moved by whole turns to lie within 180° of a.
export const near = (a: number, b: number): number => b + 360 * Math.round((a - b) / 360);

// The angle between two points, in radians.
function arc(a: RacePoint, b: RacePoint): number {
  const s =
    Math.sin(((b.lat - a.lat) * rad) / 2) ** 2 + Math.cos(a.lat * rad) * Math.cos(b.lat * rad) * Math.sin(((b.lon - a.lon) * rad) / 2) ** 2;
  return 2 * Math.asin(Math.min(1, Math.sqrt(s)));
}

export const distanceNm = (a: RacePoint, b: RacePoint): number => (arc(a, b) * earthM) / nmM;

// The great circle from a to b sampled every stepNm (both ends included), longitudes unwrapped
// from a's.
export function greatCircle(a: RacePoint, b: RacePoint, stepNm = 60): LonLat[] {
  const d = arc(a, b);
  if (d === 0) return [[a.lon, a.lat]];
  const n = Math.max(1, Math.ceil((d * earthM) / nmM / stepNm));
  const out: LonLat[] = [];
  let lon = a.lon;
  out.push([a.lon, a.lat]);
  for (let i = 1; i < n; i++) {
    const f = i / n;
    const x = Math.sin((1 - f) * d) / Math.sin(d);
    const y = Math.sin(f * d) / Math.sin(d);
    const px = x * Math.cos(a.lat * rad) * Math.cos(a.lon * rad) + y * Math.cos(b.lat * rad) * Math.cos(b.lon * rad);
    const py = x * Math.cos(a.lat * rad) * Math.sin(a.lon * rad) + y * Math.cos(b.lat * rad) * Math.sin(b.lon * rad);
    const pz = x * Math.sin(a.lat * rad) + y * Math.sin(b.lat * rad);
    const lat = Math.atan2(pz, Math.hypot(px, py)) / rad;
    lon = near(lon, Math.atan2(py, px) / rad);
    out.push([lon, lat]);
  }
  out.push([near(lon, b.lon), b.lat]);
  return out;
}

// The course drawn: the race's own when it has two points or more, else start → marks (or
// waypoints) → finish as great circles; null when no leg has a length.
export function courseLine(r: Race, marks: RacePoint[]): LonLat[] | null {
  if (r.course.length >= 2) {
    const out: LonLat[] = [];
    for (const p of r.course) out.push([out.length ? near(out[out.length - 1][0], p.lon) : p.lon, p.lat]);
    return out;
  }
  const stops = [r.start, ...marks, r.finish];
  if (!stops.some((p, i) => i > 0 && arc(stops[i - 1], p) > 0)) return null;
  const out: LonLat[] = [];
  for (let i = 1; i < stops.length; i++) {
    const leg = greatCircle(stops[i - 1], stops[i]);
    const shift = out.length ? near(out[out.length - 1][0], leg[0][0]) - leg[0][0] : 0;
    out.push(...leg.slice(out.length ? 1 : 0).map(([x, y]): LonLat => [x + shift, y]));
  }
  return out;
}

// The ring of radiusNm about the centre, 64 segments (65 points, closed).
export function finishCircle(c: RacePoint, radiusNm: number, segments = 64): LonLat[] {
  const d = (radiusNm * nmM) / earthM;
  const out: LonLat[] = [];
  for (let i = 0; i <= segments; i++) {
    const bearing = ((i % segments) / segments) * 2 * Math.PI;
    const lat = Math.asin(Math.sin(c.lat * rad) * Math.cos(d) + Math.cos(c.lat * rad) * Math.sin(d) * Math.cos(bearing));
    const lon =
      c.lon * rad +
      Math.atan2(Math.sin(bearing) * Math.sin(d) * Math.cos(c.lat * rad), Math.cos(d) - Math.sin(c.lat * rad) * Math.sin(lat));
    out.push([near(c.lon, lon / rad), lat / rad]);
  }
  return out;
}

export type GateStyle = "gate" | "gate-hidden" | "gate-off";
export interface GateLine {
  gates: RaceGate[];
  style: GateStyle;
  // The group the line stands for, and whether it counts passed.
  group: number;
  passed: boolean;
  coordinates: LonLat[];
}

const normLon = (lon: number): number => ((((lon + 180) % 360) + 360) % 360) - 180;
const endKey = (p: RacePoint): string => `${p.lat.toFixed(3)},${normLon(p.lon).toFixed(3)}`;
function lineKey(g: RaceGate): string {
  const [a, b] = [endKey(g.from), endKey(g.to)].sort();
  return `${g.rhumb ? "r" : "g"}|${a}|${b}`;
}

// Every distinct line once, with its style; a gate not enforced only when its group has no
// enforced gate or it is displayed as a gate.
export function gateLines(r: Race, passed: ReadonlySet<number>): GateLine[] {
  const enforcedGroups = new Set(r.gates.filter((g) => g.enforced).map((g) => g.group));
  const byKey = new Map<string, RaceGate[]>();
  for (const g of r.gates) {
    if (!g.enforced && enforcedGroups.has(g.group) && g.display !== "gate") continue;
    const k = lineKey(g);
    const list = byKey.get(k);
    if (list) list.push(g);
    else byKey.set(k, [g]);
  }
  const out: GateLine[] = [];
  for (const gates of byKey.values()) {
    const first = gates[0];
    const enforced = gates.filter((g) => g.enforced);
    const style: GateStyle =
      enforced.length === 0 ? "gate-off" : gates.some((g) => g.display === "buoy" || g.display === "gate") ? "gate" : "gate-hidden";
    const due = enforced.find((g) => !passed.has(g.group));
    const group = due ? due.group : first.group;
    const allPassed = enforced.length > 0 && enforced.every((g) => passed.has(g.group));
    const coordinates: LonLat[] = first.rhumb
      ? [
          [first.from.lon, first.from.lat],
          [near(first.from.lon, first.to.lon), first.to.lat],
        ]
      : greatCircle(first.from, first.to, 10);
    out.push({ gates, style, group, passed: allPassed, coordinates });
  }
  return out;
}
