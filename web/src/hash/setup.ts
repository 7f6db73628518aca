// The view at start and after a hashchange: the hash's keys over storage and the defaults. When a
// boat key is in the hash, the hash is taken as a whole setup (boat, race, router settings).
import { defaultBoat, defaultRouter, keys, read, type RouterChoice } from "../storage/keys";
import { isRecord } from "../storage/local";
import { normalSteps, stepsText, type Tier } from "./steps";
import { defaultView, hasBoatKeys, parseNight, readHash, type HashKeys, type View } from "./view";

type RouterSettings = Pick<View, "steps" | "substep" | "wstep" | "box" | "res" | "staminaOff" | "night" | "nightn">;

function storedSteps(steps: RouterChoice["steps"]): string {
  if (typeof steps === "string") return normalSteps(steps) ?? "progressive";
  if (Array.isArray(steps)) return normalSteps(stepsText(steps as Tier[])) ?? "progressive";
  return "progressive";
}

function storedNight(night: unknown): Pick<View, "night" | "nightn"> {
  if (!isRecord(night) || typeof night.from !== "string" || typeof night.to !== "string") return { night: null, nightn: 0 };
  // The stored window reads as the hash's does.
  const hours = parseNight(`${night.from}-${night.to}`);
  if (!hours) return { night: null, nightn: 0 };
  const orders = night.orders;
  const nightn = orders === "any" || orders === null ? "any" : typeof orders === "number" ? orders : 0;
  return { night: hours, nightn };
}

export function routerSettings(r: RouterChoice): RouterSettings {
  return {
    steps: storedSteps(r.steps),
    substep: r.substep === 20 ? 20 : 60,
    wstep: r.windStep === 1 ? 1 : 3,
    box: r.box,
    res: r.resolution,
    staminaOff: r.staminaOff,
    ...storedNight(r.night),
  };
}

const routerKeys = ["steps", "substep", "wstep", "box", "res", "staminaOff", "night", "nightn"] as const;

function storedDefaults(): View {
  return defaultView({ model: read(keys.model), units: read(keys.units), fps: read(keys.fps), coast: read(keys.coast) });
}

// Copies the simple members of the hash's keys into a view.
function applyPlain(view: View, h: HashKeys, skip: ReadonlySet<string>): void {
  for (const [k, value] of Object.entries(h)) {
    if (skip.has(k) || value === undefined) continue;
    (view as unknown as Record<string, unknown>)[k] = value;
  }
  if (h.units) view.units = { ...view.units, ...h.units };
}

export function initialView(hashText: string): View {
  const h = readHash(hashText);
  const view = storedDefaults();
  const whole = hasBoatKeys(hashText);
  const router = whole ? routerSettings(defaultRouter) : routerSettings(read(keys.router));
  Object.assign(view, router);
  applyPlain(view, h, new Set(["boat", "units", "race"]));
  if (whole) {
    view.boat = { ...defaultBoat, ...h.boat };
    view.race = h.race ?? null;
  } else {
    view.boat = read(keys.boat);
    view.race = read(keys.race);
  }
  return view;
}

// The keys that a hash carrying the boat resets when it lacks them.
const setupKeys = [
  "via",
  "destat",
  "dep",
  "staminaOff",
  "night",
  "nightn",
  "substep",
  "wstep",
  "box",
  "res",
  "alt",
  "projections",
  "cmp",
  "follow",
] as const;

// The view after the user edited or pasted an address.
export function viewAfterHashChange(current: View, hashText: string): View {
  const h = readHash(hashText);
  const view: View = { ...current, units: { ...current.units }, boat: { ...current.boat } };
  applyPlain(view, h, new Set(["boat", "units", "race", "ptws", ...setupKeys]));
  if (hasBoatKeys(hashText)) {
    const d = defaultView();
    view.boat = { ...defaultBoat, ...h.boat };
    view.ptws = h.ptws ?? null;
    view.race = h.race ?? null;
    for (const k of setupKeys) (view as unknown as Record<string, unknown>)[k] = h[k] !== undefined ? h[k] : d[k];
  } else {
    for (const k of ["ptws", ...setupKeys] as const) {
      if (h[k] !== undefined) (view as unknown as Record<string, unknown>)[k] = h[k];
    }
    if (h.race !== undefined) view.race = h.race;
  }
  return view;
}

export { routerKeys };
