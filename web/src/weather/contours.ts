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

// The segments of one level over a grid, in index space (x right, y down), with their crossings' keys.
export function levelSegments(g: Grid, level: number, skip: (i: number, j: number) => boolean = () => false) {
  const at = (i: number, j: number): number => g.values[j * g.nx + i] as number;
  const segments: { keys: [string, string]; points: [[number, number], [number, number]] }[] = [];
  for (let j = 0; j + 1 < g.ny; j++) {
    for (let i = 0; i + 1 < g.nx; i++) {
      const corners: [number, number, number, number] = [at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)];
      if (corners.some((v) => !Number.isFinite(v))) continue;
      const lo = Math.min(...corners);
      const hi = Math.max(...corners);
      if (hi - lo >= 10_000 || level <= lo || level > hi || skip(i, j)) continue;
      const crossing = (e: Edge): { key: string; point: [number, number] } => {
        const [a, b, key, from, to]: [number, number, string, [number, number], [number, number]] =
          e === 0
            ? [corners[0], corners[1], `h${i},${j}`, [i, j], [i + 1, j]]
            : e === 1
              ? [corners[1], corners[2], `v${i + 1},${j}`, [i + 1, j], [i + 1, j + 1]]
              : e === 2
                ? [corners[3], corners[2], `h${i},${j + 1}`, [i, j + 1], [i + 1, j + 1]]
                : [corners[0], corners[3], `v${i},${j}`, [i, j], [i, j + 1]];
        const t = (level - a) / (b - a);
        return { key, point: [from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1])] };
      };
      for (const [e1, e2] of cellSegments(corners, level)) {
        const p = crossing(e1);
        const q = crossing(e2);
        segments.push({ keys: [p.key, q.key], points: [p.point, q.point] });
      }
    }
  }
  return segments;
}

// Chains segments through their shared crossings; lines of fewer than 4 points are dropped.
export function chain(segments: { keys: [string, string]; points: [[number, number], [number, number]] }[]): Line[] {
  const byKey = new Map<string, number[]>();
  segments.forEach((s, n) => {
    for (const k of s.keys) byKey.set(k, [...(byKey.get(k) ?? []), n]);
  });
  const used = new Set<number>();
  const lines: Line[] = [];
  const extend = (line: Line, key: string, forward: boolean): void => {
    let k = key;
    for (;;) {
      const next = (byKey.get(k) ?? []).find((n) => !used.has(n));
      if (next === undefined) return;
      used.add(next);
      const s = segments[next] as (typeof segments)[number];
      const far = s.keys[0] === k ? 1 : 0;
      if (forward) line.push(s.points[far]);
      else line.unshift(s.points[far]);
      k = s.keys[far];
    }
  };
  segments.forEach((s, n) => {
    if (used.has(n)) return;
    used.add(n);
    const line: Line = [s.points[0], s.points[1]];
    extend(line, s.keys[1], true);
    extend(line, s.keys[0], false);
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
