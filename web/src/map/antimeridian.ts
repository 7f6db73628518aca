// Polygons and lines that cross the antimeridian or enclose a pole, made drawable in -180..180:
// rings are unwrapped, closed over their pole, and clipped into the pieces on each side of 180.
export type Point = [number, number];
export type Ring = Point[];
export type PolygonRings = Ring[];

// Shifts points by 360° so that no step along the ring jumps by more than 180°.
export function unwrap(ring: Ring): Ring {
  const out: Ring = [];
  let shift = 0;
  for (let i = 0; i < ring.length; i++) {
    const [lon, lat] = ring[i];
    if (i > 0) {
      const previous = ring[i - 1][0];
      if (lon - previous > 180) shift -= 360;
      else if (lon - previous < -180) shift += 360;
    }
    out.push([lon + shift, lat]);
  }
  return out;
}

// An unwrapped outer ring whose ends lie 180° or more apart encircles a pole: it is closed along it.
export function closeOverPole(ring: Ring): Ring {
  if (ring.length < 2) return ring;
  const first = ring[0];
  const last = ring[ring.length - 1];
  if (Math.abs(last[0] - first[0]) < 180) return ring;
  const meanLat = ring.reduce((sum, p) => sum + p[1], 0) / ring.length;
  const pole = meanLat < 0 ? -90 : 90;
  return [...ring, [last[0], pole], [first[0], pole], first];
}

// Keeps the part of a ring on one side of the meridian x (keepAbove: x and east of it), inserting
// the crossings with their latitudes interpolated linearly.
function clipSide(ring: Ring, x: number, keepAbove: boolean): Ring {
  const inside = (p: Point): boolean => (keepAbove ? p[0] >= x : p[0] <= x);
  const out: Ring = [];
  for (let i = 0; i < ring.length; i++) {
    const a = ring[i];
    const b = ring[(i + 1) % ring.length];
    const aIn = inside(a);
    const bIn = inside(b);
    if (aIn) out.push(a);
    if (aIn !== bIn && a[0] !== b[0]) {
      const t = (x - a[0]) / (b[0] - a[0]);
      out.push([x, a[1] + t * (b[1] - a[1])]);
    }
  }
  return out;
}

function openRing(ring: Ring): Ring {
  const n = ring.length;
  if (n > 1 && ring[0][0] === ring[n - 1][0] && ring[0][1] === ring[n - 1][1]) return ring.slice(0, -1);
  return ring;
}

function closeRing(ring: Ring): Ring {
  const first = ring[0];
  const last = ring[ring.length - 1];
  return first[0] === last[0] && first[1] === last[1] ? ring : [...ring, first];
}

export function ringArea(ring: Ring): number {
  let sum = 0;
  for (let i = 0; i < ring.length; i++) {
    const a = ring[i];
    const b = ring[(i + 1) % ring.length];
    sum += a[0] * b[1] - b[0] * a[1];
  }
  return Math.abs(sum) / 2;
}

const minArea = 1e-9;

// The up to three pieces of an unwrapped ring: inside -180..180, west of -180 moved east by 360,
// east of 180 moved west by 360; slivers are dropped, and each piece is closed.
export function clipAtAntimeridian(unwrapped: Ring): Ring[] {
  const open = openRing(unwrapped);
  const pieces: Ring[] = [
    clipSide(clipSide(open, -180, true), 180, false),
    clipSide(open, -180, false).map(([x, y]) => [x + 360, y] as Point),
    clipSide(open, 180, true).map(([x, y]) => [x - 360, y] as Point),
  ];
  return pieces.filter((p) => p.length >= 3 && ringArea(p) > minArea).map(closeRing);
}

// Even-odd ray test.
export function ringContains(ring: Ring, [x, y]: Point): boolean {
  let inside = false;
  for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
    const [xi, yi] = ring[i];
    const [xj, yj] = ring[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// One polygon (outer ring, then holes) as the polygons that draw it within -180..180.
export function treatPolygon(rings: PolygonRings): PolygonRings[] {
  if (rings.length === 0) return [];
  const outers = clipAtAntimeridian(closeOverPole(unwrap(rings[0])));
  const polygons: PolygonRings[] = outers.map((o) => [o]);
  for (const hole of rings.slice(1)) {
    for (const piece of clipAtAntimeridian(unwrap(hole))) {
      const home = polygons.find((p) => ringContains(p[0], piece[0]));
      if (home) home.push(piece);
    }
  }
  return polygons;
}

export interface PolygonFeature {
  type: "Feature";
  properties: Record<string, never>;
  geometry: { type: "Polygon"; coordinates: PolygonRings };
}

// Polygon or MultiPolygon geometries as Polygon features, each through the treatment.
export function polygonFeatures(geometries: { type: string; coordinates: unknown }[]): PolygonFeature[] {
  const out: PolygonFeature[] = [];
  for (const g of geometries) {
    const polygons =
      g.type === "Polygon" ? [g.coordinates as PolygonRings] : g.type === "MultiPolygon" ? (g.coordinates as PolygonRings[]) : [];
    for (const p of polygons)
      for (const piece of treatPolygon(p)) out.push({ type: "Feature", properties: {}, geometry: { type: "Polygon", coordinates: piece } });
  }
  return out;
}

// Splits a line where a step jumps more than 180° in longitude: the first piece ends on the
// antimeridian and the next starts on its other side, at the crossing's interpolated latitude.
export function splitAtJumps(line: Ring): Ring[] {
  const pieces: Ring[] = [];
  let current: Ring = [];
  for (let i = 0; i < line.length; i++) {
    const p = line[i];
    if (i > 0) {
      const a = line[i - 1];
      const d = p[0] - a[0];
      if (Math.abs(d) > 180) {
        const edge = d < 0 ? 180 : -180; // the side a leaves by
        const bx = p[0] + (d < 0 ? 360 : -360);
        const t = bx === a[0] ? 0 : (edge - a[0]) / (bx - a[0]);
        const lat = a[1] + t * (p[1] - a[1]);
        current.push([edge, lat]);
        pieces.push(current);
        current = [[-edge, lat]];
      }
    }
    current.push(p);
  }
  pieces.push(current);
  return pieces.filter((piece) => piece.length >= 2);
}

const onFrame = ([lon, lat]: Point): boolean => lon > 179.999 || lon < -179.999 || lat < -89.999;

// Cuts a line wherever two successive points both lie on the world's frame (the antimeridian or the
// bottom edge), so that the edges made by clipping are not drawn as coast or border.
export function cutFrameEdges(line: Ring): Ring[] {
  const pieces: Ring[] = [];
  let current: Ring = [];
  for (let i = 0; i < line.length; i++) {
    if (i > 0 && onFrame(line[i - 1]) && onFrame(line[i])) {
      pieces.push(current);
      current = [];
    }
    current.push(line[i]);
  }
  pieces.push(current);
  return pieces.filter((piece) => piece.length >= 2);
}
