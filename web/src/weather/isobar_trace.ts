// The isobars' lines for their labels, traced from a pressure grid: every level of 4 hPa within the
// grid's range, chained and cut beyond ±80°, in longitude and latitude. Kept free of the page's
// language and units so that the labels' worker can run it.
import { chain, cutAt80, levelsSegments, type Line } from "./contours";
import type { ValuesAnswer } from "./grid_answer";
import { isobarStep } from "./isobar_levels";

export interface LevelLine {
  level: number;
  coordinates: Line;
}

export function traceIsobars(grid: ValuesAnswer, skip?: (lon: number, lat: number) => boolean): LevelLine[] {
  const h = grid.header;
  let lo = Number.POSITIVE_INFINITY;
  let hi = Number.NEGATIVE_INFINITY;
  for (const v of grid.values) {
    if (!Number.isFinite(v)) continue;
    lo = Math.min(lo, v);
    hi = Math.max(hi, v);
  }
  const out: LevelLine[] = [];
  const place = (line: Line): Line => line.map(([x, y]) => [h.lo1 + x * h.dx, h.la1 - y * h.dy]);
  const cellSkip = skip ? (i: number, j: number) => skip(h.lo1 + (i + 0.5) * h.dx, h.la1 - (j + 0.5) * h.dy) : undefined;
  // Level indices from 1000 hPa, within −64..63.
  const kLo = Math.max(-64, Math.ceil((lo - 1000) / isobarStep));
  const kHi = Math.min(63, Math.floor((hi - 1000) / isobarStep));
  if (kHi < kLo) return out;
  const first = 1000 + kLo * isobarStep;
  const perLevel = levelsSegments({ nx: h.nx, ny: h.ny, values: grid.values }, { first, step: isobarStep, count: kHi - kLo + 1 }, cellSkip);
  perLevel.forEach((segments, n) => {
    const level = first + n * isobarStep;
    for (const line of chain(segments)) for (const piece of cutAt80(place(line))) out.push({ level, coordinates: piece });
  });
  return out;
}
