// The shapes of a wind barb and a wind arrow around their anchor, in screen units with y up, from the
// downwind direction on screen, the speed and the latitude. The glyph layer draws these strokes.

export type Point = [number, number];
export type Segment = [Point, Point];

export const knot = 0.514444;
export const barbLength = 26;
export const arrowLength = 20;
export const staffFromKnots = 2.5;
const featherStep = 0.17;
const slant = (60 * Math.PI) / 180;

export interface BarbCounts {
  pennants: number;
  long: number;
  short: number;
}

// The feathers of a speed: rounded to the nearest 5 kt, 50 kt a pennant, 10 kt a long barb, 5 kt a short.
export function barbCounts(speedMs: number): BarbCounts {
  const n = Math.round(speedMs / knot / 5);
  const pennants = Math.floor(n / 10);
  const rest = n - pennants * 10;
  return { pennants, long: Math.floor(rest / 2), short: rest % 2 };
}

export interface Barb {
  staff: Segment | null;
  pennants: [Point, Point, Point][];
  feathers: Segment[];
}

const add = (a: Point, b: Point, k: number): Point => [a[0] + b[0] * k, a[1] + b[1] * k];

// A barb: the staff runs from the anchor into the wind; its feathers start at the far end and go
// inwards, slanting towards the low pressure (left of the wind in the north, the equator included).
export function barb(anchor: Point, downwind: Point, speedMs: number, lat: number, length = barbLength): Barb {
  if (speedMs / knot < staffFromKnots) return { staff: null, pennants: [], feathers: [] };
  const up: Point = [-downwind[0], -downwind[1]];
  const end = add(anchor, up, length);
  const side: Point = lat >= 0 ? [-downwind[1], downwind[0]] : [downwind[1], -downwind[0]];
  const out: Point = [side[0] * Math.sin(slant) + up[0] * Math.cos(slant), side[1] * Math.sin(slant) + up[1] * Math.cos(slant)];
  const c = barbCounts(speedMs);
  const at = (i: number): Point => add(end, downwind, i * featherStep * length);
  const result: Barb = { staff: [anchor, end], pennants: [], feathers: [] };
  let i = 0;
  for (let k = 0; k < c.pennants; k++, i++) result.pennants.push([at(i), add(at(i), out, 0.45 * length), at(i + 1)]);
  for (let k = 0; k < c.long; k++, i++) result.feathers.push([at(i), add(at(i), out, 0.5 * length)]);
  if (c.short === 1) {
    const lone = c.pennants === 0 && c.long === 0;
    const p = at(lone ? 1 : i);
    result.feathers.push([p, add(p, out, 0.25 * length)]);
  }
  return result;
}

// An arrow: a stroke centred on the anchor pointing downwind, two head strokes back from the tip.
export function arrow(anchor: Point, downwind: Point, length = arrowLength): Segment[] {
  const tail = add(anchor, downwind, -length / 2);
  const tip = add(anchor, downwind, length / 2);
  const back = add(tip, downwind, -0.38 * length);
  const side: Point = [-downwind[1], downwind[0]];
  return [
    [tail, tip],
    [tip, add(back, side, 0.24 * length)],
    [tip, add(back, side, -0.24 * length)],
  ];
}
