import { expect, test } from "vitest";
import { onLand, rasterise } from "../src/weather/land_raster";

const square = (w: number, s: number, e: number, n: number): [number, number][] => [
  [w, s],
  [e, s],
  [e, n],
  [w, n],
];

// An island from 10° to 20° E and N with a lake from 14° to 16°, and a ring over the antimeridian.
const raster = rasterise([square(10, 10, 20, 20), square(14, 14, 16, 16), square(170, -50, 180, -40), square(-180, -50, -170, -40)]);

test.each([
  [12, 12, true],
  [15, 15, false],
  [13.9, 15, true],
  [21, 15, false],
  [10.07, 10.07, true],
  [9.9, 15, false],
  [175, -45, true],
  [-175, -45, true],
  [185, -45, true],
  [0, 0, false],
])("(%s, %s) on land: %s", (lon, lat, want) => expect(onLand(raster, lon, lat)).toBe(want));

test("8 pixels a degree", () => {
  expect([raster.width, raster.height]).toEqual([2880, 1440]);
  // 10° × 10° less the 2° × 2° lake, twice 10° × 10° over the antimeridian.
  expect(raster.cells.reduce((n, v) => n + v, 0)).toBe((100 - 4 + 200) * 64);
});
