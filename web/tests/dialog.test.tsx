import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Dialog } from "../src/ui/Dialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;
let opener: HTMLButtonElement;
const onClose = vi.fn();
const pageKeys = vi.fn();

beforeEach(() => {
  opener = document.createElement("button");
  document.body.appendChild(opener);
  opener.focus();
  host = document.createElement("div");
  document.body.appendChild(host);
  window.addEventListener("keydown", pageKeys);
  root = createRoot(host);
  act(() =>
    root.render(
      <Dialog name="models" title="Weather models" onClose={onClose}>
        <button type="button" id="first">
          a
        </button>
        <button type="button" id="last">
          b
        </button>
      </Dialog>,
    ),
  );
});

afterEach(() => {
  act(() => root.unmount());
  window.removeEventListener("keydown", pageKeys);
  document.body.innerHTML = "";
  onClose.mockReset();
  pageKeys.mockReset();
});

const press = (key: string, shiftKey = false): void => {
  act(() => {
    (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent("keydown", { key, shiftKey, bubbles: true }));
  });
};

describe("the dialog frame", () => {
  it("takes the focus, and its close button reads close with its tooltip", () => {
    expect(document.activeElement?.getAttribute("role")).toBe("dialog");
    const close = document.querySelector(".dialog-close") as HTMLButtonElement;
    expect(close.textContent).toBe("close");
    expect(close.dataset.tip).toBe("close (Esc)");
  });
  it.each([
    ["Escape closes it", "Escape", false, null, 1],
    ["Tab from the last control wraps to the first", "Tab", false, "last", 0],
    ["Shift+Tab from the close button wraps to the last", "Tab", true, "close", 0],
  ] as const)("%s; no key reaches the page", (_, key, shift, from, closes) => {
    if (from === "last") (document.getElementById("last") as HTMLElement).focus();
    if (from === "close") (document.querySelector(".dialog-close") as HTMLElement).focus();
    press(key, shift);
    expect(onClose).toHaveBeenCalledTimes(closes);
    if (from === "last") expect(document.activeElement?.className).toBe("dialog-close");
    if (from === "close") expect(document.activeElement?.id).toBe("last");
    expect(pageKeys).not.toHaveBeenCalled();
  });
  it("gives the focus back when it closes", () => {
    act(() => root.unmount());
    expect(document.activeElement).toBe(opener);
    root = createRoot(host);
  });
});

describe("a key with the focus fallen out of the dialog", () => {
  it("Escape on the page's body closes the dialog on top, and the page's keys do not see it", () => {
    (document.activeElement as HTMLElement | null)?.blur();
    act(() => {
      document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(pageKeys).not.toHaveBeenCalled();
  });

  it("a locked dialog stays: Escape and its close button do nothing", () => {
    const locked = vi.fn();
    act(() =>
      root.render(
        <Dialog name="update" title="Marovane 1.3.3 is out" onClose={locked} locked>
          <p>installing</p>
        </Dialog>,
      ),
    );
    act(() => {
      document.querySelector(".update-dialog")?.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      (document.querySelector(".dialog-close") as HTMLButtonElement).click();
    });
    expect(locked).not.toHaveBeenCalled();
    expect((document.querySelector(".dialog-close") as HTMLButtonElement).disabled).toBe(true);
  });
});
