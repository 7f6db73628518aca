// The weather table's places and times, which of them are asked, and its rows by day.
import type { Coverage, Run } from "../weather/runs";
import { hourMs } from "../weather/runs";

export interface Place {
  time: number;
  lat: number;
  lon: number;
}

export const maxAsked = 500;

// At a fixed point: one place per lead of the run, at the lead's time.
export function placesAt(lat: number, lon: number, run: Run): Place[] {
  return run.leads.map((lead) => ({ time: run.cycle + lead * hourMs, lat, lon }));
}

export function insideCoverage(lat: number, lon: number, c: Coverage | null | undefined): boolean {
  if (!c) return true;
  if (lat < c.south || lat > c.north) return false;
  const l = ((lon + 540) % 360) - 180;
  // A box that crosses the antimeridian has its east side west of its west side.
  return c.west <= c.east ? l >= c.west && l <= c.east : l >= c.west || l <= c.east;
}

// The indexes of the places asked: the first 500, of them those inside the coverage and within
// the run's first and last lead; the rest stay empty.
export function askedIndexes(places: Place[], run: Run, coverage: Coverage | null | undefined): number[] {
  const first = run.cycle + (run.leads[0] ?? 0) * hourMs;
  const last = run.cycle + (run.leads[run.leads.length - 1] ?? 0) * hourMs;
  const out: number[] = [];
  places.slice(0, maxAsked).forEach((p, i) => {
    if (p.time >= first && p.time <= last && insideCoverage(p.lat, p.lon, coverage)) out.push(i);
  });
  return out;
}

export interface PointAnswer {
  speedKt: number | null;
  direction: number | null;
  mslHpa: number | null;
  cloudPct: number | null;
  rainMmH: number | null;
  tempC: number | null;
  snow: number | null;
}

export function weatherBody(places: Place[], indexes: number[], model: string, cycle: string): Record<string, unknown> {
  return {
    ...(model !== "gfs" ? { model } : {}),
    cycle,
    points: indexes.map((i) => ({ time: new Date(places[i].time).toISOString(), lat: places[i].lat, lon: places[i].lon })),
  };
}

// The answers put back at their places; the places not asked stay null.
export function spread(count: number, indexes: number[], points: PointAnswer[]): (PointAnswer | null)[] {
  const out: (PointAnswer | null)[] = new Array(count).fill(null);
  indexes.forEach((at, k) => {
    out[at] = points[k] ?? null;
  });
  return out;
}

// The rain as the table shows it: empty under 0.05 mm/h, one decimal under 10, whole above;
// "snow {v}" with snow of 0.5 or more.
export function rainCell(mmH: number | null, snow: number | null): string {
  if (mmH === null || mmH < 0.05) return "";
  const v = mmH < 10 ? mmH.toFixed(1) : String(Math.round(mmH));
  return (snow ?? 0) >= 0.5 ? `snow ${v}` : v;
}

// The index of the last row at or before the time, or −1.
export function markedRow(times: number[], time: number): number {
  let at = -1;
  times.forEach((t, i) => {
    if (t <= time) at = i;
  });
  return at;
}
