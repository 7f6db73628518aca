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
  calcTime: string;
  receivedAt?: string;
}

export interface GameLink {
  boat: GameBoat | null;
  off: OffReason | null;
  since: string | null;
}

export const noGame: GameLink = { boat: null, off: "none", since: null };
const apiReasons: readonly string[] = ["none", "closed", "left", "silent", "quiet"];

// The answer of GET /api/game/boat; anything unreadable is no game link rather than an error.
export function linkOf(status: number, body: unknown): GameLink {
  if (status < 200 || status > 299 || typeof body !== "object" || body === null) return noGame;
  const b = body as Record<string, unknown>;
  if (b.on === true) {
    if (typeof b.lat !== "number" || typeof b.lon !== "number" || typeof b.calcTime !== "string") return noGame;
    const { extension: _extension, on: _on, ...boat } = b;
    return { boat: boat as unknown as GameBoat, off: null, since: null };
  }
  const why = typeof b.why === "string" && apiReasons.includes(b.why) ? (b.why as OffReason) : "none";
  return { boat: null, off: why, since: typeof b.since === "string" ? b.since : null };
}

// A boat sailing another race than the picked one is no boat to follow.
export function inRace(link: GameLink, race: string | null): GameLink {
  if (!link.boat || (link.boat.race ?? null) === race) return link;
  return { boat: null, off: "elsewhere", since: null };
}

// What makes a new calculation: a change of any of these.
export function calcKey(b: GameBoat | null): string {
  if (!b) return "";
  return JSON.stringify([b.calcTime, b.lat, b.lon, b.sail, b.autosail, b.twa, b.stamina, b.options]);
}
