// A left click on the map in VR mode: on the open route it takes the route's time there; on
// another drawn route's boat, or near its line, it opens that one.
import { unwrap } from "../map/antimeridian";
import { pointTimes, stateAt, type RoutePoint } from "./answer";
import { nearestOnLine, type Screen } from "./hit";

export type ClickTarget = { kind: "time"; t: number } | { kind: "open"; id: string; boat?: true } | null;

// The other routes' ghost boats are small: a click within this of one takes it.
const ghostReachPx = 8;

export function clickReach(coarse: boolean): { route: number; other: number } {
  return coarse ? { route: 26, other: 13 } : { route: 16, other: 8 };
}

export function clickTarget(
  open: RoutePoint[] | null,
  others: { id: string; points: RoutePoint[] }[],
  pointer: { x: number; y: number },
  s: Screen,
  coarse = false,
  time: number | null = null,
): ClickTarget {
  const reach = clickReach(coarse);
  const p = { ...pointer, lon: s.unproject(pointer.x, pointer.y).lon };
  if (open && open.length > 1) {
    const hit = nearestOnLine(unwrap(open.map((q) => [q.lon, q.lat])), p, s, reach.route);
    if (hit) {
      const at = pointTimes(open);
      const t = at[hit.index] + hit.share * ((at[hit.index + 1] ?? at[hit.index]) - at[hit.index]);
      // To the minute.
      return { kind: "time", t: Math.round(t / 60_000) * 60_000 };
    }
  }
  // A ghost boat, where otherRouteLines draws it: clamped to its route's end, none before its start.
  if (time !== null) {
    let boat: { id: string; px: number } | null = null;
    for (const o of others) {
      const at = pointTimes(o.points);
      if (at.length === 0) continue;
      const b = stateAt(o.points, Math.min(time, at[at.length - 1]));
      if (!b) continue;
      const hit = nearestOnLine([[b.lon, b.lat]], p, s, ghostReachPx);
      if (hit && (!boat || hit.px < boat.px)) boat = { id: o.id, px: hit.px };
    }
    if (boat) return { kind: "open", id: boat.id, boat: true };
  }
  let best: { id: string; px: number } | null = null;
  for (const o of others) {
    if (o.points.length < 2) continue;
    const hit = nearestOnLine(unwrap(o.points.map((q) => [q.lon, q.lat])), p, s, reach.other);
    if (hit && (!best || hit.px < best.px)) best = { id: o.id, px: hit.px };
  }
  return best ? { kind: "open", id: best.id } : null;
}
