// The game's blend of GFS runs: the run its wind is on now, and while a newer run is being blended
// in, the share of that run and the run it blends from.
import { hourMs } from "./runs";

export interface GameBlend {
  active: number;
  share: number;
  from: number | null;
  // The next run's blend window when the active one stands alone.
  next: { cycle: number; start: number; end: number } | null;
  start: number;
  end: number;
}

export function gameBlend(cycles: number[], now: number, delayH: number, blendH = 3): GameBlend | null {
  if (cycles.length === 0) return null;
  const sorted = [...cycles].sort((a, b) => a - b);
  const delay = delayH * hourMs;
  const blend = blendH * hourMs;
  const started = sorted.filter((c) => c + delay <= now);
  const active = started.length > 0 ? started[started.length - 1] : sorted[0];
  const older = sorted.filter((c) => c < active);
  const start = active + delay;
  const end = start + blend;
  if (now < end && now >= start && older.length > 0) {
    return { active, share: (now - start) / blend, from: older[older.length - 1], next: null, start, end };
  }
  const next = active + 6 * hourMs;
  return { active, share: 1, from: null, next: { cycle: next, start: next + delay, end: next + delay + blend }, start, end };
}
