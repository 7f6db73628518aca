// The game's programme for the open route: when it starts, what is asked of the API, and the texts
// of its answer (the pack's reach and what sailing it at the game's minute costs).
import { plural, translate } from "../i18n/messages";
import { weekdayTime, type Zone } from "../units/formats";
import { convertDistance, unitLabelKey, type Units } from "../units/units";

export const packSizes = [2, 9, 15] as const;
export const spanHours = [6, 12, 24, 48] as const;
export type Pack = (typeof packSizes)[number];
export type SpanHours = (typeof spanHours)[number];

// The start follows the displayed time once it has stayed still this long.
export const startSettleMs = 400;
// A start this close to the route's own is the route's start: the API is not told one.
const ownStartMs = 60_000;

export interface ProgrammePoint {
  t: string;
  steer?: "heading" | "twa";
  heading?: number;
  twa: number;
  tack: "port" | "starboard";
  sail: number;
  maneuvers: string[];
}

export interface ProgrammeAnswer {
  programmed: number;
  hours: number;
  tolerance: number;
  fits: boolean;
  until: string;
  autosail: boolean;
  behind: number;
  hand: string;
  apart: number;
  drift: number;
  minutes: number | null;
  points: ProgrammePoint[];
}

// The displayed time to the whole minute below, inside the route's span.
export function programmeStart(time: number, routeStart: number, routeEnd: number): number {
  const minute = Math.floor(time / 60_000) * 60_000;
  return Math.min(routeEnd, Math.max(routeStart, minute));
}

const rfc3339 = (ms: number): string => new Date(ms).toISOString().replace(/\.\d{3}Z$/, "Z");

export function programmeBody(pack: Pack, hours: SpanHours, start: number, routeStart: number): Record<string, unknown> {
  const body: Record<string, unknown> = { points: pack, hours };
  if (start - routeStart > ownStartMs) body.from = rfc3339(start);
  return body;
}

export const startsLate = (start: number, routeStart: number): boolean => start - routeStart > ownStartMs;

// Nautical miles in the distance unit: one decimal under 10, else whole.
export function programmeDistance(nm: number, unit: Units["distance"]): string {
  const v = convertDistance(Math.abs(nm) * 1852, unit);
  return `${v < 10 ? v.toFixed(1) : Math.round(v).toString()} ${translate(unitLabelKey(unit))}`;
}

// What the pack covers: its points, its span, how closely it follows the route, how far it holds.
export function reachSentence(a: ProgrammeAnswer, zone: Zone): string {
  let text = `${plural("programme.count", a.programmed, { hours: a.hours })} `;
  text += a.tolerance === 0 ? translate("programme.perOrder") : translate("programme.tolerance", { tolerance: a.tolerance });
  if (!a.fits) text += translate("programme.holdsUntil", { until: weekdayTime(Date.parse(a.until), zone) });
  return `${text}.`;
}

// What sailing the programme at the game's minute costs against the route's full programme.
export function costSentence(a: ProgrammeAnswer, units: Units): string {
  const dist = (nm: number): string => programmeDistance(nm, units.distance);
  const where =
    Math.abs(a.behind) < 0.05
      ? translate("programme.level")
      : a.behind > 0
        ? translate("programme.behind", { dist: dist(a.behind) })
        : translate("programme.ahead", { dist: dist(a.behind) });
  let text = translate("programme.cost", {
    hand: weekdayTime(Date.parse(a.hand), units.time),
    where,
    apart: dist(a.apart),
    drift: dist(a.drift),
  });
  if (a.minutes !== null && a.minutes !== undefined && Number.isFinite(a.minutes)) {
    const m = Math.round(a.minutes);
    text += ` ${m === 0 ? translate("programme.sameMinute") : m > 0 ? translate("programme.after", { m }) : translate("programme.before", { m: -m })}`;
  }
  return text;
}

const pad3 = (n: number): string => String(Math.round(((n % 360) + 360) % 360) % 360).padStart(3, "0");

// A point's order: the heading when it steers by one, else its TWA.
export function orderText(p: ProgrammePoint): string {
  if (p.steer === "heading" && typeof p.heading === "number") return translate("programme.hdg", { heading: pad3(p.heading) });
  return translate("programme.twa", { twa: Math.round(p.twa) });
}

// The note of a row: the first says when it is entered, the others their maneuvers.
export function programmeNote(p: ProgrammePoint, first: boolean, late: boolean): string {
  if (first) return translate(late ? "programme.setNow" : "programme.setAtStart");
  return p.maneuvers.map((k) => translate(`details.maneuver.${k}`)).join(" · ");
}
