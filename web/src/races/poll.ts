// When the race list is asked: at once, 30 s after a failure, 2 s after an answer of a program
// that has not fetched the list yet, and every 60 s while the picked race's zones are not known.
import { notFetchedYet, type RaceList } from "./types";

export const raceRetryMs = 30_000;
export const raceNotYetMs = 2_000;
export const raceZonesMs = 60_000;

export interface RacePollEvents {
  get: (signal: AbortSignal) => Promise<RaceList>;
  picked: () => string | null;
  answer: (list: RaceList) => void;
  failed: (message: string) => void;
}

// The wait before the next ask after an answer, or null for none.
export function nextAsk(list: RaceList, picked: string | null): number | null {
  if (notFetchedYet(list)) return raceNotYetMs;
  const race = picked === null ? undefined : list.races.find((r) => r.id === picked);
  return race && race.zonesFrom === null ? raceZonesMs : null;
}

export class RacePoll {
  private timer: ReturnType<typeof setTimeout> | undefined;
  private abort = new AbortController();

  constructor(private readonly e: RacePollEvents) {}

  // Asks now; a pending ask is replaced.
  ask(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    const signal = this.abort.signal;
    this.e.get(signal).then(
      (list) => {
        if (signal.aborted) return;
        this.e.answer(list);
        const wait = nextAsk(list, this.e.picked());
        if (wait !== null) this.later(wait);
      },
      (err: unknown) => {
        if (signal.aborted) return;
        this.e.failed(err instanceof Error ? err.message : String(err));
        this.later(raceRetryMs);
      },
    );
  }

  private later(ms: number): void {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.ask(), ms);
  }

  stop(): void {
    this.abort.abort();
    clearTimeout(this.timer);
  }
}
