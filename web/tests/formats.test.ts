import { describe, expect, it } from "vitest";
import { showDistance, showPressure, showSpeed, showTemp } from "../src/units/show";
import {
  cycleKey,
  cycleShortName,
  dayHourUtc,
  editableTime,
  hourUtc,
  minuteUtc,
  position,
  shownTime,
  span,
  wholeNumber,
  zoneName,
} from "../src/units/formats";
import { convertDistance, convertPressure, convertSpeed, convertTemp, unitsFrom } from "../src/units/units";

describe("spans", () => {
  const cases: [number, string][] = [
    [90.5, "1 h 31 min"],
    [1440, "1 d 0 h"],
    [0, "0 h 00 min"],
    [59.4, "0 h 59 min"],
    [1501, "1 d 1 h 01 min"],
    [2 * 1440 + 60, "2 d 1 h"],
  ];
  it.each(cases)("%s minutes", (minutes, text) => expect(span(minutes)).toBe(text));
});

describe("positions", () => {
  const cases: [number, "lat" | "lon", "deg" | "dms", string][] = [
    [46.16, "lat", "deg", "46.16°N"],
    [46.16, "lat", "dms", "46°09′36″N"],
    [-46.16, "lat", "deg", "46.16°S"],
    [-1.5, "lon", "dms", "1°30′00″W"],
    [2.25, "lon", "deg", "2.25°E"],
    [10.99999, "lat", "dms", "11°00′00″N"],
  ];
  it.each(cases)("%s %s in %s", (value, axis, form, text) => expect(position(value, axis, form)).toBe(text));
});

describe("conversions", () => {
  const cases: [string, number, number][] = [
    ["10 kt in km/h", convertSpeed(10, "kmh"), 18.52],
    ["10 kt in mph", convertSpeed(10, "mph"), 11.5078],
    ["10 kt in kt", convertSpeed(10, "kt"), 10],
    ["1852 m in nm", convertDistance(1852, "nm"), 1],
    ["1609.344 m in mi", convertDistance(1609.344, "mi"), 1],
    ["2500 m in km", convertDistance(2500, "km"), 2.5],
    ["100 °C in °F", convertTemp(100, "f"), 212],
    ["-40 °C in °F", convertTemp(-40, "f"), -40],
    ["1013.25 hPa in atm", convertPressure(1013.25, "atm"), 1],
    ["1013.25 hPa in inHg", convertPressure(1013.25, "inhg"), 29.9212],
    ["1013.25 hPa in bar", convertPressure(1013.25, "bar"), 1.01325],
  ];
  it.each(cases)("%s", (_name, value, expected) => expect(value).toBeCloseTo(expected, 4));

  it("reads a stored units record member by member", () => {
    expect(unitsFrom({ speed: "kmh", distance: "parsecs", time: "utc", extra: 1 })).toEqual({
      speed: "kmh",
      distance: "nm",
      position: "deg",
      time: "utc",
      temp: "c",
      pressure: "hpa",
    });
  });
});

describe("time forms", () => {
  const t = Date.UTC(2026, 8, 13, 12, 30);
  it("writes the UTC forms", () => {
    expect(cycleKey(t)).toBe("2026091312");
    expect(minuteUtc(t)).toBe("2026-09-13 12:30Z");
    expect(hourUtc(t)).toBe("2026-09-13 12Z");
    expect(cycleShortName(t)).toBe("12Z");
    expect(dayHourUtc(t)).toBe("13/09/2026 12Z");
    expect(editableTime(t, "utc")).toBe("2026-09-13 12:30");
    expect(shownTime(Date.UTC(2026, 8, 13, 14, 30), "utc")).toBe("Sun 13/09 14:30");
    expect(zoneName(t, "utc")).toBe("UTC");
  });
  it("separates thousands with blanks", () => {
    expect(wholeNumber(1234567)).toBe("1 234 567");
    expect(wholeNumber(999)).toBe("999");
    expect(wholeNumber(-12000)).toBe("-12 000");
  });
});

describe("numbers shown in the user's units", () => {
  const cases: [string, string][] = [
    [showSpeed(12.34, "kt"), "12.3 kt"],
    [showSpeed(10, "kmh"), "18.5 km/h"],
    [showDistance(18520, "nm"), "10.0 nm"],
    [showTemp(21.25, "c"), "21.3 °C"],
    [showTemp(0, "f"), "32.0 °F"],
    [showPressure(1013.25, "hpa"), "1013.3 hPa"],
    [showPressure(1013.25, "hpa", true), "1013 hPa"],
    [showPressure(1013.25, "inhg"), "29.92 inHg"],
    [showPressure(1013.25, "atm"), "1.0000 atm"],
    [showPressure(1013.25, "bar", true), "1.013 bar"],
  ];
  it.each(cases)("%s", (shown, expected) => expect(shown).toBe(expected));
});
