// The departure typed, stepped or set by its buttons. Null means the route leaves now.
import { fieldsOf, type Zone } from "../units/formats";
import { parseTypedTime } from "../units/typed_time";

export const graceMs = 60_000;
const minute = 60_000;
const hour = 3_600_000;
const day = 86_400_000;

export type DepartureRead = { ok: true; departure: number | null } | { ok: false };

// A departure at or before now is no departure: the route leaves now.
export const settled = (t: number, now: number): number | null => (t <= now ? null : t);

// Reads a typed departure: a bare time more than a minute past is tomorrow's; a date more than a
// minute past is refused.
export function readDeparture(text: string, now: number, zone: Zone): DepartureRead {
  const bare = /^\s*\d{1,2}:\d{2}(?::\d{2})?\s*$/.test(text.replace(/^\D+/, ""));
  let t = parseTypedTime(text, now, zone);
  if (t === null) return { ok: false };
  if (bare && t < now - graceMs) {
    const next = fieldsOf(now + day, zone);
    t = parseTypedTime(`${next.day}/${next.month}/${next.year} ${text.replace(/^\D+/, "")}`, now, zone);
    if (t === null) return { ok: false };
  }
  if (t < now - graceMs) return { ok: false };
  return { ok: true, departure: settled(t, now) };
}

const nextStep = (t: number, step: number, dir: 1 | -1): number =>
  dir > 0 ? Math.floor(t / step) * step + step : Math.ceil(t / step) * step - step;

// The arrows (ten minutes, an hour with Shift) and Page Up and Down (a day), each to the next
// whole step from the departure or now.
export function stepDeparture(departure: number | null, now: number, key: string, shift: boolean): number | null | undefined {
  const base = departure ?? now;
  let t: number;
  if (key === "ArrowUp" || key === "ArrowDown") t = nextStep(base, shift ? hour : 10 * minute, key === "ArrowUp" ? 1 : -1);
  else if (key === "PageUp" || key === "PageDown") t = Math.floor((base + (key === "PageUp" ? day : -day)) / minute) * minute;
  else return undefined;
  return settled(t, now);
}

// ‹ and ›: the previous or next whole hour.
export const hourEarlier = (departure: number, now: number): number | null => settled(nextStep(departure, hour, -1), now);
export const hourLater = (departure: number | null, now: number): number | null => settled(nextStep(departure ?? now, hour, 1), now);

// "now": pressed (no departure) it sets the next whole ten minutes; else it unsets.
export const nowButton = (departure: number | null, now: number): number | null =>
  departure === null ? nextStep(now, 10 * minute, 1) : null;

// A set departure more than a minute past: the route leaves now.
export const hasPassed = (departure: number | null, now: number): boolean => departure !== null && departure < now - graceMs;
