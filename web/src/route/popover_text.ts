// The lines of the route's pop-over at one state: time, heading, wind, sail, stamina and the run.
import { plural, translate } from "../i18n/messages";
import { cycleShortName, shownTime, span, type Zone } from "../units/formats";
import { showSpeed } from "../units/show";
import type { Units } from "../units/units";
import { sailLabel } from "../polar/info";
import { runAt, type PointState, type RouteRun } from "./answer";
import { newerRunsBy } from "./ticks";

export interface PopoverLine {
  label: string;
  value: string;
}

const pad3 = (n: number): string => String(n).padStart(3, "0");

// Seconds as m:ss, or h:mm:ss from an hour on.
export function penaltyText(seconds: number): string {
  const s = Math.round(seconds);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const ss = String(s % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${ss}` : `${m}:${ss}`;
}

export interface PopoverContext {
  start: number;
  run: RouteRun | null;
  modelName: string;
  foils: boolean;
  units: Units;
  zone: Zone;
  // The times a newer run comes into the route's wind.
  ticks: number[];
}

export function popoverLines(s: PointState, c: PopoverContext): { title: string; lines: PopoverLine[]; run: string } {
  const title = `${shownTime(s.t, c.zone)} +${span((s.t - c.start) / 60_000)}`;
  const twa = Math.round(s.twa);
  const sail = [sailLabel(s.sail), showSpeed(s.speed, c.units.speed)];
  if (c.foils && s.foils !== undefined && s.foils < 1) sail.push(translate("held.foils", { pct: Math.round(s.foils * 100) }));
  const stamina =
    translate("held.staminaValue", { pct: Math.round(s.stamina) }) +
    (s.penalty >= 1 ? translate("held.penalty", { penalty: penaltyText(s.penalty) }) : "");
  const lines: PopoverLine[] = [
    { label: translate("held.heading"), value: `${pad3(((Math.round(s.heading) % 360) + 360) % 360)}°` },
    { label: translate("held.twa"), value: `${twa > 0 ? "+" : ""}${twa}° ${translate(`held.${s.tack}`)}` },
    {
      label: translate("held.tws"),
      value: `${showSpeed(s.tws, c.units.speed)} ${translate("held.from", { twd: pad3(Math.round(s.twd) % 360) })}`,
    },
    { label: translate("held.sail"), value: sail.join(" · ") },
    { label: translate("held.stamina"), value: stamina },
  ];
  const cycle = runAt(c.run, s.t);
  let run = c.modelName;
  if (cycle) {
    const at = Date.parse(cycle);
    run = `${c.modelName} ${cycleShortName(at)} ${translate("held.lead", { lead: Math.floor((s.t - at) / 3_600_000) })}`;
  }
  const newer = newerRunsBy(c.ticks, s.t);
  if (newer > 0) run += ` · ${plural("held.newerRuns", newer)}`;
  return { title, lines, run };
}
