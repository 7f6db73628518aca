// The isobars' labels: contour lines of the mixed half-resolution pressure grids, every 4 hPa,
// thinned by the stride, in longitude and latitude with their level's text and bold flag.
import type { Units } from "../units/units";
import { convertPressure } from "../units/units";
import { pressureDecimals } from "../units/formats";
import { chain, cutAt80, levelSegments, strideFor, type Line } from "./contours";
import type { ValuesAnswer } from "./grid_answer";
import { isobarBold, isobarStep } from "./isobar_layer";

export const isobarLabel = (hpa: number, unit: Units["pressure"]): string =>
  convertPressure(hpa, unit).toFixed(pressureDecimals(unit, true));

// The grid pair mixed by the bracket's share and thinned by the stride; none when the sizes differ.
export function mixedGrid(a: ValuesAnswer, b: ValuesAnswer | null, mix: number): ValuesAnswer | null {
  const h = a.header;
  if (b && (b.header.nx !== h.nx || b.header.ny !== h.ny)) return null;
  const s = strideFor(h.nx * h.ny);
  const nx = Math.ceil(h.nx / s);
  const ny = Math.ceil(h.ny / s);
  const values = new Float32Array(nx * ny);
  for (let r = 0; r < ny; r++) {
    for (let c = 0; c < nx; c++) {
      const i = r * s * h.nx + c * s;
      const va = a.values[i] as number;
      values[r * nx + c] = b ? va + ((b.values[i] as number) - va) * mix : va;
    }
  }
  return { header: { ...h, nx, ny, dx: h.dx * s, dy: h.dy * s }, values };
}

export function isobarLabelLines(
  grid: ValuesAnswer,
  unit: Units["pressure"],
  skip?: (lon: number, lat: number) => boolean,
): GeoJSON.FeatureCollection {
  const h = grid.header;
  let lo = Number.POSITIVE_INFINITY;
  let hi = Number.NEGATIVE_INFINITY;
  for (const v of grid.values) {
    if (!Number.isFinite(v)) continue;
    lo = Math.min(lo, v);
    hi = Math.max(hi, v);
  }
  const features: GeoJSON.Feature[] = [];
  const place = (line: Line): Line => line.map(([x, y]) => [h.lo1 + x * h.dx, h.la1 - y * h.dy]);
  const cellSkip = skip ? (i: number, j: number) => skip(h.lo1 + (i + 0.5) * h.dx, h.la1 - (j + 0.5) * h.dy) : undefined;
  for (let k = Math.ceil((lo - 1000) / isobarStep); k <= Math.floor((hi - 1000) / isobarStep); k++) {
    if (k + 64 < 0 || k + 64 > 127) continue;
    const level = 1000 + k * isobarStep;
    for (const line of chain(levelSegments({ nx: h.nx, ny: h.ny, values: grid.values }, level, cellSkip))) {
      for (const piece of cutAt80(place(line))) {
        features.push({
          type: "Feature",
          properties: { label: isobarLabel(level, unit), bold: isobarBold(level) },
          geometry: { type: "LineString", coordinates: piece },
        });
      }
    }
  }
  return { type: "FeatureCollection", features };
}
