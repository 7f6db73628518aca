// The gate groups the boat has passed, per race: a sorted set kept in storage, the race's entry
// removed when its set is empty.
import { keys, read, write } from "../storage/keys";

export function passedOf(race: string | null): Set<number> {
  if (!race) return new Set();
  return new Set((read(keys.racePassed) as Record<string, number[]>)[race] ?? []);
}

export function togglePassed(race: string, group: number): Set<number> {
  const set = passedOf(race);
  if (set.has(group)) set.delete(group);
  else set.add(group);
  return keepPassed(race, set);
}

export function keepPassed(race: string, set: Set<number>): Set<number> {
  const all: Record<string, number[]> = { ...(read(keys.racePassed) as Record<string, number[]>) };
  if (set.size === 0) delete all[race];
  else all[race] = [...set].sort((a, b) => a - b);
  write(keys.racePassed, all);
  return set;
}
