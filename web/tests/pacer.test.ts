import type { Map as MapLibreMap } from "maplibre-gl";
import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it, test, vi } from "vitest";
import { FramePacer, type PacerClock } from "../src/map/pacer";

// A fake clock whose animation frames come when the test says.
function fakeClock() {
  let now = 0;
  let next = 1;
  const frames = new Map<number, () => void>();
  const clock: PacerClock = {
    now: () => now,
    frame: (cb) => {
      frames.set(next, cb);
      return next++;
    },
    cancel: (h) => {
      frames.delete(h);
    },
  };
  const vsync = (at: number) => {
    now = at;
    const due = [...frames.values()];
    frames.clear();
    for (const cb of due) cb();
  };
  return { clock, vsync, pending: () => frames.size };
}

function paced(cap: number | null) {
  const c = fakeClock();
  const draws: number[] = [];
  const pacer = new FramePacer(() => draws.push(c.clock.now()), c.clock);
  pacer.setCap(cap);
  return { ...c, pacer, draws };
}

describe("frame pacer", () => {
  test("without a cap every request redraws at once", () => {
    const p = paced(null);
    p.pacer.request();
    p.pacer.request();
    expect(p.draws).toEqual([0, 0]);
    expect(p.pending()).toBe(0);
  });

  test("a cap merges requests into one frame", () => {
    const p = paced(30);
    p.pacer.request();
    p.pacer.request();
    p.pacer.request();
    expect(p.pending()).toBe(1);
    p.vsync(10);
    expect(p.draws).toEqual([10]);
  });

  // At 60 Hz display frames and a cap of 30, every other frame draws; at 40 ms the due time less
  // 3 ms of slack has come.
  test.each([
    [30, [16.7, 33.3, 50, 66.7, 83.3, 100, 116.7], [16.7, 50, 83.3, 116.7]],
    [60, [16.7, 33.3, 50], [16.7, 33.3, 50]],
    [30, [10, 40, 41, 75], [10, 41, 75]],
    [30, [10, 36, 43.5], [10, 43.5]],
  ])("cap %i, frames at %o draw at %o", (cap, vsyncs, want) => {
    const p = paced(cap);
    for (const t of vsyncs) {
      p.pacer.request();
      p.vsync(t);
    }
    expect(p.draws).toEqual(want);
  });

  test("after a late frame the next is due at least half an interval on", () => {
    const p = paced(30);
    p.pacer.request();
    p.vsync(0);
    p.pacer.request();
    p.vsync(200);
    expect(p.draws).toEqual([0, 200]);
    p.pacer.request();
    p.vsync(212);
    expect(p.draws).toEqual([0, 200]);
    p.vsync(214);
    expect(p.draws).toEqual([0, 200, 214]);
    p.pacer.request();
    p.vsync(230);
    expect(p.draws).toEqual([0, 200, 214]);
  });

  test("a redraw the map makes by itself moves the due time a whole interval on", () => {
    const p = paced(30);
    p.pacer.request();
    p.vsync(0);
    p.pacer.drawn();
    p.vsync(20);
    p.pacer.drawn();
    p.pacer.request();
    p.vsync(40);
    expect(p.draws).toEqual([0]);
    p.vsync(50);
    expect(p.draws).toEqual([0]);
    p.vsync(51);
    expect(p.draws).toEqual([0, 51]);
  });

  test("changing the cap resets the due time and restarts the pending frame", () => {
    const p = paced(30);
    p.pacer.request();
    p.vsync(0);
    p.pacer.request();
    p.pacer.setCap(60);
    expect(p.pending()).toBe(1);
    p.vsync(5);
    expect(p.draws).toEqual([0, 5]);
    p.pacer.request();
    p.pacer.setCap(null);
    expect(p.draws).toEqual([0, 5, 5]);
  });
});

describe("the map info's frame rate", () => {
  // A map that only emits its renders.
  function fakeMap() {
    const listeners = new Set<() => void>();
    return {
      on: (_: string, f: () => void) => listeners.add(f),
      off: (_: string, f: () => void) => listeners.delete(f),
      render: () => {
        for (const f of listeners) f();
      },
    };
  }

  it.each([
    ["30 frames a second", 1000 / 30, 30],
    ["a frame every 1.5 s, still counted", 1500, 1],
  ])("%s", async (_, every, shown) => {
    vi.useFakeTimers();
    const { useFrameRate } = await import("../src/map/frame_rate");
    const map = fakeMap();
    let fps = -1;
    function Harness(p: { running: boolean }) {
      fps = useFrameRate(map as unknown as MapLibreMap, p.running);
      return null;
    }
    const root = createRoot(document.createElement("div"));
    await act(async () => root.render(createElement(Harness, { running: true })));
    for (let t = 0; t < 3100; t += every) {
      await act(async () => {
        vi.advanceTimersByTime(every);
        map.render();
      });
    }
    expect(fps).toBe(shown);
    // No frame for two periods: idle.
    await act(async () => vi.advanceTimersByTime(3000));
    expect(fps).toBe(0);
    act(() => root.unmount());
    vi.useRealTimers();
  });
});
