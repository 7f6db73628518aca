// The route's length: the slider's options from the run's end, and the days sent.
import { translate } from "../i18n/messages";
import { span } from "../units/formats";
import { runEnd, type Run } from "../weather/runs";

const dayMs = 86_400_000;

export type Days = number | "max";

// The days from the departure (or now) to the run's end, at least 0; null without a run.
export function remainingDays(run: Run | null, departure: number | null, now: number): number | null {
  if (!run) return null;
  return Math.max(0, (runEnd(run) - (departure ?? now)) / dayMs);
}

// The whole days 1 to floor(max), then max itself when its fraction is over an hour or the list is
// otherwise empty.
export function lengthOptions(maxDays: number): number[] {
  const out: number[] = [];
  for (let d = 1; d <= Math.floor(maxDays); d++) out.push(d);
  if (maxDays - Math.floor(maxDays) > 1 / 24 + 1e-9 || out.length === 0) out.push(maxDays);
  return out;
}

// The slider's position of a stored length: max is the last; a number the first option at or
// above it, or the last.
export function lengthIndex(options: number[], days: Days): number {
  if (days === "max") return options.length - 1;
  const i = options.findIndex((o) => o >= days);
  return i < 0 ? options.length - 1 : i;
}

export const storedLength = (options: number[], index: number): Days => (index >= options.length - 1 ? "max" : options[index]);

export function daysText(days: number): string {
  if (Number.isInteger(days)) return translate(days === 1 ? "router.day" : "router.days", { n: days });
  return span(days * 1440);
}

export function lengthText(options: number[], index: number): string {
  const text = daysText(options[index]);
  return index === options.length - 1 ? translate("router.runEnd", { days: text }) : text;
}

// The days a request sends: max sends what remains (5 without a run), a number at most that.
export function daysSent(days: Days, remaining: number | null): number {
  if (days === "max") return remaining ?? 5;
  return remaining === null ? days : Math.min(days, remaining);
}
