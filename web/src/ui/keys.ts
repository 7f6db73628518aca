// The page's keys. A key counts only without Ctrl, Alt or Meta, and not while the focus is in a text
// field; in a select, range, check box, radio or button only single printable characters other than
// space count.

export type KeyAction = (event: KeyboardEvent) => void;

export function keyCounts(event: KeyboardEvent): boolean {
  if (event.ctrlKey || event.altKey || event.metaKey) return false;
  const target = event.target as HTMLElement | null;
  if (!target || !(target instanceof HTMLElement)) return true;
  if (target.isContentEditable || target instanceof HTMLTextAreaElement) return false;
  const printable = event.key.length === 1 && event.key !== " ";
  if (target instanceof HTMLInputElement) {
    const kind = target.type;
    if (kind === "range" || kind === "checkbox" || kind === "radio" || kind === "button" || kind === "submit") return printable;
    return false;
  }
  if (target instanceof HTMLSelectElement) return printable;
  return true;
}

// The page's key table: every key the page answers, by the name of its effect. The features that
// are not built yet leave their entry empty.
export interface PageKeys {
  timeBack3h?: KeyAction;
  timeOn3h?: KeyAction;
  timeBack24h?: KeyAction;
  timeOn24h?: KeyAction;
  play?: KeyAction;
  projection?: KeyAction;
  overlay?: KeyAction;
  isobars?: KeyAction;
  particles?: KeyAction;
  barbs?: KeyAction;
  arrows?: KeyAction;
  sidePanel?: KeyAction;
  zoomIn?: KeyAction;
  zoomOut?: KeyAction;
  realtime?: KeyAction;
  theme?: KeyAction;
  dayTab?: KeyAction;
  polarTab?: KeyAction;
  projections?: KeyAction;
  fleet?: KeyAction;
  races?: KeyAction;
  escape?: KeyAction;
  fleetFinder?: KeyAction;
  help?: KeyAction;
  panelTab?: (index: number, event: KeyboardEvent) => void;
  fieldWind?: KeyAction;
  fieldTemp?: KeyAction;
  fieldClouds?: KeyAction;
  fieldRain?: KeyAction;
  fieldPressure?: KeyAction;
  playSpeed?: KeyAction;
  nextModel?: KeyAction;
  switchMode?: KeyAction;
  follow?: KeyAction;
  route?: KeyAction;
  quickRoute?: KeyAction;
  centre?: KeyAction;
}

const vrOnly = new Set<keyof PageKeys>(["dayTab", "polarTab", "projections", "fleet", "races", "follow", "route", "quickRoute", "centre"]);

// Shifted letters are the weather layers' keys.
const shiftedEffects: Record<string, keyof PageKeys> = {
  W: "fieldWind",
  T: "fieldTemp",
  C: "fieldClouds",
  R: "fieldRain",
  P: "fieldPressure",
};
const effects: Record<string, keyof PageKeys> = {
  ArrowLeft: "timeBack3h",
  ArrowRight: "timeOn3h",
  ArrowDown: "timeBack24h",
  ArrowUp: "timeOn24h",
  " ": "play",
  g: "projection",
  o: "overlay",
  i: "isobars",
  p: "particles",
  b: "barbs",
  a: "arrows",
  t: "sidePanel",
  "+": "zoomIn",
  "=": "zoomIn",
  "-": "zoomOut",
  n: "realtime",
  d: "theme",
  j: "dayTab",
  k: "polarTab",
  l: "projections",
  h: "fleet",
  e: "races",
  Escape: "escape",
  "?": "help",
  x: "playSpeed",
  m: "nextModel",
  v: "switchMode",
  f: "follow",
  r: "route",
  s: "quickRoute",
  c: "centre",
};

// The effect of a key, by its event.key.
export function keyEffect(event: KeyboardEvent): keyof PageKeys | null {
  const k = event.key;
  if (event.shiftKey && Object.hasOwn(shiftedEffects, k)) return shiftedEffects[k];
  return Object.hasOwn(effects, k) ? effects[k] : null;
}

const tabKeys: Record<string, number> = { "1": 0, "2": 1, "3": 2, "4": 3 };

// Runs the page's answer to a key, when it has one; true when the key was taken.
export function dispatchKey(event: KeyboardEvent, keys: PageKeys, vr: boolean): boolean {
  // Ctrl or Cmd+F finds a boat of the fleet instead of the browser's own find, where a fleet shows.
  if ((event.ctrlKey || event.metaKey) && !event.altKey && event.key.toLowerCase() === "f") {
    if (!vr || !keys.fleetFinder) return false;
    keys.fleetFinder(event);
    return true;
  }
  if (!keyCounts(event)) return false;
  const digit = /^(Digit|Numpad)([1-4])$/.exec(event.code);
  const tab = digit ? Number(digit[2]) - 1 : tabKeys[event.key];
  if (tab !== undefined && keys.panelTab) {
    keys.panelTab(tab, event);
    return true;
  }
  const effect = keyEffect(event);
  if (!effect || effect === "panelTab" || (vrOnly.has(effect) && !vr)) return false;
  const action = keys[effect] as KeyAction | undefined;
  if (!action) return false;
  action(event);
  return true;
}
