// The view the address's hash carries: its keys, how each is written and read, and their defaults.
import { boatIdPattern, defaultBoat, modelIdPattern, optionLetters, raceIdPattern, sailKeys, type BoatChoice } from "../storage/keys";
import { defaultUnits, isUnitCode, type Units } from "../units/units";
import { normalSteps } from "./steps";

export type LonLat = [number, number];
export interface Waypoint {
  lon: number;
  lat: number;
  gate: number | null;
}
export interface Night {
  from: string; // HHMM
  to: string;
}
export const overlayFields = ["wind", "pressure", "clouds", "rain", "clouds-rain", "temp", "diff"] as const;
export type OverlayField = (typeof overlayFields)[number];

export interface View {
  proj: "globe" | "mercator";
  center: { lon: number; lat: number; zoom: number };
  time: number | "now";
  overlay: boolean;
  field: OverlayField;
  model: string;
  cmp: string | null;
  isobars: boolean;
  clip: boolean;
  particles: boolean;
  graticule: boolean;
  cities: boolean;
  countries: boolean;
  pv: number;
  pd: number;
  speed: number;
  glyphs: "off" | "barbs" | "arrows";
  buoy: LonLat | null;
  boat: BoatChoice;
  ptws: number | null;
  race: string | null;
  units: Units;
  fps: 30 | 60 | null;
  coast: "osm" | "gshhg";
  from: LonLat | null;
  fromIsGame: boolean;
  dest: LonLat | null;
  via: Waypoint[];
  days: number | "max";
  dep: number | null;
  depIsGame: boolean;
  iso: "route" | "all" | "off";
  steps: string;
  substep: 60 | 20;
  wstep: 3 | 1;
  box: number;
  res: "s" | "m" | "l" | "xl";
  staminaOff: boolean;
  destat: number | null;
  night: Night | null;
  nightn: number | "any";
  follow: boolean;
  alt: boolean;
  best: boolean;
  projections: boolean;
}

// Defaults that come from storage (model, units, fps, coast) are passed in.
export function defaultView(
  stored: Pick<View, "model" | "units" | "fps" | "coast"> = {
    model: "gfs",
    units: defaultUnits,
    fps: null,
    coast: "osm",
  },
): View {
  return {
    proj: "globe",
    center: { lon: -30, lat: 30, zoom: 1.8 },
    time: "now",
    overlay: true,
    field: "wind",
    model: stored.model,
    cmp: null,
    isobars: false,
    clip: false,
    particles: true,
    graticule: true,
    cities: true,
    countries: true,
    pv: 1.5,
    pd: 1,
    speed: 1,
    glyphs: "off",
    buoy: null,
    boat: { ...defaultBoat },
    ptws: null,
    race: null,
    units: { ...stored.units },
    fps: stored.fps,
    coast: stored.coast,
    from: null,
    fromIsGame: false,
    dest: null,
    via: [],
    days: 5,
    dep: null,
    depIsGame: false,
    iso: "route",
    steps: "progressive",
    substep: 60,
    wstep: 3,
    box: 20,
    res: "l",
    staminaOff: false,
    destat: null,
    night: null,
    nightn: 0,
    follow: false,
    alt: false,
    best: false,
    projections: false,
  };
}

const pad2 = (n: number): string => String(n).padStart(2, "0");
const round = (n: number, digits: number): string => n.toFixed(digits);
const wrapLon = (lon: number): number => ((((lon + 180) % 360) + 360) % 360) - 180;

export function timeText(ms: number): string {
  const d = new Date(ms);
  return `${d.getUTCFullYear()}-${pad2(d.getUTCMonth() + 1)}-${pad2(d.getUTCDate())}T${pad2(d.getUTCHours())}:${pad2(d.getUTCMinutes())}Z`;
}

const unitKeys: [string, keyof Units][] = [
  ["spd", "speed"],
  ["dist", "distance"],
  ["pos", "position"],
  ["tz", "time"],
  ["temp", "temp"],
  ["press", "pressure"],
];

// The hash text of a view, keys in their fixed order; only values that differ from the defaults,
// except proj, c, t and boat.
export function writeHash(v: View): string {
  const d = defaultView();
  const pairs: [string, string][] = [];
  const put = (k: string, value: string): void => void pairs.push([k, value]);
  put("proj", v.proj);
  put("c", `${round(wrapLon(v.center.lon), 2)},${round(v.center.lat, 2)},${round(v.center.zoom, 2)}`);
  put("t", v.time === "now" ? "now" : timeText(v.time));
  if (!v.overlay) put("overlay", "0");
  else if (v.field !== "wind") put("overlay", v.field);
  if (v.model !== "gfs") put("model", v.model);
  if (v.cmp) put("cmp", v.cmp);
  if (v.isobars) put("isobars", "1");
  if (!v.particles) put("particles", "0");
  if (!v.graticule) put("graticule", "0");
  if (!v.cities) put("cities", "0");
  if (!v.countries) put("countries", "0");
  if (v.clip) put("clip", "1");
  if (v.pv !== d.pv) put("pv", String(Number(v.pv.toFixed(2))));
  if (v.pd !== d.pd) put("pd", String(Number(v.pd.toFixed(2))));
  if (v.speed !== d.speed) put("speed", String(Number(v.speed.toFixed(2))));
  if (v.glyphs !== "off") put("glyphs", v.glyphs);
  if (v.buoy) put("buoy", `${round(v.buoy[0], 3)},${round(v.buoy[1], 3)}`);
  put("boat", v.boat.boat);
  if (v.boat.opt !== optionLetters) put("opt", v.boat.opt === "" ? "-" : v.boat.opt);
  if (v.boat.sail !== "auto") put("sail", v.boat.sail);
  if (v.boat.tack !== "auto") put("tack", v.boat.tack === "port" ? "p" : "s");
  if (Math.round(v.boat.stamina) !== 100) put("stam", String(Math.round(v.boat.stamina)));
  if (v.ptws !== null) put("ptws", String(Number(v.ptws.toFixed(1))));
  if (v.race) put("race", v.race);
  for (const [k, kind] of unitKeys) if (v.units[kind] !== defaultUnits[kind]) put(k, v.units[kind]);
  if (v.fps !== null) put("fps", String(v.fps));
  if (v.coast !== "osm") put("coast", v.coast);
  if (v.from && !v.fromIsGame) put("from", `${round(v.from[0], 4)},${round(v.from[1], 4)}`);
  if (v.dest) put("dest", `${round(v.dest[0], 4)},${round(v.dest[1], 4)}`);
  if (v.via.length > 0) {
    put("via", v.via.map((w) => `${w.gate !== null ? `g${w.gate},` : ""}${round(w.lon, 4)},${round(w.lat, 4)}`).join(","));
  }
  if (v.days !== 5) put("days", String(v.days));
  if (v.dep !== null && !v.depIsGame) put("dep", timeText(v.dep));
  if (v.iso !== "route") put("iso", v.iso);
  if (v.steps !== "progressive") put("steps", v.steps);
  if (v.substep !== 60) put("substep", `${v.substep}m`);
  if (v.wstep !== 3) put("wstep", String(v.wstep));
  if (v.box !== 20) put("box", v.box >= 180 ? "none" : String(v.box));
  if (v.res !== "l") put("res", v.res);
  if (v.staminaOff) put("stamina", "off");
  if (v.destat !== null) put("destat", String(v.destat));
  if (v.night) put("night", `${v.night.from}-${v.night.to}`);
  if (v.night && v.nightn !== 0) put("nightn", String(v.nightn));
  if (v.follow) put("follow", "game");
  if (v.alt) put("alt", "on");
  if (v.best) put("best", "on");
  if (v.projections) put("projections", "on");
  return hashOf(new URLSearchParams(pairs));
}

// The hash text of its keys; the commas, colons and at signs of positions, times and steps stay
// as they are, so that the address reads.
export function hashOf(query: URLSearchParams): string {
  return `#${query.toString().replace(/%2C/gi, ",").replace(/%3A/gi, ":").replace(/%40/gi, "@")}`;
}

// What a hash holds: each key present whose value reads, as the view's member it sets.
export type HashKeys = Partial<Omit<View, "boat" | "units">> & {
  boat?: Partial<BoatChoice>;
  units?: Partial<Units>;
};

const finite = (t: string): number | null => {
  if (t.trim() === "") return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : null;
};

function numbers(t: string, count: number): number[] | null {
  const items = t.split(",");
  if (items.length !== count) return null;
  const out = items.map(finite);
  return out.every((n) => n !== null) ? (out as number[]) : null;
}

function lonLat(t: string): LonLat | null {
  const n = numbers(t, 2);
  return n && Math.abs(n[1]) <= 90 ? [n[0], n[1]] : null;
}

function whole(t: string, lo: number, hi: number): number | null {
  return /^\d+$/.test(t) && Number(t) >= lo && Number(t) <= hi ? Number(t) : null;
}

function parseTime(t: string): number | null {
  const ms = Date.parse(t);
  return Number.isFinite(ms) ? ms : null;
}

function parseOptions(t: string): string | null {
  if (t === "-") return "";
  if (![...t].every((c) => optionLetters.includes(c))) return null;
  return [...optionLetters].filter((c) => t.includes(c)).join("");
}

function parseVia(t: string): Waypoint[] | null {
  const items = t.split(",");
  const out: Waypoint[] = [];
  let i = 0;
  while (i < items.length) {
    let gate: number | null = null;
    const g = /^g(\d+)$/.exec(items[i]);
    if (g) {
      gate = Number(g[1]);
      if (gate < 1) return null;
      i++;
    }
    if (i + 1 >= items.length) return null;
    const lon = finite(items[i]);
    const lat = finite(items[i + 1]);
    if (lon === null || lat === null) return null;
    if (Math.abs(lat) <= 90) out.push({ lon, lat, gate });
    i += 2;
  }
  return out;
}

function parseClock(t: string): string | null {
  const m = /^(\d{2}):?(\d{2})$/.exec(t);
  if (!m || Number(m[1]) > 23 || Number(m[2]) > 59) return null;
  return m[1] + m[2];
}

export function parseNight(t: string): Night | null {
  const m = /^(\d{2}:?\d{2})-(\d{2}:?\d{2})$/.exec(t);
  if (!m) return null;
  const from = parseClock(m[1]);
  const to = parseClock(m[2]);
  return from && to && from !== to ? { from, to } : null;
}

function parseMinutes(t: string): 60 | 20 | null {
  const m = /^(\d+(?:\.\d+)?)([mh]?)$/.exec(t.trim());
  if (!m) return null;
  const minutes = Number(m[1]) * (m[2] === "h" ? 60 : 1);
  return minutes === 60 || minutes === 20 ? minutes : null;
}

// Reads a hash text ("#a=1&b=2" or without "#"). Keys that do not parse are left out.
export function readHash(text: string): HashKeys {
  const q = new URLSearchParams(text.replace(/^#/, ""));
  const out: HashKeys = {};
  const get = (k: string): string | null => q.get(k);
  const each = (k: string, apply: (value: string) => void): void => {
    const value = get(k);
    if (value !== null) apply(value);
  };
  each("proj", (t) => {
    if (t === "globe" || t === "mercator") out.proj = t;
  });
  each("c", (t) => {
    const n = numbers(t, 3);
    if (n) out.center = { lon: n[0], lat: n[1], zoom: n[2] };
  });
  each("t", (t) => {
    if (t === "now") out.time = "now";
    else {
      const ms = parseTime(t);
      if (ms !== null) out.time = ms;
    }
  });
  each("overlay", (t) => {
    out.overlay = t !== "0";
    if ((overlayFields as readonly string[]).includes(t)) out.field = t as OverlayField;
  });
  each("model", (t) => {
    if (modelIdPattern.test(t)) out.model = t;
  });
  each("cmp", (t) => {
    if (modelIdPattern.test(t)) out.cmp = t;
  });
  for (const k of ["isobars", "clip", "particles", "graticule", "cities", "countries"] as const) each(k, (t) => (out[k] = t !== "0"));
  for (const k of ["pv", "pd", "speed"] as const) {
    each(k, (t) => {
      const n = finite(t);
      if (n !== null && n > 0) out[k] = n;
    });
  }
  each("glyphs", (t) => {
    if (t === "barbs" || t === "arrows" || t === "off") out.glyphs = t;
  });
  each("buoy", (t) => {
    const p = lonLat(t);
    if (p) out.buoy = p;
  });
  const boat: Partial<BoatChoice> = {};
  each("boat", (t) => {
    if (boatIdPattern.test(t)) boat.boat = t;
  });
  each("opt", (t) => {
    const o = parseOptions(t);
    if (o !== null) boat.opt = o;
  });
  each("sail", (t) => {
    if (t === "auto" || (sailKeys as readonly string[]).includes(t)) boat.sail = t;
  });
  each("tack", (t) => {
    if (t === "p" || t === "port") boat.tack = "port";
    else if (t === "s" || t === "starboard") boat.tack = "starboard";
    else if (t === "auto") boat.tack = "auto";
  });
  each("stam", (t) => {
    const n = finite(t);
    if (n !== null && n >= 0 && n <= 100) boat.stamina = n;
  });
  if (Object.keys(boat).length > 0) out.boat = boat;
  each("ptws", (t) => {
    const n = finite(t);
    if (n !== null && n >= 0 && n <= 70) out.ptws = n;
  });
  each("race", (t) => {
    if (raceIdPattern.test(t)) out.race = t;
  });
  const units: Partial<Units> = {};
  for (const [k, kind] of unitKeys) {
    each(k, (t) => {
      if (isUnitCode(kind, t)) (units as Record<string, string>)[kind] = t;
    });
  }
  if (Object.keys(units).length > 0) out.units = units;
  each("fps", (t) => {
    if (t === "max") out.fps = null;
    else if (t === "30" || t === "60") out.fps = Number(t) as 30 | 60;
  });
  each("coast", (t) => {
    if (t === "osm" || t === "gshhg") out.coast = t;
  });
  for (const k of ["from", "dest"] as const) {
    each(k, (t) => {
      const p = lonLat(t);
      if (p) out[k] = p;
    });
  }
  each("via", (t) => {
    const via = parseVia(t);
    if (via) out.via = via;
  });
  each("days", (t) => {
    if (t === "max") out.days = "max";
    else {
      const n = whole(t, 1, 16);
      if (n !== null) out.days = n;
    }
  });
  each("dep", (t) => {
    const ms = parseTime(t);
    if (ms !== null) out.dep = ms;
  });
  each("iso", (t) => {
    if (t === "route" || t === "all" || t === "off") out.iso = t;
  });
  each("steps", (t) => {
    const s = normalSteps(t);
    if (s !== null) out.steps = s;
  });
  each("substep", (t) => {
    const m = parseMinutes(t);
    if (m !== null) out.substep = m;
  });
  each("wstep", (t) => {
    if (t === "3" || t === "1") out.wstep = Number(t) as 3 | 1;
  });
  each("box", (t) => {
    if (t === "none") out.box = 180;
    else {
      const n = whole(t, 1, 180);
      if (n !== null) out.box = n;
    }
  });
  each("res", (t) => {
    const r = t.replace(/\s+/g, "").toLowerCase();
    if (r === "s" || r === "m" || r === "l" || r === "xl") out.res = r;
  });
  each("stamina", (t) => {
    if (t === "off") out.staminaOff = true;
  });
  each("destat", (t) => {
    const n = whole(t, 0, 64);
    if (n !== null) out.destat = n;
  });
  const nightn = get("nightn");
  let nightnValue: number | "any" | null = 0;
  if (nightn !== null) nightnValue = nightn === "any" ? "any" : whole(nightn, 0, 15);
  each("night", (t) => {
    const night = parseNight(t);
    // An invalid order count voids the night window with it.
    if (night && nightnValue !== null) {
      out.night = night;
      out.nightn = nightnValue;
    }
  });
  each("follow", (t) => {
    if (t === "game") out.follow = true;
  });
  for (const k of ["alt", "best", "projections"] as const) {
    each(k, (t) => {
      if (t === "on") out[k] = true;
    });
  }
  return out;
}

export const boatHashKeys = ["boat", "opt", "sail", "tack", "stam"] as const;

export function hasBoatKeys(text: string): boolean {
  const q = new URLSearchParams(text.replace(/^#/, ""));
  return boatHashKeys.some((k) => q.has(k));
}
