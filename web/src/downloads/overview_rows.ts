// The downloads dialog's rows: per model its fields, what it is doing now, its next run and what
// it keeps on disk; the land's row and the notes under the table.
import { translate } from "../i18n/messages";
import { ceilTo, fieldsOf, fiveMinutes, floorTo, type Zone } from "../units/formats";
import { hourMs, minuteMs, parseCycle, shortName, type ModelInfo } from "../weather/runs";
import { delaysOf } from "../weather/runs_table";
import { cycleHour, estimateText, passEstimate, passProgress, passText } from "./pass_text";
import type { DownloadsOverview, ModelDisk, ModelDownloads, PassProgress } from "./types";

export const fieldColumns = ["wind", "pressure", "clouds", "rain", "temp", "snow"] as const;
export type FieldColumn = (typeof fieldColumns)[number];
const onDemandFields: readonly FieldColumn[] = ["clouds", "rain", "temp", "snow"];

const pad2 = (n: number): string => String(n).padStart(2, "0");

export const clockOf =
  (zone: Zone) =>
  (t: number): string => {
    const f = fieldsOf(t, zone);
    return `${pad2(f.hour)}:${pad2(f.minute)}`;
  };

// A time with its date unless it falls on the same day as now, in the zone shown.
export function timeOrDate(t: number, now: number, zone: Zone): string {
  const f = fieldsOf(t, zone);
  const n = fieldsOf(now, zone);
  const clock = `${pad2(f.hour)}:${pad2(f.minute)}`;
  return f.year === n.year && f.month === n.month && f.day === n.day ? clock : `${pad2(f.day)}/${pad2(f.month)} ${clock}`;
}

export const monthDayHour = (text: string): string => {
  const f = fieldsOf(parseCycle(text), "utc");
  return `${pad2(f.month)}-${pad2(f.day)} ${pad2(f.hour)}Z`;
};

export interface PassLine {
  text: string;
  progress: number;
  estimate: string;
}

export function passLine(pass: PassProgress, now: number, zone: Zone): PassLine {
  return { text: passText(pass, now), progress: passProgress(pass), estimate: estimateText(passEstimate(pass, now), now, clockOf(zone)) };
}

export interface NowCell {
  // A model that is not downloaded says only that.
  message: string | null;
  passes: PassLine[];
  state: string | null;
  error: { text: string; whole: string } | null;
}

export const errorCut = 140;
const cut = (text: string): string => (text.length > errorCut ? `${text.slice(0, errorCut)}…` : text);

export function nowCell(m: ModelDownloads, o: DownloadsOverview, info: ModelInfo | undefined, now: number, zone: Zone): NowCell {
  const only = (message: string): NowCell => ({ message, passes: [], state: null, error: null });
  if (m.retiring) return only(translate("downloads.retiring"));
  if (!m.fetched) return only(translate(o.fetching ? "downloads.notFetched" : "downloads.off"));
  const s = m.status;
  const pass = s?.pass ?? null;
  const passes = [pass, m.onDemand].flatMap((p) => (p ? [passLine(p, now, zone)] : []));
  let state: string | null;
  if (!s?.cycle) state = translate("downloads.looking");
  else {
    const cycleMs = parseCycle(s.cycle);
    const cycle = cycleHour(s.cycle);
    if (s.complete) state = translate("downloads.complete", { cycle, leads: s.leads });
    else {
      const due = cycleMs + delaysOf(info, new Date(cycleMs).getUTCHours())[1] * minuteMs;
      const end = Math.max(due, (pass && passEstimate(pass, now)) ?? Number.NEGATIVE_INFINITY);
      const time = clockOf(zone)(end);
      if (end > now) {
        state = pass
          ? translate("downloads.completeAround", { cycle, time })
          : translate("downloads.comingIn", { cycle, leads: s.leads, expected: s.expected, time });
      } else state = pass ? null : translate("downloads.nextCheck", { cycle, leads: s.leads, expected: s.expected });
    }
  }
  const error = !pass && s?.lastError ? { text: translate("downloads.lastError", { error: cut(s.lastError) }), whole: s.lastError } : null;
  return { message: null, passes, state, error };
}

const cycleHours = (info: ModelInfo | undefined): number[] => (info?.cycles && info.cycles.length > 0 ? info.cycles : [0, 6, 12, 18]);

// The first of the model's cycles from yesterday to the day after tomorrow after its newest seen
// (or, none seen, after now less its last delay), with when its first and last steps come out.
export function nextRun(m: ModelDownloads, info: ModelInfo | undefined, now: number, zone: Zone): string {
  if (!m.fetched) return translate("downloads.none");
  const hours = cycleHours(info);
  const lastDelay = Math.max(...hours.map((h) => delaysOf(info, h)[1]));
  const after = m.status?.cycle ? parseCycle(m.status.cycle) : now - lastDelay * minuteMs;
  const today = floorTo(now, 24 * hourMs);
  const cycles = [-1, 0, 1, 2].flatMap((d) => hours.map((h) => today + d * 24 * hourMs + h * hourMs)).sort((a, b) => a - b);
  const next = cycles.find((c) => c > after);
  if (next === undefined) return translate("downloads.none");
  const [first, last] = delaysOf(info, new Date(next).getUTCHours());
  const from = floorTo(next + first * minuteMs, fiveMinutes);
  const to = ceilTo(next + last * minuteMs, fiveMinutes);
  return translate("downloads.nextRun", {
    hour: pad2(new Date(next).getUTCHours()),
    from: timeOrDate(from, now, zone),
    to: timeOrDate(to, now, zone),
  });
}

export function sizeText(bytes: number): string {
  if (bytes >= 1_000_000_000) return translate("downloads.gb", { n: (bytes / 1_000_000_000).toFixed(1) });
  return translate("downloads.mb", { n: Math.max(1, Math.round(bytes / 1_000_000)) });
}

export function diskText(disk: ModelDisk | null): { size: string | null; runs: string } {
  if (!disk || disk.cycles <= 0) return { size: null, runs: translate("downloads.nothing") };
  const runs =
    disk.cycles === 1
      ? translate("downloads.oneRun", { cycle: monthDayHour(disk.newest ?? disk.oldest) })
      : translate("downloads.runs", { n: disk.cycles, oldest: monthDayHour(disk.oldest) });
  return { size: sizeText(disk.bytes), runs };
}

export interface FieldMark {
  mark: string;
  star: boolean;
}

export function fieldMarks(m: ModelDownloads, info: ModelInfo | undefined, displayOnDemand: boolean): Record<FieldColumn, FieldMark> {
  const marks = {} as Record<FieldColumn, FieldMark>;
  for (const f of fieldColumns) {
    const has = info?.fields?.includes(f) === true;
    marks[f] = {
      mark: !info ? "" : translate(has ? "downloads.has" : "downloads.hasNot"),
      star: has && m.fetched && displayOnDemand && onDemandFields.includes(f),
    };
  }
  return marks;
}

export interface ModelLine {
  id: string;
  name: string;
  off: boolean;
  fields: Record<FieldColumn, FieldMark>;
  now: NowCell;
  next: string;
  disk: { size: string | null; runs: string };
}

export function modelLines(o: DownloadsOverview, models: ModelInfo[] | undefined, now: number, zone: Zone): ModelLine[] {
  return o.models.map((m) => {
    const info = models?.find((x) => x.id === m.id);
    return {
      id: m.id,
      name: shortName(m.id, models).replace(/\s*\([^)]*\)/, ""),
      off: !m.fetched,
      fields: fieldMarks(m, info, o.displayOnDemand),
      now: nowCell(m, o, info, now, zone),
      next: nextRun(m, info, now, zone),
      disk: diskText(m.disk),
    };
  });
}

export interface LandLine {
  storage: string;
  pass: PassLine | null;
  index: string;
  error: { text: string; whole: string } | null;
  coast: string;
}

export function landLine(o: DownloadsOverview, now: number, zone: Zone): LandLine {
  const pass = o.land.status?.pass ?? null;
  const lastError = o.land.status?.lastError ?? null;
  const index = o.land.source
    ? translate("downloads.landIn", { source: o.land.source })
    : translate(o.land.pending ? "downloads.landPending" : "downloads.noLand");
  const coast =
    o.coast?.osm === "disk" ? "downloads.coastDisk" : o.coast?.osm === "storage" ? "downloads.coastStorage" : "downloads.noCoast";
  return {
    storage: translate(o.storage ? "downloads.fromStorage" : "downloads.noStorage"),
    pass: pass ? passLine(pass, now, zone) : null,
    index,
    error: !pass && lastError ? { text: translate("downloads.lastError", { error: cut(lastError) }), whole: lastError } : null,
    coast: translate(coast),
  };
}

export function notes(o: DownloadsOverview): string[] {
  const total = o.models.reduce((sum, m) => sum + (m.disk?.bytes ?? 0), 0);
  const kept =
    o.keepDays === 0
      ? translate("downloads.keptAll")
      : translate(o.keepGfs ? "downloads.keptGfs" : "downloads.keptDays", { n: o.keepDays });
  return [
    `${kept} ${translate("downloads.total", { size: sizeText(total) })}`,
    ...(o.displayOnDemand ? [translate("downloads.onDemandNote")] : []),
    translate("downloads.closed"),
  ];
}
