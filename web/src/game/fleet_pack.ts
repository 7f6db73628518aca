// The fleet as its worker hands it over: columns of numbers and strings and the hulls' floats,
// moved without a copy, so that the main thread takes 5 000 boats without building or cloning an
// object per boat. A boat's object is made again only for the one hovered, clicked or found.
import { classColour, classOf, layerOf, type FleetBoat, type FleetClass } from "./fleet";
import { fold, type FleetIndex } from "./fleet_finder";
import { markData, markFloats, markOf, type Mark } from "./fleet_marks";

// Per boat, in this order; NaN where the boat did not say.
const numberKeys = ["lat", "lon", "heading", "speed", "twa", "tws", "sail", "rank"] as const;
const numbers = numberKeys.length;
const classes = Object.keys(classColour) as FleetClass[];

export interface FleetPack {
  ids: string[];
  // "" for a boat without one.
  names: string[];
  // Each name folded for the finder (case and accents aside), "" for none.
  folded: string[];
  numbers: Float64Array;
  // Bit 0: in the player's team, bit 1: followed by the player.
  flags: Uint8Array;
  // The few distinct kinds, states and calculation times, and each boat's (0: not given).
  kinds: string[];
  kind: Uint32Array;
  states: string[];
  state: Uint32Array;
  calcTimes: string[];
  calcTime: Uint32Array;
  // Each boat's class (index of `classColour`'s keys).
  classes: Uint8Array;
  // Track points (time, latitude, longitude); boat i's from trackAt[i] to trackAt[i + 1].
  track: Float64Array;
  trackAt: Uint32Array;
  // The hulls in drawing order with none found: their floats, boats and layers.
  marks: Float32Array;
  order: Uint32Array;
  layers: Uint8Array;
}

// The buffers moved to the main thread with the pack.
export const packBuffers = (p: FleetPack): ArrayBuffer[] =>
  [p.numbers, p.flags, p.kind, p.state, p.calcTime, p.classes, p.track, p.trackAt, p.marks, p.order, p.layers].map(
    (a) => a.buffer as ArrayBuffer,
  );

// A column of few distinct strings: the strings once, each boat's index into them (0: none).
function interned(values: unknown[]): { table: string[]; index: Uint32Array } {
  const table = [""];
  const seen = new Map<string, number>();
  const index = new Uint32Array(values.length);
  values.forEach((v, i) => {
    if (typeof v !== "string") return;
    let at = seen.get(v);
    if (at === undefined) {
      at = table.length;
      table.push(v);
      seen.set(v, at);
    }
    index[i] = at;
  });
  return { table, index };
}

const asNumber = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : Number.NaN);

export function packFleet(boats: readonly FleetBoat[]): FleetPack {
  const n = boats.length;
  const nums = new Float64Array(n * numbers);
  const flags = new Uint8Array(n);
  const cls = new Uint8Array(n);
  const trackAt = new Uint32Array(n + 1);
  let points = 0;
  boats.forEach((b, i) => {
    const record = b as unknown as Record<string, unknown>;
    for (let k = 0; k < numbers; k++) nums[i * numbers + k] = asNumber(record[numberKeys[k]]);
    flags[i] = (b.team ? 1 : 0) | (b.followed ? 2 : 0);
    cls[i] = classes.indexOf(classOf(b));
    trackAt[i] = points;
    if (Array.isArray(b.track)) points += b.track.length;
  });
  trackAt[n] = points;
  const track = new Float64Array(points * 3);
  boats.forEach((b, i) => {
    if (!Array.isArray(b.track)) return;
    b.track.forEach((p, j) => {
      const o = (trackAt[i] + j) * 3;
      track[o] = asNumber(p?.ts);
      track[o + 1] = asNumber(p?.lat);
      track[o + 2] = asNumber(p?.lon);
    });
  });
  const kinds = interned(boats.map((b) => b.kind));
  const states = interned(boats.map((b) => b.state));
  const times = interned(boats.map((b) => b.calcTime));
  // Drawn from the lowest layer up; within a layer in the fleet's order.
  const layerAt = boats.map((b) => layerOf(b, null));
  const order = Uint32Array.from(boats.keys()).sort((x, y) => layerAt[x] - layerAt[y] || x - y);
  const layers = Uint8Array.from(order, (i) => layerAt[i]);
  const names = boats.map((b) => (typeof b.name === "string" ? b.name : ""));
  return {
    ids: boats.map((b) => b.userId),
    names,
    folded: names.map((s) => (s ? fold(s) : "")),
    numbers: nums,
    flags,
    kinds: kinds.table,
    kind: kinds.index,
    states: states.table,
    state: states.index,
    calcTimes: times.table,
    calcTime: times.index,
    classes: cls,
    track,
    trackAt,
    marks: markData(Array.from(order, (i) => markOf(boats[i], null))),
    order,
    layers,
  };
}

export const emptyPack: FleetPack = packFleet([]);

export const packSize = (p: FleetPack): number => p.ids.length;

// Boat i as the game sent it (the keys it gave).
export function unpackBoat(p: FleetPack, i: number): FleetBoat {
  const b: FleetBoat = { userId: p.ids[i], lat: 0, lon: 0 };
  const record = b as unknown as Record<string, unknown>;
  for (let k = 0; k < numbers; k++) {
    const v = p.numbers[i * numbers + k];
    if (!Number.isNaN(v)) record[numberKeys[k]] = v;
  }
  if (p.names[i]) b.name = p.names[i];
  if (p.kind[i]) b.kind = p.kinds[p.kind[i]];
  if (p.state[i]) b.state = p.states[p.state[i]];
  if (p.calcTime[i]) b.calcTime = p.calcTimes[p.calcTime[i]];
  if (p.flags[i] & 1) b.team = true;
  if (p.flags[i] & 2) b.followed = true;
  const from = p.trackAt[i];
  const to = p.trackAt[i + 1];
  if (to > from) {
    b.track = [];
    for (let j = from; j < to; j++) b.track.push({ ts: p.track[3 * j], lat: p.track[3 * j + 1], lon: p.track[3 * j + 2] });
  }
  return b;
}

export const rankOf = (p: FleetPack, i: number): number | undefined => {
  const r = p.numbers[i * numbers + 7];
  return Number.isNaN(r) ? undefined : r;
};

// The finder's index of a pack: its names were folded by the worker.
export const indexPack = (p: FleetPack): FleetIndex => ({
  names: p.folded,
  name: (i) => p.names[i],
  rank: (i) => rankOf(p, i),
  boat: (i) => unpackBoat(p, i),
});

// The hulls to draw: the pack's, or with the found boat moved on top and marked.
export interface Marks {
  readonly length: number;
  readonly data: Float32Array;
  // One object per mark, made on first asking (the pointer's tests, the page's tests).
  list(): Mark[];
}

export function packMarks(p: FleetPack, found: string | null): Marks {
  const at = found === null ? -1 : p.ids.indexOf(found);
  let data = p.marks;
  let order = p.order;
  let layers = p.layers;
  const count = order.length;
  let last = -1;
  if (at >= 0) {
    const j = order.indexOf(at);
    data = new Float32Array(p.marks.length);
    data.set(p.marks.subarray(0, j * markFloats));
    data.set(p.marks.subarray((j + 1) * markFloats), j * markFloats);
    data.set(p.marks.subarray(j * markFloats, (j + 1) * markFloats), (count - 1) * markFloats);
    data[(count - 1) * markFloats + 3] = 1;
    order = Uint32Array.from([...p.order.subarray(0, j), ...p.order.subarray(j + 1), at]);
    layers = Uint8Array.from([...p.layers.subarray(0, j), ...p.layers.subarray(j + 1), 4]);
    last = count - 1;
  }
  let made: Mark[] | null = null;
  return {
    length: count,
    data,
    list: () => {
      made ??= Array.from(order, (i, m) => ({
        id: p.ids[i],
        lon: p.numbers[i * numbers + 1],
        lat: p.numbers[i * numbers],
        heading: p.numbers[i * numbers + 2] || 0,
        colour: classColour[classes[p.classes[i]]],
        layer: layers[m],
        arrived: p.state[i] !== 0 && p.states[p.state[i]] === "arrived",
        found: m === last,
      }));
      return made;
    },
  };
}

// Whether boat i has arrived (it has no route from it).
export const packArrived = (p: FleetPack, i: number): boolean => p.states[p.state[i]] === "arrived";
