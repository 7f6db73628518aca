// Contour lines of a grid by marching squares, for the isobars' labels: per cell the crossings of a
// level on its edges joined by the sixteen cases (saddles by the cell's mean), crossings shared with
// the neighbouring cells, then the segments chained into lines and the lines cut beyond ±80°.

export const maxValues = 100_000;

// The stride that thins an area of cells to at most about 100 000 values.
export const strideFor = (cells: number): number => Math.max(1, Math.ceil(Math.sqrt(cells / maxValues)));

// Edges of a cell: 0 top, 1 right, 2 bottom, 3 left; corners top-left, top-right, bottom-right, bottom-left.
type Edge = 0 | 1 | 2 | 3;
const plain: Record<number, [Edge, Edge][]> = {
  1: [[3, 2]],
  2: [[2, 1]],
  3: [[3, 1]],
  4: [[0, 1]],
  6: [[0, 2]],
  7: [[3, 0]],
  8: [[3, 0]],
  9: [[0, 2]],
  11: [[0, 1]],
  12: [[3, 1]],
  13: [[2, 1]],
  14: [[3, 2]],
};

// The case of a cell (8 top-left, 4 top-right, 2 bottom-right, 1 bottom-left at or above the level)
// and its segments as pairs of edges.
export function cellSegments(corners: [number, number, number, number], level: number): [Edge, Edge][] {
  const [tl, tr, br, bl] = corners;
  const c = (tl >= level ? 8 : 0) | (tr >= level ? 4 : 0) | (br >= level ? 2 : 0) | (bl >= level ? 1 : 0);
  const highJoined = (tl + tr + br + bl) / 4 >= level;
  // Saddles: joined high corners leave the low corners cut off, else the high ones are.
  if (c === 5)
    return highJoined
      ? [
          [3, 0],
          [1, 2],
        ]
      : [
          [0, 1],
          [3, 2],
        ];
  if (c === 10)
    return highJoined
      ? [
          [0, 1],
          [3, 2],
        ]
      : [
          [3, 0],
          [1, 2],
        ];
  return plain[c] ?? [];
}

export interface Grid {
  nx: number;
  ny: number;
  values: Float32Array;
}

export type Line = [number, number][];

// A segment between two crossings, each named by its edge: 2 × (row × nx + column), plus 1 for a
// vertical edge, so that neighbouring cells name a shared crossing alike.
export interface Segment {
  keys: [number, number];
  points: [[number, number], [number, number]];
}

// Evenly spaced levels: first, first + step, … (count of them).
export interface Levels {
  first: number;
  step: number;
  count: number;
}

// The segments of every level in one pass over the cells, in index space (x right, y down). Cells
// with a missing value, a range of 10 000 or more, or that skip() leaves out give none.
export function levelsSegments(g: Grid, levels: Levels, skip: (i: number, j: number) => boolean = () => false): Segment[][] {
  const out: Segment[][] = Array.from({ length: levels.count }, () => []);
  const v = g.values;
  const nx = g.nx;
  for (let j = 0; j + 1 < g.ny; j++) {
    for (let i = 0; i + 1 < nx; i++) {
      const tl = v[j * nx + i] as number;
      const tr = v[j * nx + i + 1] as number;
      const br = v[(j + 1) * nx + i + 1] as number;
      const bl = v[(j + 1) * nx + i] as number;
      const lo = Math.min(tl, tr, br, bl);
      const hi = Math.max(tl, tr, br, bl);
      // NaN makes both NaN and every test below false.
      if (!(hi - lo < 10_000)) continue;
      const k0 = Math.max(0, Math.floor((lo - levels.first) / levels.step) + 1);
      const k1 = Math.min(levels.count - 1, Math.floor((hi - levels.first) / levels.step));
      if (k1 < k0 || skip(i, j)) continue;
      for (let k = k0; k <= k1; k++) {
        const level = levels.first + k * levels.step;
        if (level <= lo || level > hi) continue;
        const pairs = cellSegments([tl, tr, br, bl], level);
        for (const [e1, e2] of pairs) {
          (out[k] as Segment[]).push({
            keys: [edgeKey(nx, i, j, e1), edgeKey(nx, i, j, e2)],
            points: [crossing(i, j, e1, tl, tr, br, bl, level), crossing(i, j, e2, tl, tr, br, bl, level)],
          });
        }
      }
    }
  }
  return out;
}

function edgeKey(nx: number, i: number, j: number, e: Edge): number {
  if (e === 0) return 2 * (j * nx + i);
  if (e === 2) return 2 * ((j + 1) * nx + i);
  if (e === 3) return 2 * (j * nx + i) + 1;
  return 2 * (j * nx + i + 1) + 1;
}

// Where the level crosses an edge, linearly between its two corners.
function crossing(i: number, j: number, e: Edge, tl: number, tr: number, br: number, bl: number, level: number): [number, number] {
  if (e === 0) return [i + (level - tl) / (tr - tl), j];
  if (e === 1) return [i + 1, j + (level - tr) / (br - tr)];
  if (e === 2) return [i + (level - bl) / (br - bl), j + 1];
  return [i, j + (level - tl) / (bl - tl)];
}

// The segments of one level.
export function levelSegments(g: Grid, level: number, skip?: (i: number, j: number) => boolean): Segment[] {
  return levelsSegments(g, { first: level, step: 1, count: 1 }, skip)[0] as Segment[];
}

// Chains segments through their shared crossings; lines of fewer than 4 points are dropped.
export function chain(segments: Segment[]): Line[] {
  // A crossing is shared by at most two segments.
  const first = new Map<number, number>();
  const second = new Map<number, number>();
  segments.forEach((s, n) => {
    for (const k of s.keys) {
      if (first.has(k)) second.set(k, n);
      else first.set(k, n);
    }
  });
  const used = new Uint8Array(segments.length);
  const lines: Line[] = [];
  const next = (k: number): number | undefined => {
    const a = first.get(k);
    if (a !== undefined && used[a] === 0) return a;
    const b = second.get(k);
    return b !== undefined && used[b] === 0 ? b : undefined;
  };
  const extend = (line: Line, key: number): void => {
    let k = key;
    for (;;) {
      const n = next(k);
      if (n === undefined) return;
      used[n] = 1;
      const s = segments[n] as Segment;
      const far = s.keys[0] === k ? 1 : 0;
      line.push(s.points[far]);
      k = s.keys[far];
    }
  };
  segments.forEach((s, n) => {
    if (used[n] === 1) return;
    used[n] = 1;
    const ahead: Line = [s.points[0], s.points[1]];
    extend(ahead, s.keys[1]);
    const behind: Line = [];
    extend(behind, s.keys[0]);
    const line = behind.length > 0 ? [...behind.reverse(), ...ahead] : ahead;
    if (line.length >= 4) lines.push(line);
  });
  return lines;
}

// A line in longitude and latitude cut where it passes beyond ±80°; pieces of one point go.
export function cutAt80(line: Line): Line[] {
  const pieces: Line[] = [];
  let piece: Line = [];
  for (const p of line) {
    if (Math.abs(p[1]) <= 80) piece.push(p);
    else {
      if (piece.length > 1) pieces.push(piece);
      piece = [];
    }
  }
  if (piece.length > 1) pieces.push(piece);
  return pieces;
}
