import type { Map as MapLibreMap } from "maplibre-gl";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { holdFirstPaint, limitMs } from "../src/map/first_paint";

// A stand-in for the map: its style loads when the test says, its painter counts the frames drawn.
class Painter {
  drawn = 0;
  render(): void {
    this.drawn++;
  }
}
class StubMap {
  painter = new Painter();
  styleLoaded = false;
  repaints = 0;
  private removeHandlers: (() => void)[] = [];
  isStyleLoaded(): boolean {
    return this.styleLoaded;
  }
  triggerRepaint(): void {
    this.repaints++;
  }
  once(event: string, handler: () => void): void {
    if (event === "remove") this.removeHandlers.push(handler);
  }
  remove(): void {
    for (const h of this.removeHandlers) h();
  }
  frame(): void {
    this.painter.render();
  }
}

describe("the map's first paint", () => {
  beforeEach(() => void vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] }));
  afterEach(() => void vi.useRealTimers());

  const held = (): StubMap => {
    const map = new StubMap();
    holdFirstPaint(map as unknown as MapLibreMap);
    return map;
  };

  it.each([
    // [frames while loading, then loaded?, frames after, frames drawn]
    { name: "nothing is drawn while the style loads", loading: 5, loads: false, after: 0, drawn: 0 },
    { name: "the first frame with everything in draws", loading: 5, loads: true, after: 1, drawn: 1 },
    { name: "each frame after it draws", loading: 2, loads: true, after: 3, drawn: 3 },
  ])("$name", ({ loading, loads, after, drawn }) => {
    const map = held();
    for (let i = 0; i < loading; i++) map.frame();
    map.styleLoaded = loads;
    for (let i = 0; i < after; i++) map.frame();
    expect(map.painter.drawn).toBe(drawn);
  });

  it("keeps drawing once it has drawn, even while new tiles load", () => {
    const map = held();
    map.styleLoaded = true;
    map.frame();
    map.styleLoaded = false; // a move asks for tiles
    map.frame();
    map.frame();
    expect(map.painter.drawn).toBe(3);
  });

  it("draws at the limit though a source never ends loading", () => {
    const map = held();
    vi.advanceTimersByTime(limitMs - 1);
    map.frame();
    expect(map.painter.drawn).toBe(0);
    expect(map.repaints).toBe(0);
    vi.advanceTimersByTime(1);
    expect(map.repaints).toBe(1);
    map.frame();
    expect(map.painter.drawn).toBe(1);
  });

  it("asks for no frame at the limit once drawn or removed", () => {
    const drawn = held();
    drawn.styleLoaded = true;
    drawn.frame();
    const removed = held();
    removed.remove();
    vi.advanceTimersByTime(limitMs);
    expect([drawn.repaints, removed.repaints]).toEqual([0, 0]);
  });
});
