// The fleet's hulls as the map draws them: one mark per boat in drawing order, packed for the
// graphics card in one go (redrawing 5 000 marks costs less than finding which of them changed),
// and the mark under the pointer.
import { arrived, classColour, classOf, layerOf, type FleetBoat } from "./fleet";

export interface Mark {
  id: string;
  lon: number;
  lat: number;
  heading: number;
  colour: string;
  layer: number;
  arrived: boolean;
  found: boolean;
}

export function markOf(b: FleetBoat, found: string | null): Mark {
  return {
    id: b.userId,
    lon: b.lon,
    lat: b.lat,
    heading: b.heading ?? 0,
    colour: classColour[classOf(b)],
    layer: layerOf(b, found),
    arrived: arrived(b),
    found: b.userId === found,
  };
}

// Drawn from the lowest layer up; within a layer in the fleet's order.
export function fleetMarks(boats: readonly FleetBoat[], found: string | null): Mark[] {
  const byLayer: Mark[][] = [[], [], [], [], []];
  for (const b of boats) {
    const m = markOf(b, found);
    byLayer[m.layer].push(m);
  }
  return byLayer.flat();
}

export const markFloats = 8;
export const foundScale = 1.7;
export const arrivedOpacity = 0.35;

const rgb = new Map<string, number[]>();
function rgbOf(hex: string): number[] {
  let c = rgb.get(hex);
  if (!c) {
    c = [1, 3, 5].map((i) => Number.parseInt(hex.slice(i, i + 2), 16) / 255);
    rgb.set(hex, c);
  }
  return c;
}

// Per mark: its Mercator x and y (the world from 0 to 1), heading, found flag, colour and opacity.
export function markData(marks: readonly Mark[]): Float32Array {
  const out = new Float32Array(marks.length * markFloats);
  for (let i = 0; i < marks.length; i++) {
    const m = marks[i];
    const lat = Math.max(-85.051129, Math.min(85.051129, m.lat));
    const s = Math.sin((lat * Math.PI) / 180);
    const [r, g, b] = rgbOf(m.colour);
    const o = i * markFloats;
    out[o] = (m.lon + 180) / 360;
    out[o + 1] = 0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI);
    out[o + 2] = m.heading;
    out[o + 3] = m.found ? 1 : 0;
    out[o + 4] = r;
    out[o + 5] = g;
    out[o + 6] = b;
    out[o + 7] = m.arrived ? arrivedOpacity : 1;
  }
  return out;
}

// How near the pointer a hull is taken, in CSS pixels: its half length and a margin.
export const reach = (m: Mark): number => 6 + 10 * (m.found ? foundScale : 1);

// The mark under the pointer among those with their places on the screen: the uppermost layer's,
// then the nearest.
export function markAt(marks: readonly Mark[], places: ArrayLike<number>, x: number, y: number): Mark | null {
  let best: Mark | null = null;
  let bestDistance = 0;
  for (let i = 0; i < marks.length; i++) {
    const d = Math.hypot(places[2 * i] - x, places[2 * i + 1] - y);
    const m = marks[i];
    if (!(d <= reach(m))) continue;
    if (!best || m.layer > best.layer || (m.layer === best.layer && d < bestDistance)) {
      best = m;
      bestDistance = d;
    }
  }
  return best;
}
