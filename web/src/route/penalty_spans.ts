// The spans in which a penalty slows the boat, apart from the page's texts so that the day chart's
// series need none.
import { pointTimes, type RoutePoint } from "./answer";

// The spans a penalty slows the boat, overlapping ones merged, in milliseconds.
export function penaltySpans(points: RoutePoint[]): [number, number][] {
  const at = pointTimes(points);
  const spans = points
    .map((p, i): [number, number] => [at[i], at[i] + (p.penalty + p.charged) * 1000])
    .filter((_, i) => points[i].penalty > 0 || points[i].charged > 0)
    .sort((a, b) => a[0] - b[0]);
  const merged: [number, number][] = [];
  for (const s of spans) {
    const last = merged.at(-1);
    if (last && s[0] <= last[1]) last[1] = Math.max(last[1], s[1]);
    else merged.push([s[0], s[1]]);
  }
  return merged;
}
