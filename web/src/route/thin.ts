// The isochrones to draw: where the front did not move (at a coast, against the wind) its points
// would be drawn over the previous ones, so they are hidden; lines break there and across gaps.
import { distanceNm, bearing, flatX, flatY, segmentNm } from "./geo";

export interface TimedLines {
  t: number;
  lines: [number, number][][];
}

const sixHours = 6 * 3_600_000;
const key = (ix: number, iy: number): number => (ix + 50_000) * 100_000 + (iy + 50_000);

function median(values: number[]): number {
  if (values.length === 0) return 0;
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

export function breakLength(lines: [number, number][][]): number {
  const lengths: number[] = [];
  for (const line of lines)
    for (let i = 1; i < line.length; i++) lengths.push(distanceNm(line[i - 1][1], line[i - 1][0], line[i][1], line[i][0]));
  return Math.max(5, 4 * median(lengths));
}

// The previous isochrone's segments no longer than its break length, in 2 NM cells.
function segmentGrid(lines: [number, number][][], limit: number): Map<number, [[number, number], [number, number]][]> {
  const grid = new Map<number, [[number, number], [number, number]][]>();
  const reach = 0.4;
  for (const line of lines) {
    for (let i = 1; i < line.length; i++) {
      const a = line[i - 1];
      const b = line[i];
      if (distanceNm(a[1], a[0], b[1], b[0]) > limit) continue;
      const x0 = Math.floor((Math.min(flatX(a[0], a[1]), flatX(b[0], b[1])) - reach) / 2);
      const x1 = Math.floor((Math.max(flatX(a[0], a[1]), flatX(b[0], b[1])) + reach) / 2);
      const y0 = Math.floor((Math.min(flatY(a[1]), flatY(b[1])) - reach) / 2);
      const y1 = Math.floor((Math.max(flatY(a[1]), flatY(b[1])) + reach) / 2);
      // A segment across the antimeridian spans the world in this frame: it is kept out of the cells.
      if (x1 - x0 > 200) continue;
      for (let ix = x0; ix <= x1; ix++) {
        for (let iy = y0; iy <= y1; iy++) {
          const k = key(ix, iy);
          const cell = grid.get(k);
          if (cell) cell.push([a, b]);
          else grid.set(k, [[a, b]]);
        }
      }
    }
  }
  return grid;
}

// Every point drawn so far with its time, in 1 NM cells.
class PointGrid {
  private cells = new Map<number, { p: [number, number]; t: number }[]>();

  add(p: [number, number], t: number): void {
    const k = key(Math.floor(flatX(p[0], p[1])), Math.floor(flatY(p[1])));
    const cell = this.cells.get(k);
    if (cell) cell.push({ p, t });
    else this.cells.set(k, [{ p, t }]);
  }

  near(p: [number, number], since: number, before: number): boolean {
    const ix = Math.floor(flatX(p[0], p[1]));
    const iy = Math.floor(flatY(p[1]));
    for (let dx = -1; dx <= 1; dx++) {
      for (let dy = -1; dy <= 1; dy++) {
        for (const q of this.cells.get(key(ix + dx, iy + dy)) ?? []) {
          if (q.t >= since && q.t < before && distanceNm(p[1], p[0], q.p[1], q.p[0]) <= 1) return true;
        }
      }
    }
    return false;
  }
}

export function thinIsochrones(isochrones: TimedLines[], start: { lat: number; lon: number }): TimedLines[] {
  const out: TimedLines[] = [];
  const seen = new PointGrid();
  let previous: { grid: Map<number, [[number, number], [number, number]][]> } | null = null;
  for (const iso of isochrones) {
    const limit = breakLength(iso.lines);
    const kept: [number, number][][] = [];
    for (const line of iso.lines) {
      let current: [number, number][] = [];
      let last: { p: [number, number]; d: number; b: number } | null = null;
      const close = (): void => {
        if (current.length >= 2) kept.push(current);
        current = [];
      };
      for (const p of line) {
        const d = distanceNm(start.lat, start.lon, p[1], p[0]);
        const b = bearing(start.lat, start.lon, p[1], p[0]);
        const cell = previous?.grid.get(key(Math.floor(flatX(p[0], p[1]) / 2), Math.floor(flatY(p[1]) / 2)));
        const hidden = (cell?.some(([a, c]) => segmentNm(p, a, c) <= 0.4) ?? false) || seen.near(p, iso.t - sixHours, iso.t);
        if (hidden) {
          close();
          last = null;
          continue;
        }
        if (last) {
          const gap = distanceNm(last.p[1], last.p[0], p[1], p[0]);
          let db = Math.abs(b - last.b);
          if (db > Math.PI) db = 2 * Math.PI - db;
          if (gap > limit || Math.abs(d - last.d) > 3 * Math.min(d, last.d) * db + 1) close();
        }
        current.push(p);
        last = { p, d, b };
      }
      close();
    }
    for (const line of iso.lines) for (const p of line) seen.add(p, iso.t);
    previous = { grid: segmentGrid(iso.lines, limit) };
    out.push({ t: iso.t, lines: kept });
  }
  return out;
}

// Thinned once per route: keyed by the answer's own list, which a route keeps for its life.
const cache = new WeakMap<object, TimedLines[]>();

export function thinnedOnce(isochrones: { t: string; lines: [number, number][][] }[], start: { lat: number; lon: number }): TimedLines[] {
  let out = cache.get(isochrones);
  if (!out) {
    out = thinIsochrones(
      isochrones.map((i) => ({ t: Date.parse(i.t), lines: i.lines })),
      start,
    );
    cache.set(isochrones, out);
  }
  return out;
}
