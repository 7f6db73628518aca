// A finished route as the page keeps it: the record with the router's inputs (its setup) and the
// answer's summary.
import type { LonLat, Night, Waypoint } from "../hash/view";
import type { BoatChoice } from "../storage/keys";
import type { Days } from "./length";
import { minutesOf } from "./night";
import type { RouteRecord } from "./routes_store";

export interface SetupInputs {
  from: LonLat;
  dest: LonLat;
  days: Days;
  boat: BoatChoice;
  steps: string;
  staminaOff: boolean;
  departure: number | null;
  via: Waypoint[];
  passed: ReadonlySet<number>;
  substep: number;
  wstep: number;
  box: number;
  res: string;
  destAfter: number | null;
  night: Night | null;
  nightn: number | "any";
  race: string | null;
  model: string;
}

const latLon = (p: LonLat): { lat: number; lon: number } => ({ lat: p[1], lon: p[0] });

export function setupOf(s: SetupInputs): Record<string, unknown> {
  const out: Record<string, unknown> = {
    from: latLon(s.from),
    dest: latLon(s.dest),
    days: s.days,
    boat: { ...s.boat },
    steps: s.steps,
    staminaOff: s.staminaOff,
    departure: s.departure === null ? null : new Date(s.departure).toISOString(),
    via: s.via.map((w) => {
      if (w.gate === null) return { lat: w.lat, lon: w.lon };
      return s.passed.has(w.gate) ? { lat: w.lat, lon: w.lon, gate: w.gate, passed: true } : { lat: w.lat, lon: w.lon, gate: w.gate };
    }),
  };
  if (s.substep !== 60) out.substep = s.substep;
  if (s.wstep !== 3) out.windStep = s.wstep;
  if (s.box !== 20) out.box = s.box;
  if (s.res !== "l") out.resolution = s.res;
  if (s.destAfter !== null) out.destAfter = s.destAfter;
  if (s.night) out.night = { from: minutesOf(s.night.from), to: minutesOf(s.night.to), orders: s.nightn === "any" ? null : s.nightn };
  if (s.race) out.race = s.race;
  if (s.model !== "gfs") out.model = s.model;
  return out;
}

interface Answer {
  start?: string;
  end?: string;
  hours?: number;
  status?: string;
  toGo?: number;
  summary?: { distance?: number };
  boat?: string;
  run?: { cycle?: string; model?: string } | null;
  points?: unknown[];
}

export function recordOf(answer: Answer, id: string, created: number, color: string, setup: Record<string, unknown>): RouteRecord {
  return {
    id,
    created,
    name: "",
    color,
    setup,
    start: answer.start ?? "",
    end: answer.end ?? "",
    hours: answer.hours ?? 0,
    status: answer.status ?? "",
    toGo: answer.toGo ?? 0,
    distance: answer.summary?.distance ?? 0,
    boat: answer.boat ?? "",
    cycle: answer.run?.cycle ?? "",
    model: answer.run?.model ?? "gfs",
  };
}

// A stopped route of at most one point is no route.
export const worthKeeping = (answer: Answer): boolean => !(answer.status === "stopped" && (answer.points?.length ?? 0) <= 1);
