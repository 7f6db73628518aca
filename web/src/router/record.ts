// A finished route as the page keeps it: the record with the router's inputs (its setup) and the
// answer's summary.
import type { LonLat, Night, Waypoint } from "../hash/view";
import type { BoatChoice } from "../storage/keys";
import type { Days } from "./length";
import { hhmmOf, minutesOf } from "./night";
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

const isLatLon = (v: unknown): v is { lat: number; lon: number } =>
  typeof v === "object" &&
  v !== null &&
  typeof (v as { lat?: unknown }).lat === "number" &&
  typeof (v as { lon?: unknown }).lon === "number";

// A saved route's setup put back into the router's inputs: what the record leaves out goes back to
// its default. The passed gates belong to the race and are not touched here.
export function viewOfSetup<V extends SetupView>(v: V, setup: Record<string, unknown>): V {
  const s = setup;
  const boat = s.boat as Partial<BoatChoice> | undefined;
  const night = s.night as { from?: unknown; to?: unknown; orders?: unknown } | undefined;
  const via = Array.isArray(s.via) ? s.via.filter(isLatLon) : [];
  return {
    ...v,
    from: isLatLon(s.from) ? [s.from.lon, s.from.lat] : v.from,
    fromIsGame: isLatLon(s.from) ? false : v.fromIsGame,
    dest: isLatLon(s.dest) ? [s.dest.lon, s.dest.lat] : v.dest,
    days: s.days === "max" || typeof s.days === "number" ? s.days : v.days,
    boat: boat && typeof boat.boat === "string" ? { ...v.boat, ...boat } : v.boat,
    steps: typeof s.steps === "string" ? s.steps : v.steps,
    staminaOff: s.staminaOff === true,
    dep: typeof s.departure === "string" && !Number.isNaN(Date.parse(s.departure)) ? Date.parse(s.departure) : null,
    depIsGame: false,
    via: via.map((w: { lat: number; lon: number; gate?: unknown }) => ({
      lat: w.lat,
      lon: w.lon,
      gate: typeof w.gate === "number" ? w.gate : null,
    })),
    substep: s.substep === 20 ? 20 : 60,
    wstep: s.windStep === 1 ? 1 : 3,
    box: typeof s.box === "number" ? s.box : 20,
    res: s.resolution === "s" || s.resolution === "m" || s.resolution === "xl" ? s.resolution : "l",
    destat: typeof s.destAfter === "number" ? s.destAfter : null,
    night:
      night && typeof night.from === "number" && typeof night.to === "number" ? { from: hhmmOf(night.from), to: hhmmOf(night.to) } : null,
    nightn: night && typeof night.orders === "number" ? night.orders : night ? "any" : v.nightn,
    race: typeof s.race === "string" && s.race ? s.race : null,
    model: typeof s.model === "string" && s.model ? s.model : "gfs",
  };
}

export interface SetupView {
  from: LonLat | null;
  fromIsGame: boolean;
  dest: LonLat | null;
  days: Days;
  boat: BoatChoice;
  steps: string;
  staminaOff: boolean;
  dep: number | null;
  depIsGame: boolean;
  via: Waypoint[];
  substep: 60 | 20;
  wstep: 3 | 1;
  box: number;
  res: "s" | "m" | "l" | "xl";
  destat: number | null;
  night: Night | null;
  nightn: number | "any";
  race: string | null;
  model: string;
}
