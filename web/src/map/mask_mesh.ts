// The land mask's triangles: polygons projected to Web Mercator units, cut into triangles by ear
// clipping, and each triangle halved along its longest edge until no edge is longer than the
// level's tolerance (in degrees at the edge's latitude) or 12 halvings deep.
import earcut from "earcut";
import type { PolygonRings } from "./antimeridian";

export type MaskLevel = "110m" | "50m" | "10m";
export const maskTolerance: Record<MaskLevel, number> = { "110m": 1, "50m": 1, "10m": 0.6 };
export const maxDepth = 12;

const maxLat = 89.99;

export function mercatorX(lon: number): number {
  return (lon + 180) / 360;
}

export function mercatorY(lat: number): number {
  const phi = (Math.max(-maxLat, Math.min(maxLat, lat)) * Math.PI) / 180;
  return 0.5 - Math.log(Math.tan(Math.PI / 4 + phi / 2)) / (2 * Math.PI);
}

export function latitudeOf(y: number): number {
  return (Math.atan(Math.sinh(Math.PI * (1 - 2 * y))) * 180) / Math.PI;
}

// An edge's length in degrees: its projected length × 360 × the cosine of its midpoint's latitude.
export function edgeDegrees(ax: number, ay: number, bx: number, by: number): number {
  const lat = latitudeOf((ay + by) / 2);
  return Math.hypot(bx - ax, by - ay) * 360 * Math.cos((lat * Math.PI) / 180);
}

class Growable {
  data = new Float32Array(1 << 16);
  length = 0;
  capped = 0; // triangles left longer than the tolerance at the depth limit
  push6(a: number, b: number, c: number, d: number, e: number, f: number): void {
    if (this.length + 6 > this.data.length) {
      const next = new Float32Array(this.data.length * 2);
      next.set(this.data);
      this.data = next;
    }
    const at = this.length;
    this.data[at] = a;
    this.data[at + 1] = b;
    this.data[at + 2] = c;
    this.data[at + 3] = d;
    this.data[at + 4] = e;
    this.data[at + 5] = f;
    this.length += 6;
  }
}

function subdivide(
  out: Growable,
  ax: number,
  ay: number,
  bx: number,
  by: number,
  cx: number,
  cy: number,
  tolerance: number,
  depth: number,
): void {
  const ab = edgeDegrees(ax, ay, bx, by);
  const bc = edgeDegrees(bx, by, cx, cy);
  const ca = edgeDegrees(cx, cy, ax, ay);
  const longest = Math.max(ab, bc, ca);
  if (longest <= tolerance || depth >= maxDepth) {
    if (longest > tolerance) out.capped++;
    out.push6(ax, ay, bx, by, cx, cy);
    return;
  }
  if (longest === ab) {
    const mx = (ax + bx) / 2;
    const my = (ay + by) / 2;
    subdivide(out, ax, ay, mx, my, cx, cy, tolerance, depth + 1);
    subdivide(out, mx, my, bx, by, cx, cy, tolerance, depth + 1);
  } else if (longest === bc) {
    const mx = (bx + cx) / 2;
    const my = (by + cy) / 2;
    subdivide(out, ax, ay, bx, by, mx, my, tolerance, depth + 1);
    subdivide(out, ax, ay, mx, my, cx, cy, tolerance, depth + 1);
  } else {
    const mx = (cx + ax) / 2;
    const my = (cy + ay) / 2;
    subdivide(out, ax, ay, bx, by, mx, my, tolerance, depth + 1);
    subdivide(out, mx, my, bx, by, cx, cy, tolerance, depth + 1);
  }
}

export interface MaskMesh {
  vertices: Float32Array; // x, y per vertex, three vertices per triangle
  triangles: number;
  capped: number;
}

export function maskMesh(polygons: PolygonRings[], level: MaskLevel): MaskMesh {
  const tolerance = maskTolerance[level];
  const out = new Growable();
  for (const rings of polygons) {
    const flat: number[] = [];
    const holes: number[] = [];
    rings.forEach((ring, i) => {
      if (i > 0) holes.push(flat.length / 2);
      for (const [lon, lat] of ring) flat.push(mercatorX(lon), mercatorY(lat));
    });
    const index = earcut(flat, holes, 2);
    for (let i = 0; i < index.length; i += 3) {
      const a = index[i] * 2;
      const b = index[i + 1] * 2;
      const c = index[i + 2] * 2;
      subdivide(out, flat[a], flat[a + 1], flat[b], flat[b + 1], flat[c], flat[c + 1], tolerance, 0);
    }
  }
  const vertices = out.data.slice(0, out.length);
  return { vertices, triangles: vertices.length / 6, capped: out.capped };
}
