import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LonLat } from "../src/hash/view";
import { WeatherTable, type WeatherTableProps } from "../src/ui/WeatherTable";
import type { Run } from "../src/weather/runs";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const hour = 3_600_000;
const cycle = Date.UTC(2026, 11, 15, 6);
const run: Run = { model: "gfs", cycle, cycleText: "2026121506", leads: [0, 3, 6, 9, 12], fields: {}, onDemand: [], hasMsl: true };
const units = { speed: "kt", distance: "nm", position: "deg", time: "utc", temp: "c", pressure: "hpa" } as const;

// The program's answer: the wind speed in knots is the point's latitude, so each place is told apart.
function answering(): ReturnType<typeof vi.fn> {
  return vi.fn(async (_path: string, init: RequestInit) => {
    const body = JSON.parse(String(init.body)) as { points: { lat: number }[] };
    const points = body.points.map((p) => ({ speedKt: p.lat, direction: 270, mslHpa: 1013, cloudPct: 10, rainMmH: 0, tempC: 20, snow: 0 }));
    return new Response(JSON.stringify({ points }), { status: 200 });
  });
}

let root: Root;
let host: HTMLDivElement;
let scrolled: ReturnType<typeof vi.fn>;
beforeEach(() => {
  vi.useFakeTimers();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  scrolled = vi.fn();
  Element.prototype.scrollIntoView = scrolled as unknown as Element["scrollIntoView"];
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const props = (buoy: LonLat, time: number): WeatherTableProps => ({
  buoy,
  run,
  model: "gfs",
  models: [],
  cmp: null,
  comparedRun: null,
  units,
  time,
  onTime: () => undefined,
});
const speeds = (): string[] => [...host.querySelectorAll("tr.row")].map((r) => r.children[2].textContent ?? "");
const answered = () =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(250);
  });

describe("the weather table", () => {
  it("at a new buoy shows none of the last place's weather while its own is read", async () => {
    vi.stubGlobal("fetch", answering());
    act(() => root.render(<WeatherTable {...props([-30, 40], cycle)} />));
    await answered();
    expect(speeds()).toEqual(["40.0", "40.0", "40.0", "40.0", "40.0"]);
    act(() => root.render(<WeatherTable {...props([-30, 45], cycle)} />));
    expect(speeds()).toEqual(["", "", "", "", ""]);
    await answered();
    expect(speeds()).toEqual(["45.0", "45.0", "45.0", "45.0", "45.0"]);
  });

  it("brings the marked row into view when the time moves it, not on every render", async () => {
    vi.stubGlobal("fetch", answering());
    act(() => root.render(<WeatherTable {...props([-30, 40], cycle + 4 * hour)} />));
    await answered();
    const before = scrolled.mock.calls.length;
    expect(before).toBeGreaterThan(0);
    expect(scrolled.mock.contexts.at(-1)).toBe(host.querySelectorAll("tr.row")[1]);
    // The page draws again for its own reasons (a new handler each time): the user's scroll stays.
    act(() => root.render(<WeatherTable {...props([-30, 40], cycle + 5 * hour)} />));
    expect(scrolled.mock.calls.length).toBe(before);
    act(() => root.render(<WeatherTable {...props([-30, 40], cycle + 9 * hour)} />));
    expect(scrolled.mock.calls.length).toBe(before + 1);
    expect(scrolled.mock.contexts.at(-1)).toBe(host.querySelectorAll("tr.row")[3]);
  });
});
