// What the map's menu opens on, the first that the pointer is near: the open route, a best way, the
// alternative, an isochrone, else the map surface (away from the poles).
import { unwrap } from "../map/antimeridian";
import type { MenuPoint } from "../router/variants";
import { wayPointTime } from "../router/variants";
import { pointTimes, stateAt, type RoutePoint } from "./answer";
import { nearestOnLine, type Hit, type Screen } from "./hit";
import type { TimedLines } from "./thin";

export interface Way {
  kind: "best" | "alt";
  path: [number, number][];
  // The time at the way's end.
  t: number;
}

export interface MenuSources {
  points: RoutePoint[] | null;
  ways: Way[];
  isochrones: TimedLines[];
}

export const reachPx = { route: 16, way: 10, iso: 6 } as const;
const farthestLat = 85;

function nearest(lines: [number, number][][], pointer: { x: number; y: number; lon: number }, s: Screen, maxPx: number) {
  let best: { hit: Hit; line: number } | null = null;
  lines.forEach((l, line) => {
    const hit = nearestOnLine(l, pointer, s, maxPx);
    if (hit && (!best || hit.px < best.hit.px)) best = { hit, line };
  });
  return best as { hit: Hit; line: number } | null;
}

export function menuTarget(src: MenuSources, pointer: { x: number; y: number }, s: Screen): MenuPoint | null {
  const at = s.unproject(pointer.x, pointer.y);
  const p = { ...pointer, lon: at.lon };
  if (src.points && src.points.length > 1) {
    const hit = nearestOnLine(unwrap(src.points.map((q) => [q.lon, q.lat])), p, s, reachPx.route);
    if (hit) {
      const times = pointTimes(src.points);
      const t = Math.round(times[hit.index] + hit.share * ((times[hit.index + 1] ?? times[hit.index]) - times[hit.index]));
      const state = stateAt(src.points, t);
      if (state) return { kind: "route", lon: state.lon, lat: state.lat, t, state };
    }
  }
  const start = src.points ? pointTimes(src.points)[0] : Number.NEGATIVE_INFINITY;
  for (const kind of ["best", "alt"] as const) {
    const ways = src.ways.filter((w) => w.kind === kind && w.path.length > 1);
    const found = nearest(
      ways.map((w) => unwrap(w.path)),
      p,
      s,
      reachPx.way,
    );
    if (!found) continue;
    const way = ways[found.line];
    const vertex = found.hit.index + (found.hit.share > 0.5 ? 1 : 0);
    const [lon, lat] = way.path[vertex];
    return { kind, lon, lat, t: wayPointTime(way.t, way.path.length - 1 - vertex, start), state: null };
  }
  let iso: { t: number; px: number } | null = null;
  for (const i of src.isochrones) {
    const found = nearest(i.lines, p, s, reachPx.iso);
    if (found && (!iso || found.hit.px < iso.px)) iso = { t: i.t, px: found.hit.px };
  }
  const lon = ((((at.lon + 180) % 360) + 360) % 360) - 180;
  if (iso) return { kind: "iso", lon, lat: at.lat, t: iso.t, state: null };
  if (Math.abs(at.lat) <= farthestLat) return { kind: "map", lon, lat: at.lat, t: null, state: null };
  return null;
}
