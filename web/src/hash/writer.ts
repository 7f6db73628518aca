// Writes the hash as the view changes: at most once a second, replacing the current history entry
// and keeping the same text in mrv.hash; a pending text is written at once when the page is hidden.
import { keys, read, write } from "../storage/keys";
import { hashOf } from "./view";

export const hashWriteGap = 1000;

export class HashWriter {
  private lastWrite = -Infinity;
  private pending: string | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private readonly onHide = (): void => this.flush();

  constructor(private readonly now: () => number = () => Date.now()) {
    window.addEventListener("pagehide", this.onHide);
  }

  dispose(): void {
    window.removeEventListener("pagehide", this.onHide);
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  offer(text: string): void {
    if (text === window.location.hash) {
      this.pending = null;
      return;
    }
    this.pending = text;
    const wait = this.lastWrite + hashWriteGap - this.now();
    if (wait <= 0) {
      this.flush();
      return;
    }
    if (this.timer === null) this.timer = setTimeout(() => this.flush(), wait);
  }

  flush(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    const text = this.pending;
    this.pending = null;
    if (text === null) return;
    this.lastWrite = this.now();
    try {
      window.history.replaceState(window.history.state, "", text);
    } catch {
      // A refused history write is ignored.
    }
    write(keys.hash, text);
  }
}

// Before the first render: an address without a hash reopens on the last view written, at the
// present time.
export function restoreHash(): void {
  if (window.location.hash.length > 1) return;
  const stored = read(keys.hash);
  if (stored === null) return;
  const q = new URLSearchParams(stored.slice(1));
  if (q.has("t")) q.set("t", "now");
  try {
    window.history.replaceState(window.history.state, "", hashOf(q));
  } catch {
    // Left as it is.
  }
}
