// The isobars' labels: contour lines of the mixed half-resolution pressure grids, every 4 hPa,
// thinned by the stride, in longitude and latitude with their level's text and bold flag.
import type { Units } from "../units/units";
import { convertPressure } from "../units/units";
import { pressureDecimals } from "../units/formats";
import { strideFor } from "./contours";
import type { ValuesAnswer } from "./grid_answer";
import { isobarBold } from "./isobar_levels";
import { traceIsobars, type LevelLine } from "./isobar_trace";

export const isobarLabel = (hpa: number, unit: Units["pressure"]): string =>
  convertPressure(hpa, unit).toFixed(pressureDecimals(unit, true));

export interface Area {
  west: number;
  east: number;
  south: number;
  north: number;
}

// The labels' area: the view's bounds widened by a quarter of their span each way, the whole circle
// when the bounds are not finite or span 300° or more, latitudes within ±80.
export function labelArea(b: Area | null): Area {
  const finite = b !== null && [b.west, b.east, b.south, b.north].every(Number.isFinite);
  const latSpan = finite ? b.north - b.south : 0;
  const south = finite ? Math.max(-80, b.south - 0.25 * latSpan) : -80;
  const north = finite ? Math.min(80, b.north + 0.25 * latSpan) : 80;
  if (!finite || b.east - b.west >= 300) return { west: -180, east: 180, south, north };
  const lonSpan = b.east - b.west;
  return { west: b.west - 0.25 * lonSpan, east: b.east + 0.25 * lonSpan, south, north };
}

// The columns of the grid over the area: a global grid wraps (one whole turn at most), a regional
// one is cut to its own columns, with the area moved by a turn when that overlaps it better.
function columnsOver(h: ValuesAnswer["header"], area: Area): [number, number] {
  if (h.globalGrid) {
    const first = Math.floor((area.west - h.lo1) / h.dx);
    const last = Math.ceil((area.east - h.lo1) / h.dx);
    return [first, Math.min(last, first + h.nx)];
  }
  let best: [number, number] = [0, -1];
  for (const shift of [0, -360, 360]) {
    const first = Math.max(0, Math.floor((area.west + shift - h.lo1) / h.dx));
    const last = Math.min(h.nx - 1, Math.ceil((area.east + shift - h.lo1) / h.dx));
    if (last - first > best[1] - best[0]) best = [first, last];
  }
  return best;
}

// The grid pair mixed by the bracket's share over the area (the whole grid without one) and thinned
// by the stride; none when the sizes differ or nothing of the grid lies in the area.
export function mixedGrid(a: ValuesAnswer, b: ValuesAnswer | null, mix: number, area?: Area): ValuesAnswer | null {
  const h = a.header;
  if (b && (b.header.nx !== h.nx || b.header.ny !== h.ny)) return null;
  const [c0, c1] = area ? columnsOver(h, area) : [0, h.nx - 1];
  const r0 = area ? Math.max(0, Math.floor((h.la1 - area.north) / h.dy)) : 0;
  const r1 = area ? Math.min(h.ny - 1, Math.ceil((h.la1 - area.south) / h.dy)) : h.ny - 1;
  const cols = c1 - c0 + 1;
  const rows = r1 - r0 + 1;
  if (cols < 2 || rows < 2) return null;
  const s = strideFor(cols * rows);
  const nx = Math.ceil(cols / s);
  const ny = Math.ceil(rows / s);
  const values = new Float32Array(nx * ny);
  for (let r = 0; r < ny; r++) {
    const row = (r0 + r * s) * h.nx;
    for (let c = 0; c < nx; c++) {
      const i = row + ((((c0 + c * s) % h.nx) + h.nx) % h.nx);
      const va = a.values[i] as number;
      values[r * nx + c] = b ? va + ((b.values[i] as number) - va) * mix : va;
    }
  }
  return { header: { ...h, lo1: h.lo1 + c0 * h.dx, la1: h.la1 - r0 * h.dy, nx, ny, dx: h.dx * s, dy: h.dy * s }, values };
}

// The traced lines as the labels' features: the level's text in the pressure unit and its bold flag.
export function labelFeatures(lines: LevelLine[], unit: Units["pressure"]): GeoJSON.FeatureCollection {
  return {
    type: "FeatureCollection",
    features: lines.map((l) => ({
      type: "Feature",
      properties: { label: isobarLabel(l.level, unit), bold: isobarBold(l.level) },
      geometry: { type: "LineString", coordinates: l.coordinates },
    })),
  };
}

export function isobarLabelLines(
  grid: ValuesAnswer,
  unit: Units["pressure"],
  skip?: (lon: number, lat: number) => boolean,
): GeoJSON.FeatureCollection {
  return labelFeatures(traceIsobars(grid, skip), unit);
}
