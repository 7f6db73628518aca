import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Lab, type LabDeps, type LabTool, type PluginState } from "../src/lab/lab";
import { LabDialogs } from "../src/ui/lab/LabDialogs";
import { LabList, stateText } from "../src/ui/lab/LabList";
import { toolTip } from "../src/ui/lab/LabTools";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let box: HTMLDivElement;
beforeEach(() => {
  box = document.createElement("div");
  document.body.appendChild(box);
  root = createRoot(box);
});
afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
});

const tool = (over: Partial<LabTool>): LabTool => ({
  plugin: "alpha",
  key: "alpha/t",
  id: "t",
  title: "Wind",
  icon: "",
  shortcut: null,
  click: () => undefined,
  ...over,
});

describe("what the lab says", () => {
  it.each<[PluginState, string]>([
    [{ kind: "loading" }, "loading…"],
    [{ kind: "loaded" }, "loaded"],
    [{ kind: "failed", message: "TypeError: nope" }, "failed: TypeError: nope"],
    [{ kind: "host", wanted: 2 }, "needs host 2, this app has 1"],
    [{ kind: "host", wanted: null }, "needs host ?, this app has 1"],
  ])("%j reads %s", (state, text) => {
    expect(stateText(state)).toBe(text);
  });

  it.each<[string | null, string]>([
    ["w", "Wind, from the lab plugin alpha (w)"],
    [null, "Wind, from the lab plugin alpha"],
  ])("a tool with shortcut %s: %s", (shortcut, tip) => {
    expect(toolTip(tool({ shortcut }))).toBe(tip);
  });

  it.each<[boolean, string]>([
    [true, "(⌘R in the app)"],
    [false, "(Reload in the app's menu)"],
  ])("the list on macOS %s: each plugin with its tools' keys, then the note with %s", (mac, reload) => {
    act(() =>
      root.render(
        <LabList
          plugins={[{ name: "alpha", title: "Alpha", version: "1.0", state: { kind: "loaded" } }]}
          tools={[tool({ shortcut: "w" }), tool({ key: "alpha/u", title: "Plain" })]}
          mac={mac}
        />,
      ),
    );
    expect(box.querySelector("li")?.textContent?.trim()).toBe("Alpha alpha 1.0 · loaded · w Wind");
    expect(box.querySelector(".lab-note")?.textContent).toContain(reload);
  });
});

describe("a plugin's dialog", () => {
  const lab = () =>
    new Lab({
      fetch: vi.fn() as unknown as typeof fetch,
      importModule: vi.fn(),
      console: { info: vi.fn(), warn: vi.fn(), error: vi.fn() },
      setTime: vi.fn(),
      keyCounts: () => true,
      window: { addEventListener: vi.fn() } as unknown as LabDeps["window"],
    });

  it("is drawn into its container, cleaned up and emptied when it closes", () => {
    const l = lab();
    const cleanUp = vi.fn();
    const handle = (l.hostFor("alpha") as { openDialog: (d: unknown) => { close: () => void } }).openDialog({
      render: (c: HTMLElement) => {
        c.textContent = "drawn";
        return cleanUp;
      },
    });
    act(() => root.render(<LabDialogs lab={l} dialogs={l.current.dialogs} />));
    const body = box.querySelector(".lab-body") as HTMLElement;
    expect(body.textContent).toBe("drawn");
    expect(box.querySelector('[role="dialog"]')?.getAttribute("aria-label")).toBe("alpha");
    handle.close();
    act(() => root.render(<LabDialogs lab={l} dialogs={l.current.dialogs} />));
    expect(cleanUp).toHaveBeenCalledTimes(1);
    expect(body.childNodes).toHaveLength(0);
    expect(box.querySelector('[role="dialog"]')).toBeNull();
  });

  it("says why when its render throws, and a press beside it closes it", () => {
    const l = lab();
    (l.hostFor("beta") as { openDialog: (d: unknown) => unknown }).openDialog({
      title: "Beta",
      render: () => {
        throw new RangeError("too wide");
      },
    });
    act(() => root.render(<LabDialogs lab={l} dialogs={l.current.dialogs} />));
    expect(box.querySelector('[role="alert"]')?.textContent).toBe("the plugin failed to draw its dialog: RangeError: too wide");
    const backdrop = box.querySelector(".lab-backdrop") as HTMLElement;
    act(() => void backdrop.dispatchEvent(new MouseEvent("mousedown", { bubbles: true })));
    expect(l.current.dialogs).toHaveLength(0);
  });
});
