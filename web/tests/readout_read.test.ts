import { afterEach, describe, expect, test, vi } from "vitest";
import type { ModelInfo } from "../src/weather/runs";
import { fill } from "../src/i18n/messages";
import { nameAndRegion, outsideNote, ReadScheduler, windPath } from "../src/readout/read";

const say = (key: string, v: Record<string, string>): string =>
  fill(key === "readout.outside" ? "outside {name} ({region} only)" : "outside {name}'s grid", v);
const iconEu: ModelInfo = { id: "icon-eu", label: "ICON-EU 0.0625° (Europe)", coverage: { north: 70, west: -23, south: 29, east: 62 } };

describe("the wind query", () => {
  test.each([
    [
      { lat: 45.1234567, lon: -30, time: Date.UTC(2026, 11, 15, 9, 30), model: "gfs", cycle: Date.UTC(2026, 11, 15, 6) },
      "/api/wind?lat=45.12346&lon=-30.00000&time=2026-12-15T09:30:00.000Z&cycle=2026121506",
    ],
    [
      { lat: 1, lon: 2, time: 0, model: "icon-eu", cycle: null },
      "/api/wind?lat=1.00000&lon=2.00000&time=1970-01-01T00:00:00.000Z&model=icon-eu",
    ],
    [
      { lat: 1, lon: 2, time: 0, model: "gfs", cycle: null, game: { step: 3 } },
      "/api/wind?lat=1.00000&lon=2.00000&time=1970-01-01T00:00:00.000Z&wind=game",
    ],
    [
      { lat: 1, lon: 2, time: 0, model: "gfs", cycle: null, game: { step: 1 } },
      "/api/wind?lat=1.00000&lon=2.00000&time=1970-01-01T00:00:00.000Z&wind=game&step=1",
    ],
  ])("%o", (q, want) => {
    expect(windPath(q)).toBe(want);
  });
});

describe("the outside note", () => {
  test.each([
    ["outside the grid: 10.000, -40.000", iconEu, "outside ICON-EU (Europe only)"],
    ["outside the grid", { ...iconEu, label: "AROME 0.025°" }, "outside AROME's grid"],
    ["outside the run: 2026-12-20", { id: "gfs", label: "GFS 0.25°", coverage: null }, null],
    ["no run is loaded", iconEu, null],
  ])("%s", (message, model, want) => {
    expect(outsideNote(message, model as ModelInfo, say)).toBe(want);
  });

  test("name and region of a label", () => {
    expect(nameAndRegion(iconEu)).toEqual({ name: "ICON-EU", region: "Europe" });
  });
});

describe("the read scheduler", () => {
  afterEach(() => vi.useRealTimers());

  test("one read 30 ms after the first change, 400 ms while playing, each aborting the one before", () => {
    vi.useFakeTimers();
    const signals: AbortSignal[] = [];
    const s = new ReadScheduler((signal) => signals.push(signal));
    s.schedule(false);
    vi.advanceTimersByTime(20);
    s.schedule(false); // already scheduled: not moved
    vi.advanceTimersByTime(10);
    expect(signals).toHaveLength(1);
    s.schedule(true);
    vi.advanceTimersByTime(399);
    expect(signals).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(signals).toHaveLength(2);
    expect(signals[0].aborted).toBe(true);
    expect(signals[1].aborted).toBe(false);
    s.dispose();
    expect(signals[1].aborted).toBe(true);
  });
});
