// The other boats of the player's race as the game shows them: their colour class, their order on
// the map, their hover text, their tracks' features and a route from one of them.
import { plural, translate } from "../i18n/messages";
import type { LonLat } from "../hash/view";
import type { BoatChoice } from "../storage/keys";
import { carriedStart, sailKeyOf } from "./follow";
import type { TrackPoint } from "./use_game";

export interface FleetBoat {
  userId: string;
  name?: string;
  lat: number;
  lon: number;
  heading?: number;
  speed?: number;
  twa?: number;
  tws?: number;
  sail?: number;
  kind?: string;
  state?: string;
  rank?: number;
  team?: boolean;
  followed?: boolean;
  calcTime?: string;
  track?: TrackPoint[];
}

export type FleetClass = "pilot" | "real" | "top" | "mine" | "sponsor" | "certified" | "other";

export const classColour: Record<FleetClass, string> = {
  pilot: "#ffffff",
  real: "#ff4d4d",
  top: "#fab219",
  mine: "#4cc9f0",
  sponsor: "#b388ff",
  certified: "#2ec4a0",
  other: "#c8c8cc",
};

export function classOf(b: FleetBoat): FleetClass {
  if (b.kind === "pilotBoat") return "pilot";
  if (b.kind === "real") return "real";
  if (b.kind === "top") return "top";
  if (b.team || b.followed) return "mine";
  if (b.kind === "sponsor") return "sponsor";
  if (b.kind === "certified") return "certified";
  return "other";
}

export const arrived = (b: FleetBoat): boolean => b.state === "arrived";

// Drawn from bottom to top: arrived boats, plain boats, the classed ones, real boats, the one found.
export function layerOf(b: FleetBoat, found: string | null): number {
  if (b.userId === found) return 4;
  if (arrived(b)) return 0;
  const c = classOf(b);
  if (c === "real") return 3;
  return c === "other" ? 1 : 2;
}

// The answer of GET /api/game/fleet; anything unreadable is no boat.
export function fleetOf(status: number, body: unknown): FleetBoat[] {
  if (status < 200 || status > 299 || typeof body !== "object" || body === null) return [];
  const boats = (body as { on?: unknown; boats?: unknown }).boats;
  if ((body as { on?: unknown }).on !== true || !Array.isArray(boats)) return [];
  return boats.filter(
    (b): b is FleetBoat =>
      typeof b === "object" && b !== null && typeof b.userId === "string" && Number.isFinite(b.lat) && Number.isFinite(b.lon),
  );
}

export const hasTrack = (b: FleetBoat): boolean => (b.track?.length ?? 0) >= 2;

export function hoverText(b: FleetBoat): string {
  const name = b.name || translate(b.kind === "pilotBoat" ? "fleet.pilot" : "fleet.aBoat");
  const parts = [name];
  if (b.rank !== undefined) parts.push(translate("fleet.rank", { rank: b.rank }));
  if (arrived(b)) parts.push(translate("fleet.arrived"));
  else if (b.speed !== undefined) parts.push(translate("fleet.speed", { speed: b.speed.toFixed(1) }));
  return parts.join(" · ") + (hasTrack(b) ? translate("fleet.trackTip") : "");
}

// One line per shown track, longitudes unwrapped, with the boat's place appended when newer.
export function fleetTrackFeatures(boats: readonly FleetBoat[], shown: ReadonlySet<string>): GeoJSON.FeatureCollection {
  const features: GeoJSON.Feature[] = [];
  if (shown.size === 0) return { type: "FeatureCollection", features };
  for (const b of boats) {
    if (!shown.has(b.userId) || !hasTrack(b) || !b.track) continue;
    const points = b.track.map((p) => [p.lon, p.lat]);
    const last = b.track[b.track.length - 1];
    if (b.calcTime && Date.parse(b.calcTime) > last.ts) points.push([b.lon, b.lat]);
    let previous: number | null = null;
    const line = points.map(([lon, lat]) => {
      let x = lon;
      if (previous !== null) x += Math.round((previous - x) / 360) * 360;
      previous = x;
      return [x, lat];
    });
    features.push({
      type: "Feature",
      properties: { colour: classColour[classOf(b)] },
      geometry: { type: "LineString", coordinates: line },
    });
  }
  return { type: "FeatureCollection", features };
}

export function fleetTitle(following: boolean, on: boolean, count: number): string {
  if (!following) return translate(on ? "fleet.titleOn" : "fleet.titleOff");
  if (!on) return translate("fleet.titleHidden");
  return count === 0 ? translate("fleet.titleNone") : plural("fleet.title", count);
}

// What a route from a fleet boat takes from it: where it is now, its sail and its tack.
export interface FleetStart {
  from: LonLat;
  sail: string;
  tack: BoatChoice["tack"];
  fleetBoat: { userId: string; name: string };
}

export function fleetStart(b: FleetBoat, now: number): FleetStart {
  const from =
    b.calcTime !== undefined
      ? carriedStart({ lat: b.lat, lon: b.lon, heading: b.heading, speed: b.speed, calcTime: b.calcTime }, now)
      : ([b.lon, b.lat] as LonLat);
  const tack: BoatChoice["tack"] = b.twa === undefined || b.twa === 0 ? "auto" : b.twa < 0 ? "port" : "starboard";
  return {
    from,
    sail: sailKeyOf(b.sail) ?? "auto",
    tack,
    fleetBoat: { userId: b.userId, name: b.name || translate("fleet.aBoat") },
  };
}
