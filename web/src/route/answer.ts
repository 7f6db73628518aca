// The route answer as the page keeps it (the API's answer, stored whole), and the boat's state at
// any time between two of its points.

export interface RoutePoint {
  t: string;
  lat: number;
  lon: number;
  heading: number;
  twa: number;
  steer?: "twa" | "heading";
  tack: "port" | "starboard";
  sail: number;
  speed: number;
  foils?: number;
  twd: number;
  tws: number;
  stamina: number;
  penalty: number;
  charged: number;
  maneuvers: string[];
}

export interface RunSegment {
  cycle: string;
  from: string;
}

export interface RouteRun {
  cycle: string;
  model?: string;
  wind?: string;
  segments?: RunSegment[];
  lastLead?: number;
  end?: string;
}

export interface AnswerIsochrone {
  t: string;
  lines: [number, number][][];
}

export interface RouteAnswer {
  id: string;
  start: string;
  end: string;
  hours: number;
  status: string;
  toGo: number;
  boat: string;
  options: string;
  destOnLand?: boolean;
  from: { lat: number; lon: number } | null;
  to?: { lat: number; lon: number };
  summary?: { distance: number; tacks: number; gybes: number; sailChanges: number; orders?: number };
  run: RouteRun | null;
  points: RoutePoint[];
  isochrones?: AnswerIsochrone[];
  via?: { point: number | null; gate?: number; name?: string; t: string | null; passed?: boolean; lat: number; lon: number }[];
  night?: { windows: { from: string; to: string }[] };
  race?: string | null;
  stats?: { millis?: number };
}

// The state at one instant: the earlier point's settings, the weather and the boat's reserves
// carried across the leg.
export type PointState = Omit<RoutePoint, "t" | "charged" | "maneuvers"> & { t: number };

const times = new WeakMap<RoutePoint[], number[]>();

// The points' instants, parsed once per answer.
export function pointTimes(points: RoutePoint[]): number[] {
  let t = times.get(points);
  if (!t) {
    t = points.map((p) => Date.parse(p.t));
    times.set(points, t);
  }
  return t;
}

// The signed smallest turn from a to b, degrees in (-180, 180].
export function turn(a: number, b: number): number {
  const d = ((((b - a) % 360) + 540) % 360) - 180;
  return d === -180 ? 180 : d;
}

const wrap360 = (d: number): number => ((d % 360) + 360) % 360;

// The last index whose time is at most t (points in time order), or -1.
function legAt(at: number[], t: number): number {
  let lo = 0;
  let hi = at.length - 1;
  if (hi < 0 || t < at[0]) return -1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (at[mid] <= t) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

export function stateAt(points: RoutePoint[], t: number): PointState | null {
  const at = pointTimes(points);
  if (points.length === 0 || !(t >= at[0]) || t > at[at.length - 1]) return null;
  const i = legAt(at, t);
  const a = points[i];
  const b = points[i + 1];
  const state: PointState = {
    t,
    lat: a.lat,
    lon: a.lon,
    heading: a.heading,
    twa: a.twa,
    steer: a.steer,
    tack: a.tack,
    sail: a.sail,
    speed: a.speed,
    foils: a.foils,
    twd: a.twd,
    tws: a.tws,
    stamina: a.stamina,
    penalty: Math.max(0, a.penalty + a.charged - (t - at[i]) / 1000),
  };
  if (!b || at[i + 1] === at[i]) return state;
  const f = (t - at[i]) / (at[i + 1] - at[i]);
  state.lat = a.lat + (b.lat - a.lat) * f;
  // Across the antimeridian the longitude goes the short way, kept next to the earlier point's.
  state.lon = a.lon + turn(a.lon, b.lon) * f;
  state.twd = wrap360(a.twd + turn(a.twd, b.twd) * f);
  state.tws = a.tws + (b.tws - a.tws) * f;
  state.stamina = a.stamina + (b.stamina - a.stamina) * f;
  return state;
}

// Sails by id 1 to 7; any other id is taken to the nearest.
export const sailNames = ["Jib", "Spi", "Staysail", "LightJib", "Code0", "HeavyGnk", "LightGnk"] as const;
export const sailColours = ["#c98500", "#199e70", "#008300", "#d55181", "#3987e5", "#e66767", "#d95926"] as const;

export const sailIndex = (sail: number): number => Math.min(7, Math.max(1, Math.round(Number.isFinite(sail) ? sail : 1))) - 1;
export const sailColour = (sail: number): string => sailColours[sailIndex(sail)];
export const sailName = (sail: number): string => sailNames[sailIndex(sail)];

// The run in force at t: the last segment begun by then, else the route's run.
export function runAt(run: RouteRun | null, t: number): string | null {
  if (!run) return null;
  let cycle = run.cycle;
  for (const s of run.segments ?? []) if (Date.parse(s.from) <= t) cycle = s.cycle;
  return cycle;
}
