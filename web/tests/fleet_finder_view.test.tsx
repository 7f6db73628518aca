import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { FleetBoat } from "../src/game/fleet";
import { packFleet, type FleetPack } from "../src/game/fleet_pack";
import { FleetFinder } from "../src/ui/game/FleetParts";
import { HoverStore } from "../src/ui/router/hover_store";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const boats: FleetBoat[] = Array.from({ length: 30 }, (_, i) => ({ userId: `u${i}`, name: `Skipper ${i}`, lat: 0, lon: 0, rank: i + 1 }));

describe("the fleet finder's box", () => {
  let root: Root;
  let host: HTMLDivElement;
  const picked: string[] = [];
  beforeEach(() => {
    picked.length = 0;
    host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
    const list = new HoverStore<FleetPack>(packFleet(boats));
    act(() => root.render(<FleetFinder list={list} onPick={(b) => picked.push(b.userId)} onClose={() => undefined} />));
  });
  afterEach(() => {
    act(() => root.unmount());
    document.body.innerHTML = "";
  });
  const input = (): HTMLInputElement => host.querySelector("input") as HTMLInputElement;
  const type = (text: string): void =>
    act(() => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set?.call(input(), text);
      input().dispatchEvent(new Event("input", { bubbles: true }));
    });
  const press = (key: string): void =>
    act(() => {
      input().dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
    });
  const list = (): HTMLUListElement | null => host.querySelector("ul");
  const rows = (): string[] => [...(list()?.querySelectorAll("li") ?? [])].map((li) => li.textContent ?? "");

  it("shows the rows of each search, nothing of an emptied box, and picks only what is shown", () => {
    expect(list()).toBeNull();
    type("skipper 2");
    expect(rows()).toEqual([
      "Skipper 2 · rank 3",
      ...[20, 21, 22, 23, 24, 25, 26].map((n) => `Skipper ${n} · rank ${n + 1}`),
      "and 3 more: type more of the name",
    ]);
    // Emptied: the list is out of sight and Enter picks no boat of the last search.
    type(" ");
    expect(list()?.classList.contains("idle")).toBe(true);
    press("Enter");
    expect(picked).toEqual([]);
    type("zz");
    expect(list()?.classList.contains("idle")).toBe(false);
    expect(rows()).toEqual(["no boat of that name"]);
    type("skipper 1");
    press("ArrowDown");
    press("Enter");
    expect(picked).toEqual(["u10"]);
  });

  it("changes the rows' text for another search instead of building them again", () => {
    type("skipper 1");
    const before = [...(list()?.querySelectorAll("li button") ?? [])];
    type("");
    type("skipper 2");
    const after = [...(list()?.querySelectorAll("li button") ?? [])];
    expect(after.map((b) => b.firstChild?.textContent)).toEqual([
      "Skipper 2",
      "Skipper 20",
      "Skipper 21",
      "Skipper 22",
      "Skipper 23",
      "Skipper 24",
      "Skipper 25",
      "Skipper 26",
    ]);
    // The very elements of the first search.
    expect(after.every((b, i) => b === before[i])).toBe(true);
  });
});
