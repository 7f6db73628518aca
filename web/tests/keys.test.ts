import { describe, expect, it, vi } from "vitest";
import { dispatchKey, keyCounts, keyEffect } from "../src/ui/keys";
import { clampSideHeight, clampSideWidth, dividerStep, firstSideHeight, isNarrow } from "../src/ui/layout";

function keyOn(target: HTMLElement, init: KeyboardEventInit): KeyboardEvent {
  document.body.appendChild(target);
  const event = new KeyboardEvent("keydown", { bubbles: true, ...init });
  target.dispatchEvent(event);
  target.remove();
  return event;
}

function input(type: string): HTMLInputElement {
  const el = document.createElement("input");
  el.type = type;
  return el;
}

describe("which keys count", () => {
  const cases: [string, () => HTMLElement, KeyboardEventInit, boolean][] = [
    ["a letter on the page", () => document.createElement("div"), { key: "p" }, true],
    ["a letter with Ctrl", () => document.createElement("div"), { key: "p", ctrlKey: true }, false],
    ["a letter with Alt", () => document.createElement("div"), { key: "p", altKey: true }, false],
    ["a letter with Meta", () => document.createElement("div"), { key: "p", metaKey: true }, false],
    ["a letter in a text field", () => input("text"), { key: "p" }, false],
    ["a letter in a text area", () => document.createElement("textarea"), { key: "p" }, false],
    ["a letter on a range", () => input("range"), { key: "p" }, true],
    ["an arrow on a range", () => input("range"), { key: "ArrowLeft" }, false],
    ["space on a check box", () => input("checkbox"), { key: " " }, false],
    ["a letter in a select", () => document.createElement("select"), { key: "v" }, true],
    ["Escape in a select", () => document.createElement("select"), { key: "Escape" }, false],
  ];
  it.each(cases)("%s", (_name, make, init, counts) => {
    let seen: boolean | null = null;
    const el = make();
    el.addEventListener("keydown", (e) => (seen = keyCounts(e)));
    keyOn(el, init);
    expect(seen).toBe(counts);
  });
});

describe("the key table", () => {
  const cases: [KeyboardEventInit, string | null][] = [
    [{ key: "ArrowLeft" }, "timeBack3h"],
    [{ key: "ArrowUp" }, "timeOn24h"],
    [{ key: " " }, "play"],
    [{ key: "=" }, "zoomIn"],
    [{ key: "-" }, "zoomOut"],
    [{ key: "P", shiftKey: true }, "fieldPressure"],
    [{ key: "W", shiftKey: true }, "fieldWind"],
    [{ key: "?", shiftKey: true }, "help"],
    [{ key: "v" }, "switchMode"],
    [{ key: "q" }, null],
    [{ key: "constructor" }, null],
    [{ key: "toString", shiftKey: true }, null],
  ];
  it.each(cases)("%j", (init, effect) => expect(keyEffect(new KeyboardEvent("keydown", init))).toBe(effect));

  it("keeps the VR keys out of weather mode", () => {
    const fleet = vi.fn();
    expect(dispatchKey(new KeyboardEvent("keydown", { key: "h" }), { fleet }, false)).toBe(false);
    expect(dispatchKey(new KeyboardEvent("keydown", { key: "h" }), { fleet }, true)).toBe(true);
    expect(fleet).toHaveBeenCalledTimes(1);
  });

  it("gives Ctrl+F and Cmd+F to the fleet finder in VR mode only", () => {
    const fleetFinder = vi.fn();
    expect(dispatchKey(new KeyboardEvent("keydown", { key: "f", ctrlKey: true }), { fleetFinder }, true)).toBe(true);
    expect(dispatchKey(new KeyboardEvent("keydown", { key: "f", metaKey: true }), { fleetFinder }, true)).toBe(true);
    expect(dispatchKey(new KeyboardEvent("keydown", { key: "f", ctrlKey: true }), { fleetFinder }, false)).toBe(false);
    expect(dispatchKey(new KeyboardEvent("keydown", { key: "f", ctrlKey: true }), {}, true)).toBe(false);
    expect(fleetFinder).toHaveBeenCalledTimes(2);
  });

  it("opens the panel's tabs from the top row and the keypad", () => {
    const panelTab = vi.fn();
    dispatchKey(new KeyboardEvent("keydown", { key: "3", code: "Digit3" }), { panelTab }, true);
    dispatchKey(new KeyboardEvent("keydown", { key: "End", code: "Numpad1" }), { panelTab }, true);
    expect(panelTab.mock.calls.map((c) => c[0])).toEqual([2, 0]);
  });
});

describe("the side panel's sizes", () => {
  const widths: [number, number, number][] = [
    [420, 1280, 420],
    [100, 1280, 280],
    [1200, 1280, 896],
    [420, 300, 280],
  ];
  it.each(widths)("a width of %s in a window %s wide is %s", (w, win, expected) => expect(clampSideWidth(w, win)).toBeCloseTo(expected));
  const heights: [number, number, number][] = [
    [100, 800, 160],
    [700, 800, 640],
    [300, 800, 300],
  ];
  it.each(heights)("a height of %s in a window %s high is %s", (h, win, expected) => expect(clampSideHeight(h, win)).toBeCloseTo(expected));
  it("starts at 0.45 of the window's height, and the narrow layout at 640 px", () => {
    expect(firstSideHeight(800)).toBe(360);
    expect([isNarrow(640), isNarrow(641)]).toEqual([true, false]);
    expect([dividerStep("ArrowLeft", false), dividerStep("ArrowDown", true), dividerStep("Home", false)]).toEqual([24, -96, null]);
  });
});
