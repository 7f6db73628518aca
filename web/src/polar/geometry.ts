// The polar chart's geometry: a half disc right of the pole, TWA 0 up and 180 down, the speeds
// on a scale of whole steps in the display unit.

export const chart = { width: 232, height: 348, x: 40, y: 174, radius: 150 } as const;

export interface Scale {
  step: number;
  steps: number;
  // The speed (display unit) at radius 150.
  top: number;
}

export function scaleOf(topSpeed: number): Scale {
  const top = Math.max(0.5, Number.isFinite(topSpeed) ? topSpeed : 0);
  const step = top <= 5 ? 1 : top <= 10 ? 2 : top <= 15 ? 3 : top <= 20 ? 4 : top <= 30 ? 5 : 10;
  const steps = Math.ceil((top + 0.3) / step);
  return { step, steps, top: steps * step };
}

export const radiusOf = (speed: number, s: Scale): number => (Math.max(0, speed) / s.top) * chart.radius;

const rad = (deg: number): number => (deg * Math.PI) / 180;

export function pointAt(twa: number, r: number): [number, number] {
  return [chart.x + r * Math.sin(rad(twa)), chart.y - r * Math.cos(rad(twa))];
}

// The TWA under a point of the chart, whole and within 0 to 180.
export function twaAt(x: number, y: number): number {
  const deg = (Math.atan2(Math.max(0, x - chart.x), chart.y - y) * 180) / Math.PI;
  return Math.min(180, Math.max(0, Math.round(deg)));
}

const f = (n: number): string => n.toFixed(2);

// An SVG path along a curve of speeds (one per degree from `from` to `to`).
export function curvePath(speeds: readonly number[], s: Scale, from = 0, to = speeds.length - 1): string {
  const parts: string[] = [];
  for (let t = from; t <= to && t < speeds.length; t++) {
    const [x, y] = pointAt(t, radiusOf(speeds[t], s));
    parts.push(`${parts.length === 0 ? "M" : "L"}${f(x)} ${f(y)}`);
  }
  return parts.join("");
}

// A band between two radii from one TWA to another.
export function bandPath(from: number, to: number, r0: number, r1: number): string {
  const [ax, ay] = pointAt(from, r1);
  const [bx, by] = pointAt(to, r1);
  const [cx, cy] = pointAt(to, r0);
  const [dx, dy] = pointAt(from, r0);
  const large = to - from > 180 ? 1 : 0;
  return `M${f(ax)} ${f(ay)}A${r1} ${r1} 0 ${large} 1 ${f(bx)} ${f(by)}L${f(cx)} ${f(cy)}A${r0} ${r0} 0 ${large} 0 ${f(dx)} ${f(dy)}Z`;
}

// A sector from the pole between two TWAs.
export function sectorPath(from: number, to: number, r: number): string {
  const [ax, ay] = pointAt(from, r);
  const [bx, by] = pointAt(to, r);
  return `M${chart.x} ${chart.y}L${f(ax)} ${f(ay)}A${r} ${r} 0 0 1 ${f(bx)} ${f(by)}Z`;
}

// An arc of one radius over the half disc.
export function arcPath(r: number, from = 0, to = 180): string {
  const [ax, ay] = pointAt(from, r);
  const [bx, by] = pointAt(to, r);
  return `M${f(ax)} ${f(ay)}A${r} ${r} 0 0 1 ${f(bx)} ${f(by)}`;
}

// The foils' band: a 1° sector wherever the gain between two degrees is more than 0.5 % of the
// boat's full gain, as opaque as that share (at most 1).
export function foilSectors(factor: readonly number[], ratio: number): { twa: number; opacity: number }[] {
  if (!(ratio > 1)) return [];
  const out: { twa: number; opacity: number }[] = [];
  for (let t = 0; t + 1 < factor.length; t++) {
    const share = ((factor[t] + factor[t + 1]) / 2 - 1) / (ratio - 1);
    if (share > 0.005) out.push({ twa: t, opacity: Math.min(1, share) });
  }
  return out;
}

export interface Run {
  sail: number;
  from: number;
  to: number;
}

// The envelope cut into runs of one best sail; each run reaches the first degree of the next so
// that the curve stays whole.
export function envelopeRuns(sails: readonly number[]): Run[] {
  const runs: Run[] = [];
  for (let t = 0; t < sails.length; t++) {
    const last = runs[runs.length - 1];
    if (last && last.sail === sails[t]) last.to = t;
    else {
      if (last) last.to = t;
      runs.push({ sail: sails[t], from: t, to: t });
    }
  }
  return runs;
}

// Where each run's short code goes: runs of 12° or more, at their middle, when the curve there is
// 14 or more from the pole.
export function runLabels(runs: readonly Run[], speeds: readonly number[], s: Scale): { sail: number; twa: number; r: number }[] {
  const out: { sail: number; twa: number; r: number }[] = [];
  for (const run of runs) {
    if (run.to - run.from < 12) continue;
    const twa = Math.round((run.from + run.to) / 2);
    const r = radiusOf(speeds[twa] ?? 0, s);
    if (r >= 14) out.push({ sail: run.sail, twa, r });
  }
  return out;
}

// The bands of a list of [from, to] TWA ranges, as text: "40° to 90°" or "120°".
export const bandsText = (bands: readonly [number, number][]): string =>
  bands.map(([a, b]) => (a === b ? `${a}°` : `${a}° to ${b}°`)).join(", ");

// The maxSpeed arc shows when it fits the scale and the boat's top speed reaches 90 % of it.
export const showsMax = (max: number | null, top: number, s: Scale): max is number =>
  max !== null && max > 0 && max <= s.top && top >= 0.9 * max;
