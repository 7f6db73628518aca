import { describe, expect, test } from "vitest";
import { cellSegments, chain, cutAt80, levelSegments, strideFor } from "../src/weather/contours";

// Corners top-left, top-right, bottom-right, bottom-left; 1 is above the level 0.5, 0 below.
const corners = (c: number): [number, number, number, number] => [(c >> 3) & 1, (c >> 2) & 1, (c >> 1) & 1, c & 1];

describe("marching squares", () => {
  test.each([
    [0, []],
    [1, [[3, 2]]],
    [2, [[2, 1]]],
    [3, [[3, 1]]],
    [4, [[0, 1]]],
    [6, [[0, 2]]],
    [7, [[3, 0]]],
    [8, [[3, 0]]],
    [9, [[0, 2]]],
    [11, [[0, 1]]],
    [12, [[3, 1]]],
    [13, [[2, 1]]],
    [14, [[3, 2]]],
    [15, []],
  ])("case %i", (c, want) => expect(cellSegments(corners(c), 0.5)).toEqual(want));
  // Saddles: the mean decides whether the high corners join through the cell.
  test.each([
    [
      "5, mean low: the high corners are cut off",
      [0, 1, 0, 1],
      0.6,
      [
        [0, 1],
        [3, 2],
      ],
    ],
    [
      "5, mean high: the low corners are cut off",
      [0, 1, 0, 1],
      0.4,
      [
        [3, 0],
        [1, 2],
      ],
    ],
    [
      "10, mean low: the high corners are cut off",
      [1, 0, 1, 0],
      0.6,
      [
        [3, 0],
        [1, 2],
      ],
    ],
    [
      "10, mean high: the low corners are cut off",
      [1, 0, 1, 0],
      0.4,
      [
        [0, 1],
        [3, 2],
      ],
    ],
  ] as const)("saddle %s", (_, c, level, want) => expect(cellSegments([...c] as [number, number, number, number], level)).toEqual(want));
});

describe("levels, chaining and the cut", () => {
  // A bump in the middle of a 5 × 5 grid: one closed line around it.
  const bump = { nx: 5, ny: 5, values: new Float32Array([0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 2, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0]) };
  test("a closed line round a bump, crossings shared, interpolated", () => {
    const segments = levelSegments(bump, 0.5);
    expect(segments.length).toBe(12);
    const lines = chain(segments);
    expect(lines.length).toBe(1);
    const line = lines[0] ?? [];
    expect(line.length).toBe(13);
    expect(line[0]).toEqual(line[line.length - 1]);
    for (const [x, y] of line)
      expect(Math.min(Math.abs(x - 0.5), Math.abs(x - 3.5), Math.abs(y - 0.5), Math.abs(y - 3.5))).toBeCloseTo(0, 9);
  });
  test("levels outside a cell's range, missing values and huge ranges give nothing", () => {
    expect(levelSegments(bump, 2.5)).toEqual([]);
    expect(levelSegments({ nx: 2, ny: 2, values: new Float32Array([0, Number.NaN, 1, 1]) }, 0.5)).toEqual([]);
    expect(levelSegments({ nx: 2, ny: 2, values: new Float32Array([0, 20_000, 0, 0]) }, 0.5)).toEqual([]);
    expect(levelSegments(bump, 0.5, () => true)).toEqual([]);
  });
  test("short lines are dropped", () => {
    const corner = { nx: 2, ny: 2, values: new Float32Array([1, 0, 0, 0]) };
    expect(chain(levelSegments(corner, 0.5))).toEqual([]);
  });
  test("lines are cut beyond ±80° and one-point pieces go", () => {
    const line: [number, number][] = [
      [0, 70],
      [1, 79],
      [2, 81],
      [3, 79.5],
      [4, 82],
      [5, 60],
      [6, 50],
    ];
    expect(cutAt80(line)).toEqual([
      [
        [0, 70],
        [1, 79],
      ],
      [
        [5, 60],
        [6, 50],
      ],
    ]);
  });
  test.each([
    [50_000, 1],
    [100_000, 1],
    [100_001, 2],
    [400_000, 2],
    [1_036_800, 4],
  ])("%i cells: stride %i", (cells, s) => expect(strideFor(cells)).toBe(s));
});
