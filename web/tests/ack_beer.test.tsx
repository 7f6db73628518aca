import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { packagesOf } from "../src/ui/AcknowledgementsDialog";
import { BeerDialog, panelLateMs } from "../src/ui/BeerDialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("the page's libraries as the build lists them", () => {
  const pkg = { name: "react", version: "19.3.1", licence: "MIT", homepage: "https://react.dev", text: "MIT License…" };
  it.each<[string, unknown, number | null]>([
    ["the build's file", { packages: [pkg, { ...pkg, name: "pmtiles", text: "" }] }, 2],
    ["an empty list", { packages: [] }, 0],
    ["entries without a name left out", { packages: [pkg, { version: "1" }, null] }, 1],
    ["no packages key", { libraries: [pkg] }, null],
    ["not an object", "packages", null],
    ["null", null, null],
  ])("%s", (_, file, count) => {
    const list = packagesOf(file);
    expect(list === null ? null : list.length).toBe(count);
  });
});

describe("the donation panel", () => {
  let root: Root;
  let host: HTMLDivElement;
  beforeEach(() => {
    vi.useFakeTimers();
    host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
    act(() => root.render(<BeerDialog onOpenPage={() => undefined} onClose={() => undefined} />));
  });
  afterEach(() => {
    act(() => root.unmount());
    document.body.innerHTML = "";
    vi.useRealTimers();
  });
  const text = (): string => host.ownerDocument.body.textContent ?? "";

  it("says it is on its way, then after 15 s that it has not come", () => {
    expect(document.querySelector("iframe")?.title).toBe("Ko-fi");
    expect(text()).toContain("Ko-fi's panel is on its way…");
    act(() => vi.advanceTimersByTime(panelLateMs - 1));
    expect(text()).not.toContain("has not come");
    act(() => vi.advanceTimersByTime(1));
    expect(text()).toContain("Ko-fi's panel has not come. Open the support page in your browser to buy the beer there.");
    expect(text()).not.toContain("on its way");
  });

  it("says nothing more once the panel has loaded", () => {
    act(() => {
      document.querySelector("iframe")?.dispatchEvent(new Event("load"));
    });
    act(() => vi.advanceTimersByTime(panelLateMs * 2));
    expect(text()).not.toContain("on its way");
    expect(text()).not.toContain("has not come");
  });
});
