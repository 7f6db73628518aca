// What the readout asks of the API and how it reads the failures: the wind query, the outside
// note of a regional model, and the one scheduled read that aborts the one before.
import { cycleKey } from "../units/formats";
import type { ModelInfo } from "../weather/runs";

export interface WindAnswer {
  speedKt: number | null;
  speedMs: number | null;
  direction: number | null;
  u: number | null;
  v: number | null;
  mslHpa: number | null;
  cloudPct: number | null;
  rainMmH: number | null;
  snow: number | null;
  tempC: number | null;
  time: string;
  cycle: string;
  leadHours: number;
  run?: { wind?: string; cycle?: string; segments?: { cycle: string }[] };
  blend?: { from: string; to: string; share: number } | null;
}

export interface WindQuery {
  lat: number;
  lon: number;
  time: number;
  model: string;
  cycle: number | null;
  // VR: the game's wind and its step in hours.
  game?: { step: number } | null;
}

export function windPath(q: WindQuery): string {
  const parts = [`lat=${q.lat.toFixed(5)}`, `lon=${q.lon.toFixed(5)}`, `time=${new Date(q.time).toISOString()}`];
  if (q.model !== "gfs") parts.push(`model=${encodeURIComponent(q.model)}`);
  if (q.cycle !== null) parts.push(`cycle=${cycleKey(q.cycle)}`);
  if (q.game) {
    parts.push("wind=game");
    if (q.game.step !== 3) parts.push(`step=${q.game.step}`);
  }
  return `/api/wind?${parts.join("&")}`;
}

// A regional model's label "ICON-EU 0.0625° (Europe)" gives the name "ICON-EU" and the region
// "Europe"; a label without a region gives no region.
export function nameAndRegion(m: ModelInfo): { name: string; region: string | null } {
  const bare = m.label.replace(/\s[\d.]+°/, "").trim();
  const region = /\(([^)]+)\)\s*$/.exec(bare);
  return { name: region ? bare.slice(0, region.index).trim() : bare, region: region ? region[1] : null };
}

// The note that takes the place of a failure off a regional model's grid, else null.
export function outsideNote(
  message: string,
  model: ModelInfo | undefined,
  say: (key: string, v: Record<string, string>) => string,
): string | null {
  if (!message.startsWith("outside ") || !model?.coverage) return null;
  const { name, region } = nameAndRegion(model);
  return region ? say("readout.outside", { name, region }) : say("readout.outsideGrid", { name });
}

// One read at a time: a change schedules one (none more while one waits); when it runs it aborts
// the read before it, so a late answer for an old point never lands.
export class ReadScheduler {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private current: AbortController | null = null;

  constructor(private readonly run: (signal: AbortSignal) => void) {}

  schedule(playing: boolean): void {
    if (this.timer !== null) return;
    this.timer = setTimeout(
      () => {
        this.timer = null;
        this.current?.abort();
        this.current = new AbortController();
        this.run(this.current.signal);
      },
      playing ? 400 : 30,
    );
  }

  dispose(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.current?.abort();
  }
}
