import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Earth } from "../src/map/earth";
import { defaultBoat } from "../src/storage/keys";
import { Readout, type ReadoutProps } from "../src/ui/Readout";
import type { Run } from "../src/weather/runs";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const cycle = Date.UTC(2026, 11, 15, 6);
const run: Run = { model: "gfs", cycle, cycleText: "2026121506", leads: [0, 3, 6], fields: {}, onDemand: [], hasMsl: true };
const units = { speed: "kt", distance: "nm", position: "deg", time: "utc", temp: "c", pressure: "hpa" } as const;

// A map that projects longitude and latitude onto pixels one for one, and hands its pointer moves
// to the readout's listener.
function fakeMap() {
  const moves: ((e: unknown) => void)[] = [];
  const map = {
    on: (type: string, f: (e: unknown) => void) => type === "mousemove" && moves.push(f),
    off: () => undefined,
    project: ([lng, lat]: [number, number]) => ({ x: lng, y: lat }),
  };
  const move = (lon: number, lat: number) => {
    for (const f of moves) f({ point: { x: lon, y: lat }, lngLat: { lng: lon, lat } });
  };
  return { earth: { current: { map } as unknown as Earth }, move };
}

// Each read of the wind held until the test answers it: its speed in knots is the point's latitude.
function heldReads() {
  const reads: { lat: number; answer: () => void }[] = [];
  const fetch = vi.fn((path: string) => {
    const lat = Number(new URL(path, "http://page").searchParams.get("lat"));
    return new Promise<Response>((resolve) => {
      const body = {
        speedKt: lat,
        direction: 270,
        speedMs: null,
        u: null,
        v: null,
        mslHpa: null,
        cloudPct: null,
        rainMmH: null,
        tempC: null,
        snow: null,
        cycle: run.cycleText,
        leadHours: 0,
      };
      reads.push({ lat, answer: () => resolve(new Response(JSON.stringify(body), { status: 200 })) });
    });
  });
  return { fetch, reads };
}

let root: Root;
let host: HTMLDivElement;
beforeEach(() => {
  vi.useFakeTimers();
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const what = (): string => host.querySelector(".readout .what")?.textContent ?? "";
const settle = () =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });

describe("the readout under the pointer", () => {
  it("shows no answer for a place the pointer has left, and the answer for where it stays", async () => {
    const { earth, move } = fakeMap();
    const { fetch, reads } = heldReads();
    vi.stubGlobal("fetch", fetch);
    const props: ReadoutProps = {
      earth,
      mapReady: true,
      buoy: null,
      time: cycle,
      playing: false,
      run,
      model: "gfs",
      models: [],
      cmp: null,
      comparedRun: null,
      units,
      vr: false,
      boat: defaultBoat,
      boatIds: null,
    };
    act(() => root.render(<Readout {...props} />));
    act(() => move(-30, 40));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(30);
    });
    expect(reads.map((r) => r.lat)).toEqual([40]);
    // The pointer moves on; the first place's answer comes before the next read has started.
    act(() => move(-30, 12));
    reads[0].answer();
    await settle();
    expect(what()).toBe("…");
    await act(async () => {
      await vi.advanceTimersByTimeAsync(30);
    });
    expect(reads.map((r) => r.lat)).toEqual([40, 12]);
    reads[1].answer();
    await settle();
    expect(what()).toBe("12.0 kt from 270°");
  });
});
