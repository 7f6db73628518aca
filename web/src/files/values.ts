// The value forms every route file shares: times, rounded numbers, longitudes, angles, sails and
// a point's one-line description.
import { translate } from "../i18n/messages";
import type { RoutePoint, RouteToWrite } from "./route";

const pad2 = (n: number): string => String(n).padStart(2, "0");

export const instant = (text: string): number => Date.parse(text);

// RFC 3339 in UTC, whole seconds.
export function utcTime(ms: number): string {
  return new Date(Math.floor(ms / 1000) * 1000).toISOString().replace(".000Z", "Z");
}

// The computer's local time whatever the page's UTC setting: 2026-09-29 15:40.
export function localTime(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())} ${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

export const localTimeNoYear = (ms: number): string => localTime(ms).slice(5);

// The value taken to n decimals, as a number (so that its shortest form drops trailing zeros).
export function rounded(value: number, decimals: number): number {
  const r = Number(value.toFixed(decimals));
  return r === 0 ? 0 : r; // no "-0"
}

export const decimals = (value: number, n: number): string => String(rounded(value, n));

// Into −180..180 (180 itself written as −180, as GPX asks), after rounding to 5 decimals so that
// a longitude that rounds to 180 is turned too.
export function normalLon(lon: number): number {
  const r = rounded(lon, 5);
  if (r >= -180 && r < 180) return r;
  return rounded(((((r + 180) % 360) + 360) % 360) - 180, 5);
}

// 045°: to the nearest whole degree, modulo 360.
export function angle3(degrees: number): string {
  const whole = ((Math.round(degrees) % 360) + 360) % 360;
  return `${String(whole).padStart(3, "0")}°`;
}

export function signed(value: number, n: number): string {
  const r = rounded(value, n);
  return r > 0 ? `+${r}` : String(r);
}

// An id outside 1..7 is taken to the nearest sail.
export function sailLabel(id: number): string {
  const sail = Number.isFinite(id) ? Math.min(7, Math.max(1, Math.round(id))) : 1;
  return translate(`sail.${sail}`);
}

export function describePoint(p: RoutePoint): string {
  const text =
    `HDG ${angle3(p.heading)} · TWA ${signed(p.twa, 1)}° · ${sailLabel(p.sail)} ${decimals(p.speed, 1)} kt` +
    ` · TWS ${decimals(p.tws, 1)} kt from ${angle3(p.twd)} · stamina ${Math.round(p.stamina)} %`;
  return p.maneuvers?.length ? `${text} · ${p.maneuvers.join(", ")}` : text;
}

export function routeName(route: RouteToWrite): string {
  return route.name || translate("files.routeOf", { time: localTime(instant(route.answer.start)) });
}

// The boat, the model's name and the run's cycle: the GPX and KML description.
export function routeSummary(route: RouteToWrite): string {
  const cycle = route.answer.run?.cycle;
  return `${route.answer.boat} · ${route.modelName} ${cycle ? utcTime(instant(cycle)) : ""}`;
}

export const modelOf = (route: RouteToWrite): string => route.answer.run?.model || "gfs";
