import { describe, expect, test } from "vitest";
import { isNight, skyOf, sunElevation } from "../src/readout/sky";

describe("the sky of a point", () => {
  test.each([
    [null, null, null, null],
    [10, null, null, "clear"],
    [19.9, 0, 0, "clear"],
    [20, 0, 0, "partly"],
    [59, 0.05, 0, "partly"],
    [70, 0.05, 0, "cloudy"],
    [70, 0.2, 0, "drizzle"],
    [70, 0.099, 0, "cloudy"],
    [95, 0, 0, "overcast"],
    [100, 1, 0, "rain"],
    [100, 3.99, 0, "rain"],
    [100, 4, 0, "heavy"],
    [70, 2, 0.6, "snow"],
    [70, 2, 0.49, "rain"],
    [null, 0.5, null, "drizzle"],
    [null, 0, null, "clear"],
  ])("cloud %s %%, rain %s mm/h, snow %s: %s", (c, r, s, want) => {
    expect(skyOf(c, r, s)).toBe(want);
  });
});

describe("the sun's elevation", () => {
  const at = (text: string): number => Date.parse(text);
  test.each([
    // Greenwich latitude 51.5 at the June solstice: noon 90 − 51.5 + 23.44, midnight its opposite.
    [51.5, 0, "2024-06-20T12:00:00Z", 61.9],
    [51.5, 0, "2024-06-21T00:00:00Z", -15.0],
    // Paris at the December solstice near its noon.
    [48.85, 2.35, "2024-12-21T11:50:00Z", 17.7],
    // The equator at an equinox noon: nearly overhead.
    [0, 0, "2024-03-20T12:07:00Z", 89.8],
    // Noon at 180° is midnight at 0°: the longitude turns the hour.
    [0, 180, "2024-03-20T00:07:00Z", 89.7],
  ])("lat %s lon %s at %s: about %s°", (lat, lon, when, want) => {
    expect(Math.abs(sunElevation(lat, lon, at(when)) - want)).toBeLessThan(0.6);
  });

  test("night only below −0.833°, so the evening twilight's first minutes are still day", () => {
    // Sunset in London on 2024-06-21 is at 20:21 UTC (BST 21:21); a few minutes before, the sun
    // is above the horizon, half an hour after it is below −0.833°.
    expect(isNight(51.5, -0.13, at("2024-06-21T20:10:00Z"))).toBe(false);
    expect(isNight(51.5, -0.13, at("2024-06-21T20:50:00Z"))).toBe(true);
    expect(isNight(51.5, -0.13, at("2024-06-21T12:00:00Z"))).toBe(false);
  });
});
