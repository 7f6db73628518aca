// The game's gate-group counters against the race's passed gates: when there is one counter per
// group, each counter that changed since last taken marks its group passed (above 0) or not (0).
import { keys, read, write } from "../storage/keys";
import type { Race } from "./types";

export const highestGroup = (r: Race): number => r.gates.reduce((m, g) => Math.max(m, g.group), 0);

// "fits": the counters are this race's; "other": another count; "none": nothing to compare.
export type CountersFit = "fits" | "other" | "none";

export function countersFit(r: Race | null, counters: number[] | undefined): CountersFit {
  if (!r || highestGroup(r) === 0 || !Array.isArray(counters)) return "none";
  return counters.length === highestGroup(r) ? "fits" : "other";
}

// The passed set after the counters, given the counters last taken for the race (none: all count).
export function passedAfter(passed: ReadonlySet<number>, counters: number[], last: number[] | undefined): Set<number> {
  const next = new Set(passed);
  counters.forEach((c, i) => {
    if (last && last.length === counters.length && last[i] === c) return;
    if (c > 0) next.add(i + 1);
    else next.delete(i + 1);
  });
  return next;
}

export const storedCounters = (race: string): number[] | undefined => (read(keys.raceCounts) as Record<string, number[]>)[race];

export function storeCounters(race: string, counters: number[]): void {
  write(keys.raceCounts, { ...(read(keys.raceCounts) as Record<string, number[]>), [race]: [...counters] });
}

// What the game's counters say of one gate group when they disagree with the player's passed
// state: "passed", "notPassed", or null when they agree or are not this race's.
export function gameDisagrees(
  r: Race | null,
  counters: number[] | undefined,
  group: number,
  passed: boolean,
): "passed" | "notPassed" | null {
  if (!counters || countersFit(r, counters) !== "fits") return null;
  const game = (counters[group - 1] ?? 0) > 0;
  if (game === passed) return null;
  return game ? "passed" : "notPassed";
}
