// The night rule's windows: one per night around the route's time, in the zone the page shows.
import type { Night } from "../hash/view";
import { fieldsOf, type Zone } from "../units/formats";

const dayMs = 86_400_000;

export const minutesOf = (hhmm: string): number => Number(hhmm.slice(0, 2)) * 60 + Number(hhmm.slice(2, 4));
export const hhmmOf = (minutes: number): string =>
  `${String(Math.floor(minutes / 60)).padStart(2, "0")}${String(minutes % 60).padStart(2, "0")}`;

export interface Window {
  from: number;
  to: number;
}

// For each day from the one before the departure's date to ceil(days) + 1 after it: a window from
// its midnight plus `from` lasting (to − from) mod 1440 minutes, kept when it ends after the
// departure and starts before its end.
export function nightWindows(night: Night, departure: number, days: number, zone: Zone): Window[] {
  const from = minutesOf(night.from);
  const length = (((minutesOf(night.to) - from) % 1440) + 1440) % 1440;
  if (length === 0) return [];
  const f = fieldsOf(departure, zone);
  const end = departure + days * dayMs;
  const out: Window[] = [];
  for (let k = -1; k <= Math.ceil(days) + 1; k++) {
    const start =
      zone === "utc" ? Date.UTC(f.year, f.month - 1, f.day + k, 0, from) : new Date(f.year, f.month - 1, f.day + k, 0, from).getTime();
    const stop = start + length * 60_000;
    if (stop > departure && start < end) out.push({ from: start, to: stop });
  }
  return out;
}
