// The boats list and the boat's options: letters kept in one order, the sails the options allow.
import { optionLetters, type BoatChoice } from "../storage/keys";

export interface BoatOption {
  name: string;
  code: string;
}
export interface BoatSail {
  id: number;
  key: string;
  label?: string;
  requires: string | null;
}
export interface BoatEntry {
  id: string;
  name: string;
  class?: string;
  status: string;
  legacy: boolean;
  captured?: string | null;
  staminaCoefficientKnown?: boolean;
  legacyTimers?: { pro: number; std: number } | null;
  penaltyRatio?: { pro: number; std: number } | null;
  foil?: { ratio: number; twaMin: number; twaMax: number; twsMin: number; twsMax: number } | null;
  autoSailChangeTolerance?: number;
}
export interface BoatsList {
  gameRules?: string;
  options: BoatOption[];
  sails: BoatSail[];
  boats: BoatEntry[];
}

// Option letters in the order "lhrfpwmjca"; null when a letter is not an option's.
export function normalOptions(text: string): string | null {
  if (![...text].every((c) => optionLetters.includes(c))) return null;
  return [...optionLetters].filter((c) => text.includes(c)).join("");
}

export function letterOf(list: BoatsList | null, name: string): string | null {
  return list?.options.find((o) => o.name === name)?.code ?? null;
}

export function allowedSails(list: BoatsList | null, opt: string): BoatSail[] {
  if (!list) return [];
  return list.sails.filter((s) => {
    if (s.requires === null) return true;
    const letter = letterOf(list, s.requires);
    return letter !== null && opt.includes(letter);
  });
}

// One option on or off; a chosen sail that the options no longer allow goes back to auto.
export function toggleOption(list: BoatsList | null, boat: BoatChoice, letter: string): BoatChoice {
  const opt = normalOptions(boat.opt.includes(letter) ? boat.opt.replace(letter, "") : boat.opt + letter) ?? boat.opt;
  const sail = boat.sail === "auto" || allowedSails(list, opt).some((s) => s.key === boat.sail) ? boat.sail : "auto";
  return { ...boat, opt, sail };
}

// The boat shown: with a picked race whose boats leave the chosen one out, the first of the race's
// boats in the rules; else the chosen one when the rules have it, else imoca, the first current,
// the first.
export function chosenBoat(list: BoatsList | null, id: string, raceBoats: readonly string[] | null = null): string {
  if (!list || list.boats.length === 0) return id;
  const inRules = (b: string): boolean => list.boats.some((e) => e.id === b);
  if (raceBoats && raceBoats.length > 0 && !raceBoats.includes(id)) {
    const first = raceBoats.find(inRules);
    if (first !== undefined) return first;
  }
  if (inRules(id)) return id;
  if (inRules("imoca")) return "imoca";
  return (list.boats.find((b) => b.status === "current") ?? list.boats[0]).id;
}
