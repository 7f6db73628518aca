// The fleet's hull drawn on the graphics card: its outline, and a signed distance field of it, so
// that one small texture gives a sharp hull at any size with a halo of any width around it.

// The outline in image pixels around the boat's place, bow up (y grows downwards): a curve from the
// bow to each corner of the flat stern.
const bow = [0, -12];
const starboard = [
  [5, -4],
  [5, 5],
  [3.5, 11],
];
const port = [
  [-5, 5],
  [-5, -4],
  [0, -12],
];

function cubic(from: number[], c: number[][], steps: number, out: number[][]): void {
  const pts = [from, ...c];
  for (let i = 1; i <= steps; i++) {
    const t = i / steps;
    const u = 1 - t;
    const w = [u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t];
    out.push([0, 1].map((k) => pts.reduce((a, p, j) => a + w[j] * p[k], 0)));
  }
}

// The outline as a closed polygon (its last point joins the first), from the bow clockwise.
export function hullOutline(steps = 24): number[][] {
  const out: number[][] = [bow];
  cubic(bow, starboard, steps, out);
  // The stern straight across, then back up to the bow, which opens the polygon again.
  out.push([-3.5, 11]);
  cubic([-3.5, 11], port, steps, out);
  out.pop();
  return out;
}

function inside(poly: number[][], x: number, y: number): boolean {
  let odd = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const [xi, yi] = poly[i];
    const [xj, yj] = poly[j];
    if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) odd = !odd;
  }
  return odd;
}

function toSegment(x: number, y: number, a: number[], b: number[]): number {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const t = Math.max(0, Math.min(1, ((x - a[0]) * dx + (y - a[1]) * dy) / (dx * dx + dy * dy || 1)));
  return Math.hypot(x - a[0] - t * dx, y - a[1] - t * dy);
}

// The texture's box in image pixels around the boat's place (wide enough for the widest halo) and
// its texels per image pixel.
export const hullBox = { width: 24, height: 32 };
export const hullTexels = 2;
// The part of the box a hull is drawn over, in image pixels: the hull (4.37 px wide each side at its
// widest) and 2.9 px around it for the widest halo and the smoothed edge, so that the graphics card
// shades no more of the box than it must.
export const hullQuad = { left: -7.3, top: -14.9, right: 7.3, bottom: 13.9 };
// The distances a texel holds, either side of the outline, in image pixels.
export const hullRange = 8;

// The signed distance to the outline (negative inside) at each texel's centre, row by row from the
// box's top, stored as 0.5 - d / (2 range) in a byte.
export function hullDistances(): { width: number; height: number; texels: Uint8Array } {
  const poly = hullOutline();
  const width = hullBox.width * hullTexels;
  const height = hullBox.height * hullTexels;
  const texels = new Uint8Array(width * height);
  for (let r = 0; r < height; r++) {
    for (let c = 0; c < width; c++) {
      const x = (c + 0.5) / hullTexels - hullBox.width / 2;
      const y = (r + 0.5) / hullTexels - hullBox.height / 2;
      let d = Number.POSITIVE_INFINITY;
      for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) d = Math.min(d, toSegment(x, y, poly[j], poly[i]));
      const signed = inside(poly, x, y) ? -d : d;
      texels[r * width + c] = Math.round(Math.max(0, Math.min(1, 0.5 - signed / (2 * hullRange))) * 255);
    }
  }
  return { width, height, texels };
}

// A texel's value back to the signed distance, as the shader reads it.
export const distanceOf = (texel: number): number => (0.5 - texel / 255) * 2 * hullRange;
