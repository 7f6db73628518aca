// The page's formats for times, spans, positions and numbers. Instants are UTC milliseconds; "the
// chosen zone" is UTC when the time unit is utc, else the browser's local time.
import { pageLanguage } from "../i18n/language";
import { translate } from "../i18n/messages";
import type { Units } from "./units";

export type Zone = Units["time"];

const pad2 = (n: number): string => String(n).padStart(2, "0");

// The calendar fields of an instant in the chosen zone.
export interface Fields {
  year: number;
  month: number; // 1..12
  day: number;
  hour: number;
  minute: number;
  second: number;
  weekday: number; // 0 = Sunday
}

export function fieldsOf(ms: number, zone: Zone): Fields {
  const d = new Date(ms);
  if (zone === "utc") {
    return {
      year: d.getUTCFullYear(),
      month: d.getUTCMonth() + 1,
      day: d.getUTCDate(),
      hour: d.getUTCHours(),
      minute: d.getUTCMinutes(),
      second: d.getUTCSeconds(),
      weekday: d.getUTCDay(),
    };
  }
  return {
    year: d.getFullYear(),
    month: d.getMonth() + 1,
    day: d.getDate(),
    hour: d.getHours(),
    minute: d.getMinutes(),
    second: d.getSeconds(),
    weekday: d.getDay(),
  };
}

export function cycleKey(ms: number): string {
  const f = fieldsOf(ms, "utc");
  return `${f.year}${pad2(f.month)}${pad2(f.day)}${pad2(f.hour)}`;
}

export function minuteUtc(ms: number): string {
  const f = fieldsOf(ms, "utc");
  return `${f.year}-${pad2(f.month)}-${pad2(f.day)} ${pad2(f.hour)}:${pad2(f.minute)}Z`;
}

export function hourUtc(ms: number): string {
  const f = fieldsOf(ms, "utc");
  return `${f.year}-${pad2(f.month)}-${pad2(f.day)} ${pad2(f.hour)}Z`;
}

export function cycleShortName(ms: number): string {
  return hourUtc(ms).slice(-3);
}

export function dayHourUtc(ms: number): string {
  const f = fieldsOf(ms, "utc");
  return `${pad2(f.day)}/${pad2(f.month)}/${f.year} ${pad2(f.hour)}Z`;
}

// Making a formatter costs far more than using one: one is kept a language and zone.
const weekdayFormats = new Map<string, Intl.DateTimeFormat>();

function weekdayName(ms: number, zone: Zone): string {
  const language = pageLanguage();
  const key = `${language}|${zone}`;
  let format = weekdayFormats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(language, { weekday: "short", timeZone: zone === "utc" ? "UTC" : undefined });
    weekdayFormats.set(key, format);
  }
  return format.format(new Date(ms));
}

export function shownTime(ms: number, zone: Zone): string {
  const f = fieldsOf(ms, zone);
  return `${weekdayName(ms, zone)} ${pad2(f.day)}/${pad2(f.month)} ${pad2(f.hour)}:${pad2(f.minute)}`;
}

// The page's date format less the day and month: "Tue 18:00".
export function weekdayTime(ms: number, zone: Zone): string {
  const f = fieldsOf(ms, zone);
  return `${weekdayName(ms, zone)} ${pad2(f.hour)}:${pad2(f.minute)}`;
}

export function editableTime(ms: number, zone: Zone): string {
  const f = fieldsOf(ms, zone);
  return `${f.year}-${pad2(f.month)}-${pad2(f.day)} ${pad2(f.hour)}:${pad2(f.minute)}`;
}

export function zoneName(ms: number, zone: Zone): string {
  if (zone === "utc") return translate("time.utc");
  try {
    const named = new Intl.DateTimeFormat("en", { timeZoneName: "short" })
      .formatToParts(new Date(ms))
      .find((p) => p.type === "timeZoneName");
    if (named?.value) return named.value;
  } catch {
    // No zone name from this browser.
  }
  return translate("time.local");
}

// A span of minutes, rounded to whole minutes.
export function span(minutes: number): string {
  const total = Math.round(minutes);
  const d = Math.floor(total / 1440);
  const h = Math.floor((total % 1440) / 60);
  const m = pad2(total % 60);
  if (d > 0) return total % 60 === 0 ? translate("time.spanDaysHours", { d, h }) : translate("time.spanDays", { d, h, m });
  return translate("time.spanHours", { h, m });
}

export const fiveMinutes = 300_000;
export const floorTo = (ms: number, step: number): number => Math.floor(ms / step) * step;
export const ceilTo = (ms: number, step: number): number => Math.ceil(ms / step) * step;

export function position(value: number, axis: "lat" | "lon", form: Units["position"]): string {
  const letter = axis === "lat" ? (value < 0 ? "S" : "N") : value < 0 ? "W" : "E";
  const abs = Math.abs(value);
  if (form === "deg") return `${abs.toFixed(2)}°${letter}`;
  let totalSeconds = Math.round(abs * 3600);
  const deg = Math.floor(totalSeconds / 3600);
  totalSeconds -= deg * 3600;
  return `${deg}°${pad2(Math.floor(totalSeconds / 60))}′${pad2(totalSeconds % 60)}″${letter}`;
}

// Thousands separated by blanks: 1 234 567.
export function wholeNumber(n: number): string {
  const sign = n < 0 ? "-" : "";
  return sign + String(Math.round(Math.abs(n))).replace(/\B(?=(\d{3})+(?!\d))/g, " ");
}

export function pressureDecimals(unit: Units["pressure"], short = false): number {
  if (unit === "hpa") return short ? 0 : 1;
  if (unit === "inhg") return 2;
  return short ? 3 : 4;
}
