// The body of a route request: keys in their order, each left out when its condition says so.
import type { LonLat, Night, View, Waypoint } from "../hash/view";
import { parseSteps } from "../hash/steps";
import type { BoatChoice } from "../storage/keys";
import type { Zone } from "../units/formats";
import { nightWindows } from "./night";

export const sectors = { s: 1500, m: 3000, l: 6000, xl: 12_000 } as const;

export interface SearchSettings {
  steps: string;
  substep: number;
  wstep: number;
  box: number;
  res: keyof typeof sectors;
}

// The search settings that differ from their defaults.
export function settingsObject(s: SearchSettings): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  if (s.steps !== "progressive") {
    const tiers = parseSteps(s.steps);
    if (tiers) out.steps = tiers;
  }
  if (s.substep !== 60) out.substep = s.substep;
  if (s.wstep !== 3) out.windStep = s.wstep;
  if (s.box !== 20) out.boxMargin = s.box;
  if (s.res !== "l") out.maxSectors = sectors[s.res];
  return out;
}

export interface RouteInputs extends SearchSettings {
  boat: BoatChoice;
  from: LonLat;
  dest: LonLat;
  days: number;
  night: Night | null;
  nightn: number | "any";
  staminaOff: boolean;
  via: Waypoint[];
  passed: ReadonlySet<number>;
  destAfter: number | null;
  race: string | null;
  departure: number | null;
  model: string;
  zone: Zone;
  now: number;
}

const latLon = (p: LonLat): { lat: number; lon: number } => ({ lat: p[1], lon: p[0] });

export function routeBody(r: RouteInputs, live: string): Record<string, unknown> {
  const body: Record<string, unknown> = { boat: r.boat.boat, options: r.boat.opt, sail: r.boat.sail };
  if (r.boat.tack !== "auto") body.tack = r.boat.tack;
  body.stamina = r.boat.stamina;
  body.from = latLon(r.from);
  body.to = latLon(r.dest);
  body.days = r.days;
  const settings = settingsObject(r);
  if (Object.keys(settings).length > 0) body.settings = settings;
  if (r.night) {
    const windows = nightWindows(r.night, r.departure ?? r.now, r.days, r.zone).map((w) => ({
      from: new Date(w.from).toISOString(),
      to: new Date(w.to).toISOString(),
    }));
    body.night = r.nightn === "any" ? { windows } : { windows, orders: r.nightn };
  }
  if (r.staminaOff) body.noStamina = true;
  if (r.via.length > 0) {
    body.via = r.via.map((w) => {
      if (w.gate === null) return { lat: w.lat, lon: w.lon };
      return r.passed.has(w.gate) ? { lat: w.lat, lon: w.lon, gate: w.gate, passed: true } : { lat: w.lat, lon: w.lon, gate: w.gate };
    });
  }
  if (r.destAfter !== null) body.destAfter = r.destAfter;
  if (r.race) body.race = r.race;
  if (r.departure !== null) body.time = new Date(r.departure).toISOString();
  if (r.model !== "gfs") body.model = r.model;
  body.live = live;
  return body;
}

export type { View };
