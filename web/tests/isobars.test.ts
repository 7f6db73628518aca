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
