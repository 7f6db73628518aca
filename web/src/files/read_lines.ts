// What every route file reader gives, and the cleaning its lines get before they are stored.
export type LonLat = [number, number];

export interface ReadRoute {
  // The file's own name for it; empty when it has none.
  name: string;
  kind: "track" | "route";
  lines: LonLat[][];
}

const real = (lon: number, lat: number): boolean =>
  Number.isFinite(lon) && Number.isFinite(lat) && Math.abs(lat) <= 90 && Math.abs(lon) <= 360;

// Only real positions stay; each longitude after a line's first is moved by whole turns next to
// the one before, so that a line crosses the antimeridian continuously; lines of fewer than two
// points go. Once only: the moved longitudes of a line round the world pass 360.
export function cleanLines(lines: LonLat[][]): LonLat[][] {
  const out: LonLat[][] = [];
  for (const line of lines) {
    const kept: LonLat[] = [];
    for (const [lon, lat] of line) {
      if (!real(lon, lat)) continue;
      const previous = kept.at(-1);
      kept.push([previous ? lon + 360 * Math.round((previous[0] - lon) / 360) : lon, lat]);
    }
    if (kept.length >= 2) out.push(kept);
  }
  return out;
}

// Whether cleaning would leave any line: what a reader choosing between its kinds of line asks,
// before the one cleaning of the lines it gives.
export function hasLine(lines: LonLat[][]): boolean {
  return lines.some((line) => {
    let n = 0;
    for (const [lon, lat] of line) if (real(lon, lat) && ++n === 2) return true;
    return false;
  });
}

// A number from a file's text: blank is no number (Number would make it 0).
export function numberOf(text: string | null | undefined): number {
  if (text === null || text === undefined || text.trim() === "") return Number.NaN;
  return Number(text);
}
