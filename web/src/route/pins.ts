// The open route's pins as the router's inputs place them (the start, the destination and the
// waypoints not passed), and what a press, a drag or a right click on one of them does.
import type { LonLat, Waypoint } from "../hash/view";

export interface PinInputs {
  from: LonLat | null;
  dest: LonLat | null;
  via: Waypoint[];
  // Set when the destination is the player's own inside a race: its pin is then the stop pin.
  destAfter?: number | null;
  // The gate groups the player has marked passed.
  passed: ReadonlySet<number>;
}

export type PinKind = "start" | "dest" | "via";

// A pin under the pointer, as its feature's properties tell it.
export interface Pin {
  kind: PinKind;
  // The via entry a waypoint pin stands for.
  index: number | null;
  gate: boolean;
}

// A pin being dragged, drawn at its new place until the drag ends.
export interface PinMove {
  pin: Pin;
  at: LonLat;
}

const feature = (at: LonLat, properties: Record<string, unknown>): GeoJSON.Feature => ({
  type: "Feature",
  properties,
  geometry: { type: "Point", coordinates: at },
});

const samePin = (a: Pin, b: Pin): boolean => a.kind === b.kind && a.index === b.index;

// Waypoints numbered from 1 in sequence order (gates counted), passed gates left out; the start
// last, so that it stands on top.
export function pinFeatures(i: PinInputs, move: PinMove | null = null): GeoJSON.FeatureCollection {
  const place = (pin: Pin, at: LonLat): LonLat => (move && samePin(move.pin, pin) ? move.at : at);
  const out: GeoJSON.Feature[] = [];
  i.via.forEach((w, index) => {
    if (w.gate !== null && i.passed.has(w.gate)) return;
    const gate = w.gate !== null;
    out.push(feature(place({ kind: "via", index, gate }, [w.lon, w.lat]), { kind: "via", n: String(index + 1), index, gate }));
  });
  const own = i.destAfter !== undefined && i.destAfter !== null;
  if (i.dest) out.push(feature(place({ kind: "dest", index: null, gate: false }, i.dest), own ? { kind: "dest", own } : { kind: "dest" }));
  if (i.from) out.push(feature(place({ kind: "start", index: null, gate: false }, i.from), { kind: "start" }));
  return { type: "FeatureCollection", features: out };
}

// The pin a rendered feature stands for.
export function pinOf(properties: Record<string, unknown> | null | undefined): Pin | null {
  const kind = properties?.kind;
  if (kind !== "start" && kind !== "dest" && kind !== "via") return null;
  const index = kind === "via" && typeof properties?.index === "number" ? properties.index : null;
  if (kind === "via" && index === null) return null;
  return { kind, index, gate: properties?.gate === true };
}

// The start moves only while the game does not set it; a race's gate never moves.
export function draggable(pin: Pin, followingGame: boolean): boolean {
  if (pin.kind === "start") return !followingGame;
  if (pin.kind === "via") return !pin.gate;
  return true;
}

export type PinAction = { kind: "remove"; index: number } | { kind: "finish" } | null;

// A right click on a pin: a waypoint goes; the player's own destination inside a race gives way to
// the race's finish. Anything else falls to the map's menu.
export function rightClickAction(pin: Pin, dest: LonLat | null, finish: LonLat | null): PinAction {
  if (pin.kind === "via") return pin.gate || pin.index === null ? null : { kind: "remove", index: pin.index };
  if (pin.kind !== "dest" || !finish || !dest) return null;
  const atFinish = Math.abs(dest[0] - finish[0]) < 0.001 && Math.abs(dest[1] - finish[1]) < 0.001;
  return atFinish ? null : { kind: "finish" };
}

// The pointer pressed on the route's line becomes a waypoint once it has moved this far.
export const insertAfterPx = 5;

export function pressMoved(from: { x: number; y: number }, to: { x: number; y: number }): boolean {
  return Math.hypot(to.x - from.x, to.y - from.y) > insertAfterPx;
}

// A sail change is made by hand when the route counted on autosail and the followed game boat has
// none: the route's marks then ring it.
