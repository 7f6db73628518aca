import { describe, expect, test } from "vitest";
import { arrow, barb, barbCounts, knot } from "../src/weather/glyph_geometry";

const kt = (k: number) => k * knot;

describe("barbs", () => {
  test.each([
    [52, { pennants: 1, long: 0, short: 0 }],
    [57, { pennants: 1, long: 0, short: 1 }],
    [65, { pennants: 1, long: 1, short: 1 }],
    [7, { pennants: 0, long: 0, short: 1 }],
    [2, { pennants: 0, long: 0, short: 0 }],
    [102, { pennants: 2, long: 0, short: 0 }],
    [25, { pennants: 0, long: 2, short: 1 }],
  ])("%i kt: %o", (speed, want) => expect(barbCounts(kt(speed))).toEqual(want));

  // A west wind: downwind is east (+x), the staff runs west of the anchor to x = −26.
  const east: [number, number] = [1, 0];
  test.each([
    [52, 1, 0],
    [57, 1, 1],
    [65, 1, 2],
    [7, 0, 1],
  ])("%i kt draws %i pennants and %i feathers", (speed, pennants, feathers) => {
    const b = barb([0, 0], east, kt(speed), 45);
    expect(b.pennants.length).toBe(pennants);
    expect(b.feathers.length).toBe(feathers);
    expect(b.staff?.[1][0]).toBeCloseTo(-26, 9);
  });
  test("2 kt: no staff and no feathers", () => {
    expect(barb([0, 0], east, kt(2), 45)).toEqual({ staff: null, pennants: [], feathers: [] });
  });
  test("a lone short barb sits one step in from the end", () => {
    const [f] = barb([0, 0], east, kt(7), 45).feathers;
    expect(f?.[0][0]).toBeCloseTo(-26 + 0.17 * 26, 9);
    expect(Math.hypot((f?.[1][0] ?? 0) - (f?.[0][0] ?? 0), (f?.[1][1] ?? 0) - (f?.[0][1] ?? 0))).toBeCloseTo(0.25 * 26, 9);
  });
  test("a pennant runs from its point to the next step, 0.45 L out", () => {
    const [p] = barb([0, 0], east, kt(52), 45).pennants;
    expect(p?.[0][0]).toBeCloseTo(-26, 9);
    expect(p?.[2][0]).toBeCloseTo(-26 + 0.17 * 26, 9);
    expect(Math.hypot((p?.[1][0] ?? 0) + 26, p?.[1][1] ?? 0)).toBeCloseTo(0.45 * 26, 9);
  });
  // With y up and the wind blowing east, left of the wind is +y.
  test.each([
    [0, 1],
    [30, 1],
    [-30, -1],
  ])("at %i° the feathers slant to side %i", (lat, sign) => {
    const [f] = barb([0, 0], east, kt(25), lat).feathers;
    expect(Math.sign((f?.[1][1] ?? 0) - (f?.[0][1] ?? 0))).toBe(sign);
    // Out at 60° from the staff, leaning into the wind.
    expect((f?.[1][0] ?? 0) - (f?.[0][0] ?? 0)).toBeLessThan(0);
  });
});

test("an arrow: centred, pointing downwind, its head back 0.38 L and out 0.24 L", () => {
  const [shaft, left, right] = arrow([100, 50], [0, 1]);
  expect(shaft).toEqual([
    [100, 40],
    [100, 60],
  ]);
  expect(left?.[0]).toEqual([100, 60]);
  expect(left?.[1][0]).toBeCloseTo(100 - 0.24 * 20, 9);
  expect(left?.[1][1]).toBeCloseTo(60 - 0.38 * 20, 9);
  expect(right?.[1][0]).toBeCloseTo(100 + 0.24 * 20, 9);
});
