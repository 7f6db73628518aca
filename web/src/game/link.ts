// The game link as the extension reports it through the API: the player's boat, or why there is none.
export type OffReason = "none" | "closed" | "left" | "silent" | "quiet" | "elsewhere";

export interface GameBoat {
  userId?: string;
  name?: string;
  race?: string;
  lat: number;
  lon: number;
  heading?: number;
  speed?: number;
  tws?: number;
  twa?: number;
  sail?: number;
  autosail?: boolean;
  options?: string[];
  stamina?: number;
  gateGroupCounters?: number[];
  calcTime: string;
  receivedAt?: string;
  sailCheck?: SailCheck | null;
}

// The API's check of the game's sail against the best one.
export interface SailCheck {
  wrong: boolean;
  sail: number;
  best: number;
  lossPct: number;
  tolerancePct?: number;
  gameFlag?: boolean;
  twa: number;
  tws: number;
  since: string;
}

// What the API last heard of the browser extension.
export interface Extension {
  seen: boolean;
  heardAt: string | null;
  state: { version?: string; gameOpen?: boolean; why?: string; account?: boolean; player?: string; boat?: boolean } | null;
  upSeconds?: number;
}

export interface GameLink {
  boat: GameBoat | null;
  off: OffReason | null;
  since: string | null;
  extension: Extension | null;
}

export const noGame: GameLink = { boat: null, off: "none", since: null, extension: null };
const apiReasons: readonly string[] = ["none", "closed", "left", "silent", "quiet"];

// The answer of GET /api/game/boat; anything unreadable is no game link rather than an error.
export function linkOf(status: number, body: unknown): GameLink {
  if (status < 200 || status > 299 || typeof body !== "object" || body === null) return noGame;
  const b = body as Record<string, unknown>;
  const extension = typeof b.extension === "object" && b.extension !== null ? (b.extension as Extension) : null;
  if (b.on === true) {
    if (typeof b.lat !== "number" || typeof b.lon !== "number" || typeof b.calcTime !== "string") return noGame;
    const { extension: _extension, on: _on, ...boat } = b;
    return { boat: boat as unknown as GameBoat, off: null, since: null, extension };
  }
  const why = typeof b.why === "string" && apiReasons.includes(b.why) ? (b.why as OffReason) : "none";
  return { boat: null, off: why, since: typeof b.since === "string" ? b.since : null, extension };
}

// A boat sailing another race than the picked one is no boat to follow.
export function inRace(link: GameLink, race: string | null): GameLink {
  if (!link.boat || (link.boat.race ?? null) === race) return link;
  return { boat: null, off: "elsewhere", since: null, extension: link.extension };
}

// What makes a new calculation: a change of any of these.
export function calcKey(b: GameBoat | null): string {
  if (!b) return "";
  return JSON.stringify([b.calcTime, b.lat, b.lon, b.sail, b.autosail, b.twa, b.stamina, b.options]);
}

// The player's name: the game boat's, else the one the extension read from the game's page.
export const playerName = (link: GameLink): string | null => link.boat?.name || link.extension?.state?.player || null;
