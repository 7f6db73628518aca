import { act, useRef, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TooltipView, useTooltip } from "../src/ui/Tooltip";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let setTip: (t: string) => void = () => undefined;
let setShown: (on: boolean) => void = () => undefined;

function Bar() {
  const box = useRef<HTMLDivElement>(null);
  const tip = useTooltip(box);
  const [text, setText] = useState("the wind's particles (p)");
  const [on, setOn] = useState(true);
  setTip = setText;
  setShown = setOn;
  return (
    <div ref={box} id="bar">
      {on && (
        <button type="button" id="particles" data-tip={text}>
          p
        </button>
      )}
      <button type="button" id="plain">
        x
      </button>
      <TooltipView shown={tip} />
    </div>
  );
}

function pointer(type: string, target: Element, pointerType: string): void {
  const event = new MouseEvent(type, { bubbles: true }) as MouseEvent & { pointerType: string };
  Object.defineProperty(event, "pointerType", { value: pointerType });
  act(() => void target.dispatchEvent(event));
}

const tooltip = (): string | null => document.querySelector('[role="tooltip"]')?.textContent ?? null;

let root: Root;
beforeEach(() => {
  vi.useFakeTimers();
  const host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  act(() => root.render(<Bar />));
});
afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
  vi.useRealTimers();
});

const advance = (ms: number): void => act(() => void vi.advanceTimersByTime(ms));
const button = (): Element => document.getElementById("particles") as Element;

describe("the toolbar's tooltip", () => {
  it("shows 350 ms after a mouse enters, and follows its element's tip text", async () => {
    pointer("pointerover", button(), "mouse");
    advance(349);
    expect(tooltip()).toBeNull();
    advance(1);
    expect(tooltip()).toBe("the wind's particles (p)");
    act(() => setTip("the wind's particles: click to hide them (p)"));
    await act(async () => undefined);
    expect(tooltip()).toBe("the wind's particles: click to hide them (p)");
  });

  it("never shows for touch", () => {
    pointer("pointerover", button(), "touch");
    advance(1000);
    expect(tooltip()).toBeNull();
  });

  it("hides at a key and at a press, and shows again on the next entry", () => {
    pointer("pointerover", button(), "pen");
    advance(350);
    expect(tooltip()).not.toBeNull();
    act(() => void window.dispatchEvent(new KeyboardEvent("keydown", { key: "p" })));
    expect(tooltip()).toBeNull();
    pointer("pointerover", document.getElementById("plain") as Element, "mouse");
    pointer("pointerover", button(), "mouse");
    advance(350);
    expect(tooltip()).not.toBeNull();
    pointer("pointerdown", button(), "mouse");
    expect(tooltip()).toBeNull();
  });

  it("goes with an element that leaves the document", async () => {
    pointer("pointerover", button(), "mouse");
    advance(350);
    act(() => setShown(false));
    await act(async () => undefined);
    expect(tooltip()).toBeNull();
  });
});
