// A pass's words and numbers: its text with the download rate, its progress, and when it should end.
import { pageLanguage } from "../i18n/language";
import { translate } from "../i18n/messages";
import { cycleShortName } from "../units/formats";
import { parseCycle } from "../weather/runs";
import type { PassProgress } from "./types";

// " · 3.0 MB/s" once the pass has run 2 s and fetched something; before that a rate says nothing.
export function rateText(pass: PassProgress, now: number): string {
  const seconds = (now - Date.parse(pass.since)) / 1000;
  if (!(seconds >= 2) || !(pass.bytes > 0)) return "";
  return translate("dl.rate", { mb: (pass.bytes / 1_000_000 / seconds).toFixed(1) });
}

// Days with at most one decimal, in the page's language.
export function daysText(hours: number): string {
  return new Intl.NumberFormat(pageLanguage(), { maximumFractionDigits: 1 }).format(hours / 24);
}

export const cycleHour = (cycle: string | null): string => (cycle ? cycleShortName(parseCycle(cycle)) : "");

const windWithDays = (pass: PassProgress): boolean => pass.what === "wind" && (pass.hours ?? 0) > 0 && (pass.toHours ?? 0) > 0;

export function passText(pass: PassProgress, now: number): string {
  const rate = rateText(pass, now);
  if (pass.model === "land") {
    if (pass.what === "load") return translate("dl.landLoad");
    if (pass.total > 0) return translate("dl.landProgress", { done: pass.done, total: pass.total, rate });
    return translate("dl.landStarting");
  }
  const cycle = cycleHour(pass.cycle);
  if (pass.what === "load") return translate("dl.load", { cycle });
  if (windWithDays(pass)) {
    return translate("dl.windDays", { cycle, days: daysText(pass.hours ?? 0), total: daysText(pass.toHours ?? 0), rate });
  }
  if (pass.what === "wind") return translate("dl.windHours", { cycle, done: pass.done, total: pass.total, rate });
  return translate("dl.display", { cycle, done: pass.done, total: pass.total, rate });
}

// 0 to 1.
export function passProgress(pass: PassProgress): number {
  if (windWithDays(pass)) return Math.min(1, (pass.hours ?? 0) / (pass.toHours ?? 1));
  if (pass.what === "load") return 1;
  if (pass.total > 0) return Math.min(1, pass.done / pass.total);
  return 0;
}

// When the pass should end at the pace it has kept, or null before it has a pace: a reading pass,
// none done or all done, or under 3 s since it began.
export function passEstimate(pass: PassProgress, now: number): number | null {
  if (pass.what === "load" || !(pass.done > 0) || !(pass.done < pass.total)) return null;
  const elapsed = now - Date.parse(pass.since);
  if (!(elapsed >= 3000)) return null;
  return now + ((pass.total - pass.done) * elapsed) / pass.done;
}

export function estimateText(at: number | null, now: number, clock: (t: number) => string): string {
  if (at === null) return "";
  if (at - now < 60_000) return translate("downloads.inAMoment");
  return translate("downloads.inAbout", { min: Math.round((at - now) / 60_000), time: clock(at) });
}
