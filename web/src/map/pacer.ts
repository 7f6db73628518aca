// The frame pacer: the particles' repaint requests go through it so that the map can be capped at 30
// or 60 frames a second. Under a cap the requests of a frame merge into one animation frame, which
// redraws only once the due time (less 3 ms of slack) has come.

export const slackMs = 3;

export interface PacerClock {
  now(): number;
  frame(callback: () => void): number;
  cancel(handle: number): void;
}

const browserClock: PacerClock = {
  now: () => performance.now(),
  frame: (cb) => requestAnimationFrame(cb),
  cancel: (h) => cancelAnimationFrame(h),
};

export class FramePacer {
  private cap: number | null = null;
  private due: number | null = null;
  private pending: number | null = null;
  private own = false;

  constructor(
    private readonly repaint: () => void,
    private readonly clock: PacerClock = browserClock,
  ) {}

  get fps(): number | null {
    return this.cap;
  }

  setCap(cap: number | null): void {
    if (cap === this.cap) return;
    this.cap = cap;
    this.due = null;
    const had = this.pending !== null;
    if (had) this.clock.cancel(this.pending as number);
    this.pending = null;
    if (had) this.request();
  }

  request(): void {
    if (this.cap === null) {
      this.redraw();
      return;
    }
    if (this.pending === null) this.pending = this.clock.frame(() => this.tick());
  }

  private tick(): void {
    this.pending = null;
    const cap = this.cap;
    if (cap === null) {
      this.redraw();
      return;
    }
    const now = this.clock.now();
    if (this.due !== null && now < this.due - slackMs) {
      this.pending = this.clock.frame(() => this.tick());
      return;
    }
    const interval = 1000 / cap;
    this.due = Math.max((this.due ?? now) + interval, now + interval / 2);
    this.redraw();
  }

  private redraw(): void {
    this.own = true;
    this.repaint();
  }

  // The map drew a frame: one it made by itself moves the due time a whole interval on.
  drawn(): void {
    if (this.own) {
      this.own = false;
      return;
    }
    if (this.cap !== null) this.due = this.clock.now() + 1000 / this.cap;
  }

  dispose(): void {
    if (this.pending !== null) this.clock.cancel(this.pending);
    this.pending = null;
  }
}
