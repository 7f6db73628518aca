// The day chart's series: the open route's next 24 hours from the displayed time, cut at its end,
// as the six bands draw them. Built once per route and window, never on a pointer move.
import { pointTimes, stateAt, type RouteAnswer } from "./answer";
import { penaltySpans } from "./penalty_spans";

export const dayMs = 24 * 3600_000;
const windStepMs = 10 * 60_000;
// A boat inside a penalty sails at this share of its speed; pro winches keep more.
const penaltyShare = 0.5;
const winchShare = 0.7;
const laneGapPx = 15;

export const penaltySpeedShare = (options: string): number => (options.includes("w") ? winchShare : penaltyShare);

export type DayStatus = "none" | "before" | "ended" | "ok";

export function dayStatus(a: RouteAnswer | null, time: number): DayStatus {
  if (!a || a.points.length === 0) return "none";
  const at = pointTimes(a.points);
  if (time < at[0]) return "before";
  if (time >= at[at.length - 1]) return "ended";
  return "ok";
}

// The wind band's top: the next multiple of 10 at or above the maximum plus one.
export const windTop = (max: number): number => Math.max(10, Math.ceil((max + 1) / 10) * 10);

export interface Maneuver {
  t: number;
  kinds: string[];
  charged: number;
  before: number;
  after: number;
}

export interface DaySeries {
  from: number;
  to: number;
  // Where the route ends inside the window, or null when it goes on past it.
  end: number | null;
  arrived: boolean;
  wind: { t: number; v: number }[];
  windTop: number;
  arrows: { t: number; twd: number }[];
  // Step lines: each value holds from its time to the next.
  speed: { t: number; v: number }[];
  speedTop: number;
  penalties: [number, number][];
  foils: { t0: number; t1: number; gain: number }[];
  twa: { t: number; v: number }[];
  stamina: { t: number; v: number }[];
  sails: { t0: number; t1: number; sail: number }[];
  maneuvers: Maneuver[];
  nights: [number, number][];
  counts: { tacks: number; gybes: number; sailChanges: number };
  penaltyMinutes: number;
  staminaEnd: number;
}

const clip = (spans: [number, number][], from: number, to: number): [number, number][] =>
  spans.filter(([a, b]) => b > from && a < to).map(([a, b]): [number, number] => [Math.max(a, from), Math.min(b, to)]);

export function daySeries(a: RouteAnswer, time: number): DaySeries {
  const pts = a.points;
  const at = pointTimes(pts);
  const last = at[at.length - 1];
  const from = time;
  const to = Math.min(from + dayMs, last);
  const inside = (t: number): boolean => t >= from && t <= to;
  // The points in the window, with the one in force at its start.
  let first = 0;
  while (first + 1 < pts.length && at[first + 1] <= from) first++;
  let lastIn = first;
  while (lastIn + 1 < pts.length && at[lastIn + 1] <= to) lastIn++;

  // Wind: every 10 minutes and at each point.
  const windTimes = new Set<number>();
  for (let t = from; t <= to; t += windStepMs) windTimes.add(t);
  windTimes.add(to);
  for (let i = first; i <= lastIn; i++) if (inside(at[i])) windTimes.add(at[i]);
  const wind: DaySeries["wind"] = [];
  for (const t of [...windTimes].sort((x, y) => x - y)) {
    const s = stateAt(pts, t);
    if (s) wind.push({ t, v: s.tws });
  }
  const arrows: DaySeries["arrows"] = [];
  for (let t = from; t <= to; t += 3 * 3600_000) {
    const s = stateAt(pts, t);
    if (s) arrows.push({ t, twd: s.twd });
  }

  const share = penaltySpeedShare(a.options);
  const penalties = clip(penaltySpans(pts), from, to);
  const speed: DaySeries["speed"] = [];
  const twa: DaySeries["twa"] = [];
  const foils: DaySeries["foils"] = [];
  const sails: DaySeries["sails"] = [];
  // The legs' changes of state: each point, and each penalty span's edges.
  const edges = new Set<number>([from]);
  for (let i = first + 1; i <= lastIn; i++) edges.add(at[i]);
  for (const [p0, p1] of penalties) {
    edges.add(p0);
    if (p1 < to) edges.add(p1);
  }
  const legOf = (t: number): number => {
    let i = first;
    while (i + 1 <= lastIn && at[i + 1] <= t) i++;
    return i;
  };
  for (const t of [...edges].sort((x, y) => x - y)) {
    const q = pts[legOf(t)];
    const slowed = penalties.some(([p0, p1]) => t >= p0 && t < p1);
    speed.push({ t, v: q.speed * (slowed ? share : 1) });
  }
  for (let i = first; i <= lastIn; i++) {
    const t0 = Math.max(at[i], from);
    const t1 = i + 1 <= lastIn ? at[i + 1] : to;
    const q = pts[i];
    twa.push({ t: t0, v: q.twa });
    if ((q.foils ?? 0) > 0 && t1 > t0) foils.push({ t0, t1, gain: q.foils ?? 0 });
    const run = sails.at(-1);
    if (run && run.sail === q.sail) run.t1 = t1;
    else if (t1 > t0 || sails.length === 0) sails.push({ t0, t1, sail: q.sail });
  }
  const stamina: DaySeries["stamina"] = [];
  const sFrom = stateAt(pts, from);
  if (sFrom) stamina.push({ t: from, v: sFrom.stamina });
  for (let i = first + 1; i <= lastIn; i++) stamina.push({ t: at[i], v: pts[i].stamina });
  const sTo = stateAt(pts, to);
  if (sTo && to > (stamina.at(-1)?.t ?? from)) stamina.push({ t: to, v: sTo.stamina });

  const maneuvers: Maneuver[] = [];
  const counts = { tacks: 0, gybes: 0, sailChanges: 0 };
  let charged = 0;
  for (let i = 0; i < pts.length; i++) {
    if (!inside(at[i])) continue;
    const q = pts[i];
    charged += q.charged;
    if (q.maneuvers.length === 0) continue;
    if (q.maneuvers.includes("tack")) counts.tacks++;
    if (q.maneuvers.includes("gybe")) counts.gybes++;
    if (q.maneuvers.includes("sailChange")) counts.sailChanges++;
    maneuvers.push({ t: at[i], kinds: q.maneuvers, charged: q.charged, before: q.stamina, after: pts[i + 1]?.stamina ?? q.stamina });
  }
  const nights = clip(
    (a.night?.windows ?? []).map((w): [number, number] => [Date.parse(w.from), Date.parse(w.to)]),
    from,
    to,
  );
  const maxTws = wind.reduce((m, w) => Math.max(m, w.v), 0);
  const maxSpeed = speed.reduce((m, s) => Math.max(m, s.v), 0);
  return {
    from,
    to,
    end: last <= from + dayMs ? last : null,
    arrived: a.status === "arrived",
    wind,
    windTop: windTop(maxTws),
    arrows,
    speed,
    speedTop: windTop(maxSpeed),
    penalties,
    foils,
    twa,
    stamina,
    sails,
    maneuvers,
    nights,
    counts,
    penaltyMinutes: Math.round(charged / 60),
    staminaEnd: sTo?.stamina ?? 0,
  };
}

// The maneuver marks' lanes: a mark closer than 15 px to the one before takes the other lane.
export function maneuverLanes(xs: number[]): number[] {
  const lanes: number[] = [];
  xs.forEach((x, i) => {
    lanes.push(i > 0 && x - xs[i - 1] < laneGapPx ? 1 - lanes[i - 1] : 0);
  });
  return lanes;
}

// The downwind direction an arrow points, degrees clockwise from north.
export const downwind = (twd: number): number => (twd + 180) % 360;
