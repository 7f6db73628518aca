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

import { labelArea } from "../src/weather/isobar_labels";

test.each([
  ["widened by a quarter", { west: -40, east: -20, south: 40, north: 60 }, { west: -45, east: -15, south: 35, north: 65 }],
  ["kept within ±80°", { west: -40, east: -20, south: 50, north: 78 }, { west: -45, east: -15, south: 43, north: 80 }],
  ["the whole circle from 300°", { west: -200, east: 110, south: -10, north: 10 }, { west: -180, east: 180, south: -15, north: 15 }],
  ["the whole world without bounds", null, { west: -180, east: 180, south: -80, north: 80 }],
])("the labels' area: %s", (_, bounds, want) => expect(labelArea(bounds)).toEqual(want));

test("over an area a global grid wraps and a regional one is cut", () => {
  // A 1° global grid whose value is its column's longitude.
  const nx = 360;
  const ny = 181;
  const values = new Float32Array(nx * ny);
  for (let r = 0; r < ny; r++) for (let c = 0; c < nx; c++) values[r * nx + c] = c;
  const header = { nx, ny, lo1: 0, la1: 90, dx: 1, dy: 1, globalGrid: true, min: [], max: [] };
  const g = mixedGrid({ header, values }, null, 0, { west: -10, east: 10, south: 40, north: 50 });
  expect(g?.header).toMatchObject({ lo1: -10, la1: 50, nx: 21, ny: 11, dx: 1 });
  expect([g?.values[0], g?.values[10], g?.values[20]]).toEqual([350, 0, 10]);
  // The whole circle: one turn and the first column again, so that rings close.
  const all = mixedGrid({ header, values }, null, 0, { west: -180, east: 180, south: -80, north: 80 });
  expect(all?.header).toMatchObject({ lo1: -180, nx: 361, ny: 161, dx: 1 });
  expect([all?.values[0], all?.values[360]]).toEqual([180, 180]);
  const regional = { ...header, globalGrid: false, nx: 50, lo1: -60 };
  const r = mixedGrid({ header: regional, values: values.slice(0, 50 * ny) }, null, 0, { west: -30, east: 30, south: 0, north: 10 });
  expect(r?.header).toMatchObject({ lo1: -30, nx: 20 });
  expect(mixedGrid({ header: regional, values }, null, 0, { west: 100, east: 120, south: 0, north: 10 })).toBeNull();
});
