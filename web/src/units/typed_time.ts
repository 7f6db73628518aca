// A time typed by the user, read in the chosen zone relative to the time shown.
import { fieldsOf, type Zone } from "./formats";

function instant(zone: Zone, y: number, mo: number, d: number, h: number, mi: number, s: number): number | null {
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return null;
  const ms = zone === "utc" ? Date.UTC(y, mo - 1, d, h, mi, s) : new Date(y, mo - 1, d, h, mi, s).getTime();
  const back = fieldsOf(ms, zone);
  // A date that does not exist (31/02) rolls over into another month.
  if (back.year !== y || back.month !== mo || back.day !== d) return null;
  return ms;
}

const isoForm = /^(\d{4})-(\d{1,2})-(\d{1,2})(?:T|\s*)(\d{1,2}):(\d{2})(?::(\d{2}))?\s*$/i;
const dayMonthForm = /^(\d{1,2})\/(\d{1,2})(?:\/(\d{4}))?\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*$/;
const clockForm = /^(\d{1,2}):(\d{2})(?::(\d{2}))?\s*$/;

// The instant in UTC milliseconds, or null when no form matches or the date does not exist.
export function parseTypedTime(text: string, reference: number, zone: Zone): number | null {
  const t = text.replace(/^\D+/, "");
  const n = (v: string | undefined): number => (v === undefined ? 0 : Number(v));
  let m = isoForm.exec(t);
  if (m) return instant(zone, n(m[1]), n(m[2]), n(m[3]), n(m[4]), n(m[5]), n(m[6]));
  const ref = fieldsOf(reference, zone);
  m = dayMonthForm.exec(t);
  if (m) return instant(zone, m[3] ? n(m[3]) : ref.year, n(m[2]), n(m[1]), n(m[4]), n(m[5]), n(m[6]));
  m = clockForm.exec(t);
  if (m) return instant(zone, ref.year, ref.month, ref.day, n(m[1]), n(m[2]), n(m[3]));
  return null;
}
