// The speed table's drawing: cells by TWA row and TWS column, the sail regions and their labels,
// the speed ramp.
import type { TableAnswer } from "./types";

export const cell = { w: 6, h: 7.5, left: 26, top: 6, right: 4, bottom: 18 } as const;

export const tableSize = (t: TableAnswer): { width: number; height: number } => ({
  width: cell.left + t.tws.length * cell.w + cell.right,
  height: cell.top + t.twa.length * cell.h + cell.bottom,
});

// The cells drawn as one path per colour, each row's run of one colour a single rectangle: some
// twenty elements to create and style instead of one per cell.
export function cellPaths(t: TableAnswer, fill: (row: number, col: number) => string): { fill: string; d: string }[] {
  const paths = new Map<string, string[]>();
  const cols = t.tws.length;
  for (let row = 0; row < t.twa.length; row++) {
    const y = cell.top + row * cell.h;
    for (let col = 0; col < cols; ) {
      const colour = fill(row, col);
      let end = col + 1;
      while (end < cols && fill(row, end) === colour) end++;
      const w = (end - col) * cell.w;
      const d = paths.get(colour) ?? [];
      if (d.length === 0) paths.set(colour, d);
      d.push(`M${cell.left + col * cell.w} ${y}h${w}v${cell.h}h${-w}z`);
      col = end;
    }
  }
  return [...paths].map(([colour, d]) => ({ fill: colour, d: d.join("") }));
}

// The cell under a point of the chart (in its units), or null outside the cells.
export function cellAt(t: TableAnswer, x: number, y: number): [number, number] | null {
  const row = Math.floor((y - cell.top) / cell.h);
  const col = Math.floor((x - cell.left) / cell.w);
  return row >= 0 && col >= 0 && row < t.twa.length && col < t.tws.length ? [row, col] : null;
}

const rampFrom = [0x0d, 0x36, 0x6b];
const rampTo = [0xcd, 0xe2, 0xfb];
export const rampSteps = 13;
const hex = (n: number): string => Math.round(n).toString(16).padStart(2, "0");

export const rampColour = (i: number): string => `#${rampFrom.map((a, k) => hex(a + ((rampTo[k] - a) * i) / (rampSteps - 1))).join("")}`;

// The ramp's colour of a speed against the table's maximum.
export function speedColour(speed: number, max: number): string {
  const share = max > 0 ? Math.max(0, speed) / max : 0;
  return rampColour(Math.min(rampSteps - 1, Math.floor(share * rampSteps)));
}

export interface Region {
  sail: number;
  size: number;
  // The labelled cell: the region's cell nearest its centroid.
  row: number;
  col: number;
}

// The regions of one best sail (cells joined by a side; cells without speed belong to none).
export function sailRegions(t: TableAnswer): Region[] {
  const rows = t.twa.length;
  const cols = t.tws.length;
  const seen = new Uint8Array(rows * cols);
  const out: Region[] = [];
  for (let r0 = 0; r0 < rows; r0++) {
    for (let c0 = 0; c0 < cols; c0++) {
      if (seen[r0 * cols + c0] || !(t.speed[r0][c0] > 0)) continue;
      const sail = t.sail[r0][c0];
      const cells: [number, number][] = [];
      const stack: [number, number][] = [[r0, c0]];
      seen[r0 * cols + c0] = 1;
      while (stack.length > 0) {
        const [r, c] = stack.pop() as [number, number];
        cells.push([r, c]);
        for (const [dr, dc] of [
          [1, 0],
          [-1, 0],
          [0, 1],
          [0, -1],
        ]) {
          const nr = r + dr;
          const nc = c + dc;
          if (nr < 0 || nc < 0 || nr >= rows || nc >= cols || seen[nr * cols + nc]) continue;
          if (!(t.speed[nr][nc] > 0) || t.sail[nr][nc] !== sail) continue;
          seen[nr * cols + nc] = 1;
          stack.push([nr, nc]);
        }
      }
      const cr = cells.reduce((a, [r]) => a + r, 0) / cells.length;
      const cc = cells.reduce((a, [, c]) => a + c, 0) / cells.length;
      let best = cells[0];
      let bestD = Number.POSITIVE_INFINITY;
      for (const [r, c] of cells) {
        const d = (r - cr) ** 2 + (c - cc) ** 2;
        if (d < bestD) {
          bestD = d;
          best = [r, c];
        }
      }
      out.push({ sail, size: cells.length, row: best[0], col: best[1] });
    }
  }
  return out;
}

export const labelledRegions = (t: TableAnswer): Region[] => sailRegions(t).filter((r) => r.size >= 8);

// The index nearest a value in a list of axis values.
export function nearestIndex(values: readonly number[], v: number): number {
  let best = 0;
  for (let i = 1; i < values.length; i++) if (Math.abs(values[i] - v) < Math.abs(values[best] - v)) best = i;
  return best;
}

// The axis labels: TWA every 30°, TWS every 10 display units (20 in km/h), placed by the column
// the unit's value falls on.
export const twaLabels = (t: TableAnswer): number[] => t.twa.map((a, i) => (a % 30 === 0 ? i : -1)).filter((i) => i >= 0);

export function twsLabels(t: TableAnswer, toUnit: (kt: number) => number, every: number): { value: number; x: number }[] {
  const last = t.tws[t.tws.length - 1] ?? 0;
  const first = t.tws[0] ?? 0;
  const span = last - first;
  const out: { value: number; x: number }[] = [];
  if (span <= 0) return out;
  const colOf = (kt: number): number => ((kt - first) / span) * (t.tws.length - 1);
  for (let v = 0; v <= toUnit(last) + 1e-9; v += every) {
    const kt = v / toUnit(1);
    if (kt < first - 1e-9) continue;
    out.push({ value: v, x: cell.left + (colOf(kt) + 0.5) * cell.w });
  }
  return out;
}
