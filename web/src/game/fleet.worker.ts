// The fleet's worker: asks GET /api/game/fleet, reads and packs its answer off the page's thread,
// and hands the pack over without a copy; an answer the same as the last (the fleet unchanged since
// the player's previous calculation) is not read again.
import { fleetOf } from "./fleet";
import { packBuffers, packFleet, type FleetPack } from "./fleet_pack";

export type FleetReply = { same: true } | { same: false; pack: FleetPack };

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<unknown>) => void) | null;
  postMessage(m: FleetReply, transfer: Transferable[]): void;
};

let last: string | null = null;

async function read(): Promise<FleetReply> {
  try {
    const r = await fetch("/api/game/fleet");
    const text = await r.text();
    if (r.ok && text === last) return { same: true };
    last = r.ok ? text : null;
    let body: unknown = null;
    try {
      body = JSON.parse(text);
    } catch {
      // Not JSON: no boats.
    }
    return { same: false, pack: packFleet(fleetOf(r.status, body)) };
  } catch {
    last = null;
    return { same: false, pack: packFleet([]) };
  }
}

// One request at a time, answered in turn.
let queue = Promise.resolve();
scope.onmessage = () => {
  queue = queue.then(async () => {
    const reply = await read();
    scope.postMessage(reply, reply.same ? [] : packBuffers(reply.pack));
  });
};
