// The weather tab's runs table: four cycles around the shown one, with the leads received and
// expected and the state of each.
import { translate } from "../i18n/messages";
import { cycleShortName, fieldsOf, weekdayTime, type Zone } from "../units/formats";
import { hourMs, minuteMs, parseCycle, showableLeadH, type ModelInfo, type RunsAnswer } from "./runs";

export const defaultDelays: [number, number] = [214, 325];
export const defaultLeads = 129;

export interface RunsRow {
  cycle: number;
  label: string;
  received: number;
  expected: number;
  state: string;
  tip: string;
}

const pad2 = (n: number): string => String(n).padStart(2, "0");

// The cycle moved by n of the model's cycle hours, hour by hour, at most 24 hours per move.
export function moveCycle(cycle: number, n: number, hours: number[]): number {
  let c = cycle;
  const dir = Math.sign(n);
  for (let k = 0; k < Math.abs(n); k++) {
    for (let h = 1; h <= 24; h++) {
      const t = c + dir * h * hourMs;
      if (hours.includes(new Date(t).getUTCHours())) {
        c = t;
        break;
      }
    }
  }
  return c;
}

const duration = (minutes: number): string => `${Math.floor(minutes / 60)} h ${pad2(minutes % 60)}`;

export function delaysOf(model: ModelInfo | undefined, hour: number): [number, number] {
  const d = model?.runs?.find((r) => r.hour === hour)?.delayMinutes ?? model?.delayMinutes ?? defaultDelays;
  return [Math.floor(d[0] / 5) * 5, Math.ceil(d[1] / 5) * 5];
}

// What VR mode adds: the run the open route read and how far it reaches, and the game's run.
export interface RunsVr {
  route: { cycle: number; lastLead: number } | null;
  gameActive: number | null;
  delayH: number;
}

// How far routes on a run can go: whole days from two days on, else hours.
export const routesReach = (lastLead: number): string =>
  lastLead >= 48
    ? translate("runs.routesDays", { n: Math.floor(lastLead / 24) })
    : translate("runs.routesHours", { n: Math.max(0, Math.floor(lastLead)) });

export function runsTable(o: {
  answer: RunsAnswer;
  model: ModelInfo | undefined;
  shown: number;
  now: number;
  zone: Zone;
  vr?: RunsVr | null;
}): RunsRow[] {
  const rows = baseRows(o);
  const vr = o.vr;
  if (!vr) return rows;
  return rows.map((r) => {
    let { state, tip } = r;
    if (vr.route && vr.route.cycle === r.cycle) state = translate("runs.withRoutes", { state, routes: routesReach(vr.route.lastLead) });
    if (vr.gameActive !== null && vr.gameActive === r.cycle && r.cycle !== o.shown) {
      tip = translate("runs.gameTip", {
        cycle: cycleShortName(r.cycle),
        time: weekdayTime(r.cycle + vr.delayH * hourMs, o.zone),
        title: tip,
      });
    }
    return { ...r, state, tip };
  });
}

function baseRows(o: {
  answer: RunsAnswer;
  model: ModelInfo | undefined;
  shown: number;
  now: number;
  zone: Zone;
  vr?: RunsVr | null;
}): RunsRow[] {
  const hours = o.model?.cycles && o.model.cycles.length > 0 ? o.model.cycles : [0, 6, 12, 18];
  const fetch = o.answer.fetch ?? null;
  const loaded = new Set((o.answer.loaded ?? []).map((r) => parseCycle(r.cycle)));
  const clock = (t: number): string => {
    const f = fieldsOf(t, o.zone);
    return `${pad2(f.hour)}:${pad2(f.minute)}`;
  };
  return [-1, 0, 1, 2].map((n) => {
    const cycle = moveCycle(o.shown, n, hours);
    const hour = new Date(cycle).getUTCHours();
    const [first, last] = delaysOf(o.model, hour);
    const expected = o.model?.runs?.find((r) => r.hour === hour)?.leads ?? o.answer.expectedLeads ?? fetch?.expected ?? defaultLeads;
    const stored = (o.answer.available ?? []).find((a) => parseCycle(a.cycle) === cycle);
    const fetchHere = fetch?.cycle ? parseCycle(fetch.cycle) === cycle : false;
    const received = Math.max(stored?.received ?? stored?.leads ?? 0, fetchHere ? (fetch?.leads ?? 0) : 0);
    const older = cycle < o.shown;
    const f = fieldsOf(cycle, "utc");
    const label = `${pad2(f.month)}-${pad2(f.day)} ${pad2(f.hour)}Z`;
    const row = { cycle, label, received, expected };
    if (n === 0) {
      const arriving = fetchHere && fetch?.complete === false;
      // In VR the routes read the shown model, so the tip says which of its runs they take.
      const tip = o.vr
        ? translate("runs.shownRoutesTip", { h: showableLeadH })
        : "the run on the map and in the readout, its leads from 0 h without a gap";
      return {
        ...row,
        state: arriving ? "shown · arriving" : "shown",
        tip: arriving
          ? `${tip}; still being published: its forecast hours are added as they come in, the last about ${duration(last)} after the cycle`
          : tip,
      };
    }
    if (received >= expected || (older && received > 0 && !fetchHere)) {
      return {
        ...row,
        state: loaded.has(cycle) ? "loaded" : "in the archive",
        tip: received >= expected ? "every forecast hour received" : "no more of its forecast hours are coming: its download stopped short",
      };
    }
    if (received > 0) {
      return {
        ...row,
        state: "arriving",
        tip: `being published: the forecast hours come in order, the last about ${duration(last)} after the cycle; the map moves to it once it reaches 48 h`,
      };
    }
    const from = cycle + first * minuteMs;
    const to = cycle + last * minuteMs;
    return {
      ...row,
      state: o.now < from + 2 * hourMs ? `due ${clock(from)}–${clock(to)}` : "not fetched",
      tip: older ? "not in the archive" : `on the mirrors from about ${duration(first)} after the cycle to ${duration(last)}`,
    };
  });
}
