// What following the game does to the router: each new calculation sets the start, the departure,
// the sail, the tack, the options and the stamina; stopping puts back what the game had set.
import type { LonLat, View } from "../hash/view";
import { optionLetters, sailKeys } from "../storage/keys";
import type { GameBoat } from "./link";

const letterOf: Record<string, string> = {
  light: "l",
  heavy: "h",
  reach: "r",
  foil: "f",
  hull: "p",
  winch: "w",
  magicFurler: "m",
  vrtexJacket: "j",
  comfortLoungePug: "c",
  autosail: "a",
};

export const sailKeyOf = (sail: number | undefined): string | null =>
  sail !== undefined && Number.isInteger(sail) && sail >= 1 && sail <= 7 ? sailKeys[sail - 1] : null;

export const onAutosail = (b: GameBoat): boolean => b.autosail === true || (b.options ?? []).includes("autosail");

// The game's options as the page's letters in their own order; the page's own autosail flag adds
// autosail when the game has it off.
export function gameLetters(b: GameBoat, ownAutosail: boolean): string {
  const got = new Set((b.options ?? []).map((o) => letterOf[o]).filter(Boolean));
  if (onAutosail(b) || ownAutosail) got.add("a");
  return [...optionLetters].filter((c) => got.has(c)).join("");
}

export const unknownOptions = (b: GameBoat): string[] => (b.options ?? []).filter((o) => !(o in letterOf));

// The router set from one calculation of the game.
export function followSet(v: View, b: GameBoat, now: number, ownAutosail: boolean): View {
  const sail = sailKeyOf(b.sail);
  const tack = b.twa === undefined || b.twa === 0 ? v.boat.tack : b.twa < 0 ? "port" : "starboard";
  const stamina = b.stamina === undefined ? v.boat.stamina : Math.round(Math.min(100, Math.max(0, b.stamina)));
  return {
    ...v,
    from: [b.lon, b.lat],
    fromIsGame: true,
    dep: now,
    depIsGame: true,
    // A boat that sends no options leaves the player's: routing it with none would be far too slow.
    boat: { ...v.boat, sail: sail ?? v.boat.sail, tack, opt: Array.isArray(b.options) ? gameLetters(b, ownAutosail) : v.boat.opt, stamina },
  };
}

// Stopping: the sail and tack go back to auto when the game set them, the start and departure go
// when they are still the game's.
export function followStop(v: View, set: { sail: boolean; tack: boolean }): View {
  return {
    ...v,
    from: v.fromIsGame ? null : v.from,
    fromIsGame: false,
    dep: v.depIsGame ? null : v.dep,
    depIsGame: false,
    boat: { ...v.boat, sail: set.sail ? "auto" : v.boat.sail, tack: set.tack ? "auto" : v.boat.tack },
  };
}

const earthNm = 3440.065;
const rad = Math.PI / 180;

// The start carried forward to now along the boat's heading at its speed, when the calculation is
// fresh enough (more than 0 and at most half an hour old); else where the game put it.
export function carriedStart(b: GameBoat, now: number): LonLat {
  const at: LonLat = [b.lon, b.lat];
  const age = (now - Date.parse(b.calcTime)) / 3_600_000;
  if (b.heading === undefined || b.speed === undefined || !(age > 0) || age > 0.5) return at;
  const d = (b.speed * age) / earthNm;
  const h = b.heading * rad;
  const f1 = b.lat * rad;
  const f2 = Math.asin(Math.sin(f1) * Math.cos(d) + Math.cos(f1) * Math.sin(d) * Math.cos(h));
  const l2 = b.lon * rad + Math.atan2(Math.sin(h) * Math.sin(d) * Math.cos(f1), Math.cos(d) - Math.sin(f1) * Math.sin(f2));
  return [l2 / rad, f2 / rad];
}
