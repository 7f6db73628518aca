import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { afterNextPaint } from "../src/ui/after_paint";

function setVisibility(state: DocumentVisibilityState) {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
}

describe("work after the next paint", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] }));
  afterEach(() => {
    vi.useRealTimers();
    setVisibility("visible");
  });

  it("waits for the frame, then for the task after it", () => {
    setVisibility("visible");
    const work = vi.fn();
    afterNextPaint(work);
    vi.advanceTimersToNextTimer(); // the frame callback
    expect(work).not.toHaveBeenCalled();
    vi.advanceTimersToNextTimer(); // the task posted from it
    expect(work).toHaveBeenCalledTimes(1);
  });

  const cancels: { name: string; state: DocumentVisibilityState; steps: number }[] = [
    { name: "before the frame", state: "visible", steps: 0 },
    { name: "between the frame and the task", state: "visible", steps: 1 },
    { name: "on a hidden page", state: "hidden", steps: 0 },
  ];
  it.each(cancels)("cancelled $name, never runs", ({ state, steps }) => {
    setVisibility(state);
    const work = vi.fn();
    const cancel = afterNextPaint(work);
    for (let i = 0; i < steps; i++) vi.advanceTimersToNextTimer();
    cancel();
    vi.runAllTimers();
    expect(work).not.toHaveBeenCalled();
  });

  it("runs in the next task on a hidden page, which draws no frames", () => {
    setVisibility("hidden");
    const work = vi.fn();
    afterNextPaint(work);
    vi.advanceTimersToNextTimer();
    expect(work).toHaveBeenCalledTimes(1);
  });
});
