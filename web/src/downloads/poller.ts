// The two pollers of the downloads: the fetch status, for the page's whole life (every 2 s while a
// pass runs, else every 5 s; the kept status changes only when the answer differs), and the
// downloads overview while its dialog is open.
import { ApiError, errorText, getJson } from "../api/http";
import { noFetchState, type DownloadsOverview, type FetchState } from "./types";

export const fetchPollMs = { running: 2_000, idle: 5_000, failed: 5_000 };

type Get<T> = (path: string, signal: AbortSignal) => Promise<T>;

// Polls again after each answer, at the delay the answer calls for; stop() ends it at once.
abstract class Poller<T> {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly abort = new AbortController();

  constructor(
    private readonly path: string,
    private readonly get: Get<T>,
  ) {}

  protected abstract answered(answer: T): number;
  protected abstract failed(error: unknown): number | null;

  start(): void {
    if (this.abort.signal.aborted) return;
    this.get(this.path, this.abort.signal)
      .then((a) => (this.abort.signal.aborted ? null : this.answered(a)))
      .catch((e: unknown) => (this.abort.signal.aborted ? null : this.failed(e)))
      .then((ms) => {
        if (ms !== null && !this.abort.signal.aborted) this.timer = setTimeout(() => this.start(), ms);
      });
  }

  stop(): void {
    this.abort.abort();
    if (this.timer) clearTimeout(this.timer);
  }
}

export interface FetchEvents {
  // A status that differs from the one kept.
  status: (s: FetchState) => void;
  // The passes went from some to none: the runs are worth asking again.
  passesEnded: () => void;
}

// The answer as kept: missing members read as none.
function normalise(a: Partial<FetchState> | null): FetchState {
  if (!a || typeof a !== "object") return noFetchState;
  return {
    passes: Array.isArray(a.passes) ? a.passes : [],
    errors: Array.isArray(a.errors) ? a.errors : [],
    land: typeof a.land === "string" ? a.land : null,
    landPending: a.landPending === true,
  };
}

export class FetchPoller extends Poller<Partial<FetchState>> {
  private kept = JSON.stringify(noFetchState);
  private running = false;

  constructor(
    private readonly events: FetchEvents,
    get: Get<Partial<FetchState>> = (p, s) => getJson(p, s),
  ) {
    super("/api/fetch", get);
  }

  private keep(s: FetchState): void {
    const text = JSON.stringify(s);
    if (text !== this.kept) {
      this.kept = text;
      this.events.status(s);
    }
    const running = s.passes.length > 0;
    if (this.running && !running) this.events.passesEnded();
    this.running = running;
  }

  protected answered(answer: Partial<FetchState>): number {
    const s = normalise(answer);
    this.keep(s);
    return s.passes.length > 0 ? fetchPollMs.running : fetchPollMs.idle;
  }

  protected failed(): number {
    this.keep(noFetchState);
    return fetchPollMs.failed;
  }
}

// What the dialog shows: the last overview (null before the first), the last failure's message,
// and whether the API has no overview at all.
export interface OverviewState {
  overview: DownloadsOverview | null;
  error: string | null;
  none: boolean;
}

export const askingOverview: OverviewState = { overview: null, error: null, none: false };

// While anything moves the overview is asked every 2 s, else every 5 s.
export function overviewBusy(o: DownloadsOverview): boolean {
  return o.models.some((m) => m.status?.pass || m.onDemand) || Boolean(o.land?.status?.pass);
}

export class OverviewPoller extends Poller<DownloadsOverview> {
  private last: DownloadsOverview | null = null;

  constructor(
    private readonly show: (s: OverviewState) => void,
    get: Get<DownloadsOverview> = (p, s) => getJson(p, s),
  ) {
    super("/api/downloads", get);
  }

  protected answered(overview: DownloadsOverview): number {
    this.last = overview;
    this.show({ overview, error: null, none: false });
    return overviewBusy(overview) ? fetchPollMs.running : fetchPollMs.idle;
  }

  // A 404 is an API without the overview: nothing more to ask.
  protected failed(error: unknown): number | null {
    if (error instanceof ApiError && error.status === 404) {
      this.show({ overview: null, error: null, none: true });
      return null;
    }
    this.show({ overview: this.last, error: errorText(error), none: false });
    return fetchPollMs.failed;
  }
}
