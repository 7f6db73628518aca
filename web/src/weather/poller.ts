// Polling GET /api/runs for one model: at once, then after each answer at the cadence the answer
// calls for; a failure retries after 5 minutes.
import { errorText, getJson } from "../api/http";
import { nextPollMs, pollMs, type RunsAnswer } from "./runs";

export interface PollerEvents {
  answer: (a: RunsAnswer) => void;
  failure: (message: string) => void;
}

export type Getter = (path: string, signal: AbortSignal) => Promise<RunsAnswer>;

export const runsPath = (model: string): string => (model === "gfs" ? "/api/runs" : `/api/runs?model=${encodeURIComponent(model)}`);

export class RunsPoller {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private abort: AbortController | null = null;
  private stopped = false;

  constructor(
    readonly model: string,
    private readonly events: PollerEvents,
    private readonly get: Getter = (p, s) => getJson<RunsAnswer>(p, s),
  ) {}

  // Asks now: at start, when the downloads' passes end.
  poll(): void {
    if (this.stopped) return;
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.abort?.abort();
    const abort = new AbortController();
    this.abort = abort;
    this.get(runsPath(this.model), abort.signal)
      .then((a) => {
        if (abort.signal.aborted) return;
        this.events.answer(a);
        this.next(nextPollMs(a));
      })
      .catch((e: unknown) => {
        if (abort.signal.aborted) return;
        this.events.failure(errorText(e));
        this.next(pollMs.failed);
      });
  }

  private next(ms: number): void {
    if (this.stopped) return;
    this.timer = setTimeout(() => this.poll(), ms);
  }

  stop(): void {
    this.stopped = true;
    this.abort?.abort();
    if (this.timer) clearTimeout(this.timer);
  }
}
