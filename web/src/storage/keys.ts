// Every local storage key of the page, with its parser and default. A feature reads its keys once
// when it starts and writes them whenever its value changes.
import { isRecord, parseBool, parseChoice, parseJson, readKey, readRaw, writeBool, writeRaw, type Parser } from "./local";
import { unitsFrom, type Units } from "../units/units";

export interface KeyDef<T> {
  key: string;
  parse: Parser<T>;
  fallback: () => T;
  write: (value: T) => string | null;
}

function key<T>(name: string, parse: Parser<T>, fallback: T | (() => T), write: (v: T) => string | null = String): KeyDef<T> {
  return { key: name, parse, fallback: typeof fallback === "function" ? (fallback as () => T) : () => fallback, write };
}
const bool = (name: string, fallback: boolean | (() => boolean)) => key<boolean>(name, parseBool, fallback, writeBool);
const choice = <T extends string>(name: string, values: readonly T[], fallback: T) => key<T>(name, parseChoice(values), fallback);
function json<T>(name: string, parse: (v: unknown) => T | undefined, fallback: T | (() => T)): KeyDef<T> {
  return key<T>(
    name,
    (t) => parse(parseJson(t)),
    fallback,
    (v) => JSON.stringify(v),
  );
}
const positive: Parser<number> = (t) => {
  const n = Number(t);
  return t.trim() !== "" && Number.isFinite(n) && n > 0 ? n : undefined;
};
const wholeIn =
  (lo: number, hi: number): Parser<number> =>
  (t) => {
    const n = Number(t);
    return /^\s*\d+\s*$/.test(t) && n >= lo && n <= hi ? n : undefined;
  };
const idForm =
  (pattern: RegExp): Parser<string> =>
  (t) =>
    pattern.test(t) ? t : undefined;

export const modelIdPattern = /^[a-z0-9-]+$/;
export const boatIdPattern = /^[A-Za-z0-9_.-]+$/;
export const raceIdPattern = /^[a-z0-9_-]+$/;
export const optionLetters = "lhrfpwmjca";
export const sailKeys = ["jib", "spi", "staysail", "lightJib", "code0", "heavyGnk", "lightGnk"] as const;

export interface BoatChoice {
  boat: string;
  opt: string;
  sail: string;
  tack: "auto" | "port" | "starboard";
  stamina: number;
}
export const defaultBoat: BoatChoice = { boat: "imoca", opt: optionLetters, sail: "auto", tack: "auto", stamina: 100 };

export function boatFrom(v: unknown): BoatChoice {
  const src = isRecord(v) ? v : {};
  const out = { ...defaultBoat };
  if (typeof src.boat === "string" && boatIdPattern.test(src.boat)) out.boat = src.boat;
  if (typeof src.opt === "string" && [...src.opt].every((c) => optionLetters.includes(c))) out.opt = src.opt;
  if (src.sail === "auto" || (sailKeys as readonly unknown[]).includes(src.sail)) out.sail = src.sail as string;
  if (src.tack === "auto" || src.tack === "port" || src.tack === "starboard") out.tack = src.tack;
  if (typeof src.stamina === "number" && src.stamina >= 0 && src.stamina <= 100) out.stamina = src.stamina;
  return out;
}

export interface RouterChoice {
  steps: string | unknown[];
  substep: number;
  windStep: number;
  box: number;
  resolution: "s" | "m" | "l" | "xl";
  staminaOff: boolean;
  night: unknown;
}
export const defaultRouter: RouterChoice = {
  steps: "progressive",
  substep: 60,
  windStep: 3,
  box: 20,
  resolution: "l",
  staminaOff: false,
  night: null,
};

export function routerFrom(v: unknown): RouterChoice {
  const src = isRecord(v) ? v : {};
  const out = { ...defaultRouter };
  if (typeof src.steps === "string" || Array.isArray(src.steps)) out.steps = src.steps;
  if (src.substep === 60 || src.substep === 20) out.substep = src.substep;
  if (src.windStep === 3 || src.windStep === 1) out.windStep = src.windStep;
  if (typeof src.box === "number" && Number.isInteger(src.box) && src.box >= 1 && src.box <= 180) out.box = src.box;
  if (src.resolution === "s" || src.resolution === "m" || src.resolution === "l" || src.resolution === "xl")
    out.resolution = src.resolution;
  if (typeof src.staminaOff === "boolean") out.staminaOff = src.staminaOff;
  if (src.night === null || isRecord(src.night)) out.night = src.night ?? null;
  return out;
}

const numberLists = (v: unknown): Record<string, number[]> | undefined => {
  if (!isRecord(v)) return undefined;
  const out: Record<string, number[]> = {};
  for (const [k, list] of Object.entries(v)) {
    if (Array.isArray(list) && list.every((n) => typeof n === "number" && Number.isInteger(n))) out[k] = list as number[];
  }
  return out;
};

export const hudTabs = ["weather", "map", "router", "routes"] as const;
export const sideTabs = ["route", "day", "polar", "speeds", "weather"] as const;

function legacySideTab(): (typeof sideTabs)[number] {
  const old = readRaw("mrv.polar.tab");
  if (old === "table") return "speeds";
  if (old === "polar") return "polar";
  return "route";
}

export const keys = {
  language: choice("mrv.language", ["system", "en", "fr", "de", "es", "it"], "system"),
  units: json<Units>(
    "mrv.units",
    (v) => (isRecord(v) ? unitsFrom(v) : undefined),
    () => unitsFrom({}),
  ),
  theme: choice("mrv.theme", ["auto", "light", "dark"], "auto"),
  mapMode: choice("mrv.mapMode", ["app", "light", "dark"], "app"),
  mode: key<"weather" | "vr" | null>("mrv.mode", parseChoice(["weather", "vr"] as const), null, (v) => v),
  hash: key<string | null>(
    "mrv.hash",
    (t) => (t.startsWith("#") ? t : undefined),
    null,
    (v) => v,
  ),
  model: key("mrv.model", idForm(modelIdPattern), "gfs"),
  coast: choice("mrv.coast", ["osm", "gshhg"], "osm"),
  fps: key<30 | 60 | null>(
    "mrv.fps",
    (t) => (t === "30" ? 30 : t === "60" ? 60 : t === "max" ? null : undefined),
    null,
    (v) => (v === null ? "max" : String(v)),
  ),
  hudOpen: bool("mrv.hud.open", false),
  hudTab: choice("mrv.hud.tab", hudTabs, "weather"),
  sideOpen: bool("mrv.side.open", () => readKey("mrv.polar.open", parseBool, false)),
  sideTab: key<(typeof sideTabs)[number]>("mrv.side.tab", parseChoice(sideTabs), legacySideTab),
  sideWidth: key<number | null>("mrv.side.width", positive, null),
  sideHeight: key<number | null>("mrv.side.height", positive, null),
  readoutCollapsed: bool("mrv.readout.collapsed", true),
  readoutWind: bool("mrv.readout.wind", true),
  readoutBoat: bool("mrv.readout.boat", true),
  boat: json<BoatChoice>(
    "mrv.boat",
    (v) => (isRecord(v) ? boatFrom(v) : undefined),
    () => ({ ...defaultBoat }),
  ),
  boatSuperseded: bool("mrv.boat.superseded", false),
  polarTwa: key("mrv.polar.twa", wholeIn(0, 180), 60),
  polarSails: key<"0" | "all" | "1">(
    "mrv.polar.sails",
    (t) => (t === "0" || t === "all" ? t : "1"),
    "1",
    (v) => v,
  ),
  polarHeat: key<"sail" | "speed" | "table">(
    "mrv.polar.heat",
    (t) => (t === "numbers" ? "table" : parseChoice(["sail", "speed", "table"] as const)(t)),
    "sail",
  ),
  race: key<string | null>(
    "mrv.race",
    (t) => (t === "" ? null : raceIdPattern.test(t) ? t : undefined),
    null,
    (v) => v ?? "",
  ),
  raceNone: key<boolean>(
    "mrv.race.none",
    (t) => t === "1",
    false,
    (v) => (v ? "1" : ""),
  ),
  racePassed: json("mrv.race.passed", numberLists, () => ({})),
  raceCounts: json("mrv.race.counts", numberLists, () => ({})),
  raceBoatFolded: bool("mrv.race.boat.folded", false),
  raceRouterFolded: bool("mrv.race.router.folded", false),
  raceSearchFolded: bool("mrv.race.search.folded", true),
  raceAlarmFolded: bool("mrv.race.alarm.folded", true),
  router: json<RouterChoice>(
    "mrv.router",
    (v) => (isRecord(v) ? routerFrom(v) : undefined),
    () => ({ ...defaultRouter }),
  ),
  routerCustom: json<unknown>("mrv.router.custom", (v) => (isRecord(v) ? v : undefined), null),
  autosailOwn: bool("mrv.autosail.own", false),
  fleet: bool("mrv.fleet", true),
  alarmSail: bool("mrv.alarm.sail", true),
  alarmSound: bool("mrv.alarm.sound", false),
  alarmNotify: bool("mrv.alarm.notify", true),
  alarmAck: json<unknown>("mrv.alarm.ack", (v) => (isRecord(v) ? v : undefined), null),
  boatPinned: bool("mrv.boat.pinned", false),
  detailsMode: choice("mrv.details.mode", ["steps", "orders", "programme"], "steps"),
  detailsSummary: bool("mrv.details.summary", true),
  programPack: key<2 | 9 | 15>("mrv.program.pack", (t) => (t === "2" ? 2 : t === "9" ? 9 : t === "15" ? 15 : undefined), 15),
  programHours: key<6 | 12 | 24 | 48>("mrv.program.hours", (t) => (({ "6": 6, "12": 12, "24": 24, "48": 48 }) as const)[t as "6"], 24),
  routesDrawn: json<string[]>(
    "mrv.routes.drawn",
    (v) => (Array.isArray(v) && v.every((s) => typeof s === "string") ? v : undefined),
    () => [],
  ),
  routesOpen: key<string | null>(
    "mrv.routes.open",
    (t) => (t === "" ? null : t),
    null,
    (v) => v ?? "",
  ),
  routesFavorites: bool("mrv.routes.favorites", false),
  routesGroup: key("mrv.routes.group", idForm(/^(all|fleet|[a-z0-9-]+)$/), "all"),
  routesScope: choice("mrv.routes.scope", ["race", "all"], "race"),
};

export function read<T>(def: KeyDef<T>): T {
  return readKey(def.key, def.parse, def.fallback());
}

export function write<T>(def: KeyDef<T>, value: T): void {
  writeRaw(def.key, def.write(value));
}

export function toggle(def: KeyDef<boolean>): boolean {
  const next = !read(def);
  write(def, next);
  return next;
}

// Values written by earlier pages, rewritten once when the page loads.
export function rewriteLegacyValues(): void {
  const tab = readRaw("mrv.hud.tab");
  if (tab === "race" || tab === "boat" || tab === "route") writeRaw("mrv.hud.tab", "router");
  else if (tab === "player") writeRaw("mrv.hud.tab", "weather");
  if (readRaw("mrv.details.mode") === "changes") writeRaw("mrv.details.mode", "orders");
}
