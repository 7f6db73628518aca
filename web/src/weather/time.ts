// The page's time against the shown run: kept within the run, stepped onto its 3-hour marks, moved
// by the player; and the bracket of two grids around it that the weather layers mix.
import { hourMs, lastLead, minuteMs, runEnd, type Run } from "./runs";

export const floorMinute = (ms: number): number => Math.floor(ms / minuteMs) * minuteMs;

export function clampToRun(t: number, run: Run | null): number {
  if (!run) return t;
  return Math.min(runEnd(run), Math.max(run.cycle, t));
}

// Steps of h hours land on the run's 3-hour marks counted from its cycle.
export function stepTime(t: number, h: number, run: Run | null): number {
  if (!run) return t + h * hourMs;
  const i = (t - run.cycle) / hourMs;
  const lead = h > 0 ? Math.floor(i / 3) * 3 + h : Math.ceil(i / 3) * 3 + h;
  return run.cycle + Math.min(lastLead(run), Math.max(0, lead)) * hourMs;
}

export const playSpeeds = [1, 3, 6, 9] as const;
export type PlaySpeed = (typeof playSpeeds)[number];
export const nextSpeed = (s: number): PlaySpeed => playSpeeds[(playSpeeds.indexOf(s as PlaySpeed) + 1) % playSpeeds.length];

// One frame of the player: the time after elapsed milliseconds, and whether it reached the end.
export function playStep(t: number, elapsedMs: number, speed: number, run: Run): { time: number; ended: boolean } {
  const seconds = Math.min(0.25, Math.max(0, elapsedMs / 1000));
  const next = t + seconds * 0.6 * speed * hourMs;
  const end = runEnd(run);
  return next >= end ? { time: end, ended: true } : { time: next, ended: false };
}

// A game frame (VR, GFS): an instant with the run and lead it comes from, or a blend of two runs.
export interface Frame {
  valid: number;
  cycle: string;
  lead: number;
  blend?: { cycle: string; lead: number; weight: number };
}

// A grid to draw: the cycle text (a blend's composite name) and the lead.
export interface GridRef {
  cycle: string;
  lead: number;
}

export interface Bracket {
  a: GridRef;
  b: GridRef | null;
  mix: number;
}

// The name of a blended frame's grid, and back.
export function frameName(f: Frame): string {
  return f.blend ? `${f.cycle}+${f.blend.cycle}/${f.blend.lead}@${f.blend.weight}` : f.cycle;
}

export function parseFrameName(name: string): { cycle: string; blend: { cycle: string; lead: number; weight: number } | null } {
  const m = /^([^+]+)\+([^/]+)\/(\d+)@([\d.eE-]+)$/.exec(name);
  if (!m) return { cycle: name, blend: null };
  return { cycle: m[1], blend: { cycle: m[2], lead: Number(m[3]), weight: Number(m[4]) } };
}

const refOfFrame = (f: Frame): GridRef => ({ cycle: frameName(f), lead: f.lead });

function around<T>(items: T[], at: (x: T) => number, t: number): { i: number; j: number | null; mix: number } | null {
  if (items.length === 0) return null;
  if (t <= at(items[0])) return { i: 0, j: null, mix: 0 };
  const last = items.length - 1;
  if (t >= at(items[last])) return { i: last, j: null, mix: 0 };
  let i = 0;
  while (i < last && at(items[i + 1]) <= t) i++;
  if (at(items[i]) === t) return { i, j: null, mix: 0 };
  return { i, j: i + 1, mix: (t - at(items[i])) / (at(items[i + 1]) - at(items[i])) };
}

// The two grids around the time (before the first or after the last: that one alone) and the mix.
export function bracketAt(t: number, run: Run | null, frames: Frame[] | null): Bracket | null {
  if (frames && frames.length > 0) {
    const f = around(frames, (x) => x.valid, t);
    if (!f) return null;
    return { a: refOfFrame(frames[f.i]), b: f.j === null ? null : refOfFrame(frames[f.j]), mix: f.mix };
  }
  if (!run) return null;
  const l = around(run.leads, (h) => run.cycle + h * hourMs, t);
  if (!l) return null;
  const a = { cycle: run.cycleText, lead: run.leads[l.i] };
  return { a, b: l.j === null ? null : { cycle: run.cycleText, lead: run.leads[l.j] }, mix: l.mix };
}

// The grids after the bracket's last one: the next frames, or the next leads of the run.
export function lookAhead(bracket: Bracket, count: number, run: Run | null, frames: Frame[] | null): GridRef[] {
  const last = bracket.b ?? bracket.a;
  if (frames && frames.length > 0) {
    const at = frames.findIndex((f) => frameName(f) === last.cycle && f.lead === last.lead);
    return frames.slice(at + 1, at + 1 + count).map(refOfFrame);
  }
  if (!run) return [];
  const at = run.leads.indexOf(last.lead);
  return run.leads.slice(at + 1, at + 1 + count).map((lead) => ({ cycle: run.cycleText, lead }));
}
