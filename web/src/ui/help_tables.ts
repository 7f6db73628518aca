// The help's sections and its two tables (the keys and the pointer), each row shown in the modes it
// names; the texts are the dictionary's help keys.
import type { Platform } from "../shell/types";

export type HelpSection =
  | "toolbar"
  | "pointer"
  | "keys"
  | "panels"
  | "game"
  | "alarm"
  | "weather"
  | "map"
  | "router"
  | "routes"
  | "side"
  | "slow"
  | "support"
  | "lab";

type Shown = "both" | "vr" | "weather";

// In order; the prose of each is its numbered help keys.
export interface SectionDef {
  id: HelpSection;
  shown: Shown;
  prose: number;
}
export const helpSections: SectionDef[] = [
  { id: "toolbar", shown: "both", prose: 3 },
  { id: "pointer", shown: "both", prose: 0 },
  { id: "keys", shown: "both", prose: 0 },
  { id: "panels", shown: "both", prose: 3 },
  { id: "game", shown: "vr", prose: 3 },
  { id: "alarm", shown: "vr", prose: 2 },
  { id: "weather", shown: "both", prose: 2 },
  { id: "map", shown: "both", prose: 1 },
  { id: "router", shown: "vr", prose: 2 },
  { id: "routes", shown: "vr", prose: 2 },
  { id: "side", shown: "both", prose: 1 },
  { id: "slow", shown: "both", prose: 2 },
  { id: "support", shown: "both", prose: 1 },
];
// Last, and only while the lab lists plugins.
const labSection: SectionDef = { id: "lab", shown: "both", prose: 1 };

export function sectionsOf(weatherMode: boolean, withLab: boolean): SectionDef[] {
  return [...shownIn(helpSections, weatherMode), ...(withLab ? [labSection] : [])];
}

// A key cap: a name the dictionary gives (Shift, Esc, space, Ctrl) or the key's own sign.
export type Cap = { named: "shift" | "esc" | "space" | "ctrl" } | { sign: string };
export interface KeyRow {
  caps: Cap[][];
  text: string;
  shown: Shown;
}

const sign = (s: string): Cap => ({ sign: s });
const one = (...signs: string[]): Cap[][] => [signs.map(sign)];
const shifted = (letter: string): Cap[][] => [[{ named: "shift" }, sign(letter)]];

// ⌘ on macOS, Ctrl elsewhere.
function findCaps(mac: boolean): Cap[][] {
  return [[mac ? sign("⌘") : { named: "ctrl" }, sign("F")]];
}

export function keyRows(mac: boolean): KeyRow[] {
  return [
    { caps: [[{ named: "space" }]], text: "help.keys.space", shown: "both" },
    { caps: one("n"), text: "help.keys.n", shown: "both" },
    { caps: one("x"), text: "help.keys.x", shown: "both" },
    { caps: [[sign("←")], [sign("→")]], text: "help.keys.leftRight", shown: "both" },
    { caps: [[sign("↓")], [sign("↑")]], text: "help.keys.downUp", shown: "both" },
    { caps: [[sign("+")], [sign("−")]], text: "help.keys.zoom", shown: "both" },
    { caps: one("m"), text: "help.keys.m", shown: "both" },
    { caps: ["1", "2", "3", "4"].map((k) => [sign(k)]), text: "help.keys.tabs", shown: "both" },
    { caps: one("t"), text: "help.keys.t", shown: "both" },
    { caps: one("j"), text: "help.keys.j", shown: "vr" },
    { caps: one("k"), text: "help.keys.k", shown: "vr" },
    { caps: one("g"), text: "help.keys.g", shown: "both" },
    { caps: one("o"), text: "help.keys.o", shown: "both" },
    { caps: shifted("W"), text: "help.keys.shiftW", shown: "both" },
    { caps: shifted("T"), text: "help.keys.shiftT", shown: "both" },
    { caps: shifted("C"), text: "help.keys.shiftC", shown: "both" },
    { caps: shifted("R"), text: "help.keys.shiftR", shown: "both" },
    { caps: shifted("P"), text: "help.keys.shiftP", shown: "both" },
    { caps: one("i"), text: "help.keys.i", shown: "both" },
    { caps: one("p"), text: "help.keys.p", shown: "both" },
    { caps: one("b"), text: "help.keys.b", shown: "both" },
    { caps: one("a"), text: "help.keys.a", shown: "both" },
    { caps: one("e"), text: "help.keys.e", shown: "vr" },
    { caps: one("f"), text: "help.keys.f", shown: "vr" },
    { caps: one("h"), text: "help.keys.h", shown: "vr" },
    { caps: findCaps(mac), text: "help.keys.find", shown: "vr" },
    { caps: one("r"), text: "help.keys.r", shown: "vr" },
    { caps: one("s"), text: "help.keys.s", shown: "vr" },
    { caps: one("l"), text: "help.keys.l", shown: "vr" },
    { caps: one("c"), text: "help.keys.c", shown: "vr" },
    { caps: one("v"), text: "help.keys.v", shown: "both" },
    { caps: one("d"), text: "help.keys.d", shown: "both" },
    { caps: one("?"), text: "help.keys.help", shown: "both" },
    { caps: [[{ named: "esc" }]], text: "help.keys.escVr", shown: "vr" },
    { caps: [[{ named: "esc" }]], text: "help.keys.escWeather", shown: "weather" },
  ];
}

export interface PointerRow {
  gesture: string;
  does: string;
  shown: Shown;
}

export const pointerRows: PointerRow[] = [
  { gesture: "help.pointer.point", does: "help.pointer.pointDoes", shown: "both" },
  { gesture: "help.pointer.click", does: "help.pointer.clickDoes", shown: "both" },
  { gesture: "help.pointer.buoy", does: "help.pointer.buoyDoes", shown: "both" },
  { gesture: "help.pointer.drag", does: "help.pointer.dragDoesVr", shown: "vr" },
  { gesture: "help.pointer.drag", does: "help.pointer.dragDoesWeather", shown: "weather" },
  { gesture: "help.pointer.route", does: "help.pointer.routeDoes", shown: "vr" },
  { gesture: "help.pointer.routeDrag", does: "help.pointer.routeDragDoes", shown: "vr" },
  { gesture: "help.pointer.right", does: "help.pointer.rightDoes", shown: "vr" },
  { gesture: "help.pointer.rightPin", does: "help.pointer.rightPinDoes", shown: "vr" },
  { gesture: "help.pointer.boat", does: "help.pointer.boatDoes", shown: "vr" },
  { gesture: "help.pointer.green", does: "help.pointer.greenDoes", shown: "vr" },
  { gesture: "help.pointer.fleet", does: "help.pointer.fleetDoes", shown: "vr" },
  { gesture: "help.pointer.fleetRight", does: "help.pointer.fleetRightDoes", shown: "vr" },
  { gesture: "help.pointer.other", does: "help.pointer.otherDoes", shown: "vr" },
  { gesture: "help.pointer.otherLine", does: "help.pointer.otherLineDoes", shown: "vr" },
  { gesture: "help.pointer.gate", does: "help.pointer.gateDoes", shown: "vr" },
  { gesture: "help.pointer.time", does: "help.pointer.timeDoes", shown: "both" },
];

// While no mode is chosen the page runs as in VR.
export function shownIn<T extends { shown: Shown }>(rows: readonly T[], weatherMode: boolean): T[] {
  return rows.filter((r) => r.shown === "both" || r.shown === (weatherMode ? "weather" : "vr"));
}

// macOS by the app's platform; in a plain browser, by the browser's own.
export function onMac(platform: Platform | undefined): boolean {
  if (platform !== undefined) return platform === "macos";
  return /Mac|iPhone|iPad/.test(navigator.platform || navigator.userAgent);
}

// The section being read: the last whose top is within 24 px of the view's top, or the last one
// when the view is scrolled to its end.
export function sectionRead(tops: readonly number[], atEnd: boolean): number {
  if (tops.length === 0) return -1;
  if (atEnd) return tops.length - 1;
  let read = 0;
  tops.forEach((top, i) => {
    if (top <= 24) read = i;
  });
  return read;
}
