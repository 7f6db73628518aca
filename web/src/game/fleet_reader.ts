// GET /api/game/fleet through its worker, one read at a time.
import type { FleetReply } from "./fleet.worker";
import { emptyPack, type FleetPack } from "./fleet_pack";

// The fleet read and packed by its worker, so that the page's thread never holds the answer's text
// nor parses it; an answer the same as the last comes back as `null`.
export class FleetReader {
  private worker: Worker | null = null;
  private readonly waiting: ((pack: FleetPack | null) => void)[] = [];

  read(): Promise<FleetPack | null> {
    if (!this.worker) {
      this.worker = new Worker(new URL("./fleet.worker.ts", import.meta.url), { type: "module", name: "fleet" });
      this.worker.onmessage = (e: MessageEvent<FleetReply>) => this.waiting.shift()?.(e.data.same ? null : e.data.pack);
      // A worker that failed is made again at the next read.
      this.worker.onerror = (e) => {
        console.warn("mrv: the fleet worker", e.message);
        this.worker?.terminate();
        this.worker = null;
        for (const done of this.waiting.splice(0)) done(emptyPack);
      };
    }
    return new Promise((done) => {
      this.waiting.push(done);
      this.worker?.postMessage("read");
    });
  }

  stop(): void {
    this.worker?.terminate();
    this.worker = null;
    for (const done of this.waiting.splice(0)) done(null);
  }
}
