import { expect, test } from "vitest";
import { isobarBold, isobarIndex } from "../src/weather/isobar_layer";

test.each([
  [1020, 5, true],
  [1016, 4, false],
  [1000, 0, true],
  [980, -5, true],
  [996, -1, false],
  [1040, 10, true],
])("%i hPa: level %i, bold %s", (hpa, index, bold) => {
  expect(isobarIndex(hpa)).toBe(index);
  expect(isobarBold(hpa)).toBe(bold);
});

import { isobarLabel, isobarLabelLines, mixedGrid } from "../src/weather/isobar_labels";

test.each([
  [1012, "inhg", "29.88"],
  [1013.2, "inhg", "29.92"],
  [1016, "hpa", "1016"],
  [1013.25, "atm", "1.000"],
] as const)("%s hPa in %s reads %s", (hpa, unit, want) => expect(isobarLabel(hpa, unit)).toBe(want));

test("labels of a low: closed lines at each level, lon and lat, bold flags", () => {
  // A 1° grid from 40° to 60° N and 40° to 20° W with a low of 980 hPa at 50° N 30° W.
  const nx = 21;
  const ny = 21;
  const values = new Float32Array(nx * ny);
  for (let r = 0; r < ny; r++) for (let c = 0; c < nx; c++) values[r * nx + c] = 980 + 2 * Math.hypot(c - 10, r - 10);
  const header = { nx, ny, lo1: -40, la1: 60, dx: 1, dy: 1, globalGrid: false, min: [], max: [] };
  const grid = mixedGrid({ header, values }, null, 0);
  expect(grid).not.toBeNull();
  const lines = isobarLabelLines(grid as NonNullable<typeof grid>, "hpa");
  const labels = lines.features.map((f) => f.properties?.label);
  // Closed rings to 1000 hPa (radius 10°), then arcs cut by the grid's corners.
  expect(labels.slice(0, 5)).toEqual(["984", "988", "992", "996", "1000"]);
  expect(lines.features.slice(0, 5).map((f) => f.properties?.bold)).toEqual([false, false, false, false, true]);
  const first = lines.features[0]?.geometry as GeoJSON.LineString;
  expect(first.coordinates[0]).toEqual(first.coordinates[first.coordinates.length - 1]);
  for (const [lon, lat] of first.coordinates) expect(Math.hypot((lon as number) + 30, (lat as number) - 50)).toBeCloseTo(2, 0);
});
