// Where a newer forecast run comes into the route's wind: each later run the route itself switched
// to, and each 6-hourly run after the route's own as the game takes it up (its cycle plus the
// game's delay), inside the route's span.
import { pointTimes, stateAt, type RouteAnswer } from "./answer";

const hour = 3_600_000;

export function weatherTicks(answer: RouteAnswer, delayHours: number | undefined): number[] {
  const run = answer.run;
  if (!run || (run.model ?? "gfs") !== "gfs" || delayHours === undefined || !Number.isFinite(delayHours)) return [];
  const at = pointTimes(answer.points);
  if (at.length < 2) return [];
  const start = at[0];
  const end = at[at.length - 1];
  const inside = (t: number): boolean => t > start && t <= end;
  const out: number[] = [];
  let last = Date.parse(run.cycle);
  for (const s of run.segments ?? []) {
    const cycle = Date.parse(s.cycle);
    const from = Date.parse(s.from);
    if (cycle > last && inside(from)) out.push(from);
    if (cycle > last) last = cycle;
  }
  for (let cycle = Date.parse(run.cycle) + 6 * hour; cycle + delayHours * hour <= end; cycle += 6 * hour) {
    const t = cycle + delayHours * hour;
    // The same run met twice (the route switched to it as the game took it up) is one tick.
    if (inside(t) && !out.some((u) => Math.abs(u - t) < 60_000)) out.push(t);
  }
  return out.sort((a, b) => a - b);
}

export const newerRunsBy = (ticks: number[], t: number): number => ticks.filter((u) => u <= t).length;

export function tickFeatures(answer: RouteAnswer, ticks: number[]): GeoJSON.FeatureCollection {
  const features: GeoJSON.Feature[] = [];
  for (const t of ticks) {
    const s = stateAt(answer.points, t);
    if (s)
      features.push({
        type: "Feature",
        properties: { rotate: (s.heading + 90) % 360 },
        geometry: { type: "Point", coordinates: [s.lon, s.lat] },
      });
  }
  return { type: "FeatureCollection", features };
}
