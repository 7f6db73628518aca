import { describe, expect, test } from "vitest";
import { threeDigits, weatherLine } from "../src/readout/texts";
import type { Run } from "../src/weather/runs";
import { askedIndexes, insideCoverage, markedRow, maxAsked, placesAt, rainCell, spread, weatherBody } from "../src/readout/table";

const cycle = Date.UTC(2026, 11, 15, 6);
const runOf = (leads: number[]): Run => ({ model: "gfs", cycle, cycleText: "2026121506", leads, fields: {}, onDemand: [], hasMsl: true });
const hour = 3_600_000;
const europe = { north: 70, west: -23, south: 29, east: 62 };

describe("the places of the table", () => {
  test("a run with 209 leads asks 209 points, each at its lead's time", () => {
    const leads = [...Array.from({ length: 121 }, (_, i) => i), ...Array.from({ length: 88 }, (_, i) => 123 + 3 * i)];
    const run = runOf(leads);
    const places = placesAt(45, -30, run);
    expect(places).toHaveLength(209);
    expect(askedIndexes(places, run, null)).toHaveLength(209);
    expect(places[208].time).toBe(cycle + leads[208] * hour);
  });

  test("more than 500 places ask only the first 500", () => {
    const run = runOf([0, 384]);
    const places = Array.from({ length: 700 }, (_, i) => ({ time: cycle + i * 1000, lat: 0, lon: 0 }));
    const asked = askedIndexes(places, run, null);
    expect(asked).toHaveLength(maxAsked);
    expect(asked[499]).toBe(499);
  });

  test("only the places inside the coverage and within the run are asked", () => {
    const run = runOf([0, 3, 6]);
    const places = [
      { time: cycle - hour, lat: 45, lon: 0 }, // before the first lead
      { time: cycle, lat: 45, lon: 0 },
      { time: cycle + 3 * hour, lat: 45, lon: -40 }, // west of Europe
      { time: cycle + 6 * hour, lat: 45, lon: 10 },
      { time: cycle + 7 * hour, lat: 45, lon: 10 }, // after the last lead
    ];
    expect(askedIndexes(places, run, europe)).toEqual([1, 3]);
    expect(askedIndexes(places, run, null)).toEqual([1, 2, 3]);
  });

  test.each([
    [45, 10, europe, true],
    [45, -23, europe, true],
    [71, 10, europe, false],
    [45, 370, europe, true],
    // A box across the antimeridian.
    [0, 175, { north: 10, west: 170, south: -10, east: -170 }, true],
    [0, -175, { north: 10, west: 170, south: -10, east: -170 }, true],
    [0, 0, { north: 10, west: 170, south: -10, east: -170 }, false],
  ])("lat %s lon %s inside %o: %s", (lat, lon, c, want) => {
    expect(insideCoverage(lat, lon, c)).toBe(want);
  });

  test("the body names the model only when not gfs, and the answers go back to their rows", () => {
    const places = placesAt(45.123456, -30, runOf([0, 3]));
    expect(weatherBody(places, [1], "gfs", "2026121506")).toEqual({
      cycle: "2026121506",
      points: [{ time: "2026-12-15T09:00:00.000Z", lat: 45.123456, lon: -30 }],
    });
    expect(weatherBody(places, [0], "icon-eu", "2026121506").model).toBe("icon-eu");
    const a = { speedKt: 15, direction: 270, mslHpa: null, cloudPct: null, rainMmH: null, tempC: null, snow: null };
    expect(spread(3, [2], [a])).toEqual([null, null, a]);
  });
});

describe("the table's texts", () => {
  test.each([
    [null, null, ""],
    [0.04, 0, ""],
    [0.05, 0, "0.1"],
    [2.345, 0, "2.3"],
    [9.94, 0, "9.9"],
    [12.6, 0, "13"],
    [2, 0.6, "snow 2.0"],
  ])("rain %s mm/h with snow %s: %j", (r, s, want) => {
    expect(rainCell(r, s)).toBe(want);
  });

  test("the marked row is the last at or before the time", () => {
    expect(markedRow([0, 10, 20], 15)).toBe(1);
    expect(markedRow([0, 10, 20], 20)).toBe(2);
    expect(markedRow([0, 10, 20], -1)).toBe(-1);
  });
});

describe("the readout's texts", () => {
  const base = { speedKt: 15, speedMs: 7.7, direction: 5, u: 0, v: 0, time: "", cycle: "", leadHours: 0 };
  const units = { speed: "kt", distance: "nm", position: "deg", time: "utc", temp: "c", pressure: "hpa" } as const;
  test.each([
    [{ tempC: 27.04, cloudPct: 70.4, rainMmH: 0.04, snow: 0, mslHpa: 1013.2 }, "27.0 °C · 70 % · none · 1013.2 hPa"],
    [{ tempC: null, cloudPct: null, rainMmH: 2.26, snow: 0.6, mslHpa: null }, "snow 2.3 mm/h"],
    [{ tempC: null, cloudPct: 0, rainMmH: 12.4, snow: 0, mslHpa: null }, "0 % · 12 mm/h"],
  ])("%o: %s", (w, want) => {
    expect(weatherLine({ ...base, ...w }, units)).toBe(want);
  });
  test("directions in three digits", () => {
    expect(threeDigits(5)).toBe("005°");
    expect(threeDigits(359.7)).toBe("000°");
    expect(threeDigits(-90)).toBe("270°");
  });
});
