// What the page shows of the fetch status: the forecast bar under the toolbar, the downloads strip
// in the dock, and whether the first-run card shows.
import { translate } from "../i18n/messages";
import { cycleShortName, fieldsOf } from "../units/formats";
import { hourMs, parseCycle, shortName, type ModelInfo, type Run, type RunsAnswer } from "../weather/runs";
import { daysText, passProgress, passText, rateText } from "./pass_text";
import type { FetchState, PassProgress } from "./types";

export interface Bar {
  text: string;
  progress: number;
}

export interface Facts {
  fetch: FetchState;
  answer: RunsAnswer | null;
  model: string;
  models: ModelInfo[] | undefined;
  run: Run | null;
  vr: boolean;
  now: number;
}

const sameCycle = (text: string | null | undefined, ms: number): boolean => Boolean(text) && parseCycle(text as string) === ms;

// The shown model's fetch, when it is enabled on a cycle not complete yet.
function incompleteCycle(f: Facts): number | null {
  const s = f.answer?.fetch;
  if (!s?.enabled || !s.cycle || s.complete === true) return null;
  return parseCycle(s.cycle);
}

// The pass the forecast bar tells of: the shown model's wind or load pass on that cycle.
export function isBarPass(p: PassProgress, f: Facts): boolean {
  const cycle = incompleteCycle(f);
  return cycle !== null && p.model === f.model && (p.what === "wind" || p.what === "load") && sameCycle(p.cycle, cycle);
}

export function forecastBar(f: Facts): Bar | null {
  const cycle = incompleteCycle(f);
  const status = f.answer?.fetch;
  if (cycle === null || !status) return null;
  const name = `${shortName(f.model, f.models)} ${cycleShortName(cycle)}`;
  const pass = f.fetch.passes.find((p) => p.model === f.model && p.what === "wind" && sameCycle(p.cycle, cycle));
  const available = (f.answer?.available ?? []).find((a) => sameCycle(a.cycle, cycle));
  const hours = Math.max(pass?.hours ?? 0, available?.maxLead ?? 0);
  const hour = new Date(cycle).getUTCHours();
  const steps = f.models?.find((m) => m.id === f.model)?.runs?.find((r) => r.hour === hour)?.steps ?? [];
  const total = (pass?.toHours ?? 0) > 0 ? (pass?.toHours ?? 0) : (steps[steps.length - 1]?.to ?? 0);
  const rate = pass ? rateText(pass, f.now) : "";
  if (total > 0) {
    return {
      text: translate("dl.windDays", { cycle: name, days: daysText(hours), total: daysText(total), rate }),
      progress: Math.min(1, hours / total),
    };
  }
  const leads = status.leads ?? 0;
  const expected = status.expected ?? 0;
  return {
    text: translate("dl.windHours", { cycle: name, done: leads, total: expected, rate }),
    progress: expected > 0 ? Math.min(1, leads / expected) : 0,
  };
}

export interface StripRow {
  key: string;
  // The model's short name, none for the land.
  name: string | null;
  text: string;
  progress: number;
}

export interface Strip {
  passes: StripRow[];
  warnings: string[];
}

const monthDayHour = (ms: number): string => {
  const d = fieldsOf(ms, "utc");
  const pad = (n: number): string => String(n).padStart(2, "0");
  return `${pad(d.month)}-${pad(d.day)} ${pad(d.hour)}Z`;
};

export const oldAfterHours = 14;

// The one warning on the shown run, or none.
function runWarning(f: Facts): string | null {
  const run = f.run;
  if (!run) return null;
  const shown = cycleShortName(run.cycle);
  if (f.vr && f.model === "gfs") {
    const game = f.answer?.gameActiveCycle ? parseCycle(f.answer.gameActiveCycle) : null;
    const loaded = (f.answer?.loaded ?? []).some((r) => parseCycle(r.cycle) === game);
    if (game !== null && game > run.cycle && !loaded) {
      return translate("dl.gameNotDownloaded", { game: cycleShortName(game), shown });
    }
  } else {
    const s = f.answer?.fetch;
    const newest = s?.enabled && s.cycle ? parseCycle(s.cycle) : null;
    if (newest !== null && newest > run.cycle) return translate("dl.newerOut", { shown, newest: cycleShortName(newest) });
  }
  const age = f.now - run.cycle;
  if (age > oldAfterHours * hourMs) return translate("dl.old", { shown: monthDayHour(run.cycle), hours: Math.floor(age / hourMs) });
  return null;
}

export function downloadsStrip(f: Facts): Strip {
  const rank = (p: PassProgress): number => (p.model === f.model ? 0 : p.model === "land" ? 1 : 2);
  const passes = f.fetch.passes
    .map((p, i) => ({ p, i }))
    .filter(({ p }) => !isBarPass(p, f))
    .sort((a, b) => rank(a.p) - rank(b.p) || a.i - b.i)
    .map(({ p, i }) => ({
      key: `${p.model}-${p.what}-${i}`,
      name: p.model === "land" ? null : shortName(p.model, f.models),
      text: passText(p, f.now),
      progress: passProgress(p),
    }));
  const warn = translate("dl.warn");
  const warnings: string[] = [];
  const run = runWarning(f);
  if (run) warnings.push(warn + run);
  const landMoves = f.fetch.passes.some((p) => p.model === "land");
  const landFailed = f.fetch.errors.some((e) => e.model === "land");
  if (f.fetch.landPending && !landMoves && !landFailed) warnings.push(warn + translate("dl.landPending"));
  for (const e of f.fetch.errors) {
    if (e.model !== f.model && e.model !== "land") continue;
    const what = e.model === "land" ? translate("dl.landName") : shortName(e.model, f.models);
    warnings.push(warn + translate("dl.failed", { what, error: e.error }));
  }
  return { passes, warnings };
}

// The first-run card: the land is not in yet, or the runs are known, none loaded, and one is coming.
export function firstRunWanted(fetch: FetchState, answer: RunsAnswer | null): boolean {
  if (fetch.landPending) return true;
  if (!answer || answer.loaded.length > 0) return false;
  return answer.fetch?.enabled === true || fetch.passes.length > 0;
}

export interface FirstRunRow {
  done: boolean;
  pass: PassProgress | null;
  error: string | null;
}

export interface FirstRun {
  land: FirstRunRow;
  run: FirstRunRow;
  // The land row shows: the land is pending or being fetched.
  landShown: boolean;
  // Something failed: the card offers to carry on without.
  stuck: { land: boolean; run: boolean };
}

export function firstRun(fetch: FetchState, answer: RunsAnswer | null): FirstRun {
  const landPass = fetch.passes.find((p) => p.model === "land") ?? null;
  const landError = fetch.errors.find((e) => e.model === "land")?.error ?? null;
  const gfsPass = fetch.passes.find((p) => p.model === "gfs") ?? null;
  const gfsError = fetch.errors.find((e) => e.model === "gfs")?.error ?? null;
  const landDone = !fetch.landPending && !landPass;
  const runDone = (answer?.loaded.length ?? 0) > 0;
  return {
    land: { done: landDone, pass: landPass, error: landError },
    run: { done: runDone, pass: gfsPass, error: gfsError },
    landShown: fetch.landPending || landPass !== null,
    stuck: { land: fetch.landPending && landError !== null, run: !runDone && gfsError !== null },
  };
}
