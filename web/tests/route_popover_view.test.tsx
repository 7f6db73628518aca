import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import { stateAt, type RoutePoint } from "../src/route/answer";
import type { PopoverContext } from "../src/route/popover_text";
import { defaultUnits } from "../src/units/units";
import type { Map as MapLibreMap } from "maplibre-gl";
import { HeldPopover } from "../src/ui/router/HeldPopover";
import { HoverStore } from "../src/ui/router/hover_store";
import { RoutePopover, writeLinePopover } from "../src/ui/router/RoutePopover";
import type { Popover } from "../src/ui/router/use_held";
import { routePointAt } from "./route_fixture";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const t0 = Date.parse("2026-12-16T00:00:00Z");
const point = (minutes: number, extra: Partial<RoutePoint>): RoutePoint => routePointAt(minutes / 60, -40 + minutes / 60, 40, extra);
const points = [
  point(0, { sail: 2, stamina: 70, penalty: 400 }),
  point(120, { heading: 200, twa: 95, tack: "starboard", sail: 5, twd: 5, tws: 22 }),
];
const context: PopoverContext = {
  start: t0,
  run: { cycle: "2026-12-15T18:00:00Z" },
  modelName: "GFS",
  foils: false,
  units: { ...defaultUnits, speed: "kt", time: "utc" },
  zone: "utc",
  ticks: [t0 + 90 * 60_000],
};
const size = { width: 1000, height: 700 };
const at = (minutes: number, x: number, y: number): Popover => {
  const state = stateAt(points, t0 + minutes * 60_000);
  if (!state) throw new Error("no state");
  return { kind: "line", x, y, state };
};

describe("the line's pop-over written in place", () => {
  const roots: Root[] = [];
  afterEach(() => {
    act(() => {
      for (const r of roots) r.unmount();
    });
    roots.length = 0;
    document.body.innerHTML = "";
  });
  const rendered = (popover: Popover): { host: HTMLDivElement; box: HTMLDivElement; dot: HTMLDivElement } => {
    const host = document.createElement("div");
    document.body.appendChild(host);
    const root = createRoot(host);
    roots.push(root);
    const box = { current: null as HTMLDivElement | null };
    const dot = { current: null as HTMLDivElement | null };
    const nothing = (): void => undefined;
    act(() =>
      root.render(
        <RoutePopover
          popover={popover}
          size={size}
          context={context}
          pinned={false}
          onPin={nothing}
          onEnter={nothing}
          onLeave={nothing}
          boxRef={box}
          dotRef={dot}
        />,
      ),
    );
    if (!box.current || !dot.current) throw new Error("not rendered");
    return { host, box: box.current, dot: dot.current };
  };

  // From a state before the newer run to one after it, each text and both sides of the flip.
  const cases: [string, Popover, Popover][] = [
    ["along the line", at(10, 200, 300), at(100, 230, 310)],
    ["to the left near the right edge and below near the top", at(30, 200, 300), at(80, 900, 60)],
    ["back from there", at(80, 900, 60), at(5, 100, 500)],
  ];
  it.each(cases)("gives what a render gives: %s", (_, from, to) => {
    const moved = rendered(from);
    const wanted = rendered(to).host.innerHTML;
    expect(moved.host.innerHTML).not.toBe(wanted);
    expect(writeLinePopover(moved.box, moved.dot, to, size, context)).toBe(true);
    expect(moved.host.innerHTML).toBe(wanted);
  });

  it("leaves a box without the rows to a render", () => {
    const { box, dot } = rendered(at(10, 200, 300));
    box.querySelector("dl div")?.remove();
    expect(writeLinePopover(box, dot, at(20, 210, 300), size, context)).toBe(false);
  });
});

describe("the held route's pop-overs following the pointer", () => {
  const map = {
    getCanvas: () => ({ clientWidth: size.width, clientHeight: size.height }),
    on: () => undefined,
    off: () => undefined,
    project: () => ({ x: 0, y: 0 }),
  } as unknown as MapLibreMap;
  const nothing = (): void => undefined;

  it("shows the latest place after moves written in place and a render of its own", async () => {
    const host = document.createElement("div");
    document.body.appendChild(host);
    const root = createRoot(host);
    const line = new HoverStore<Popover | null>(null);
    const show = (c: PopoverContext) =>
      root.render(
        <HeldPopover map={map} line={line} boat={null} context={c} pinned={false} onPin={nothing} onEnter={nothing} onLeave={nothing} />,
      );
    const title = (): string | null | undefined => host.querySelector(".route-popover-title")?.textContent;
    const left = (): string | undefined => host.querySelector<HTMLElement>(".route-popover")?.style.left;
    await act(async () => show(context));
    expect(host.querySelector(".route-popover")).toBeNull();
    await act(async () => line.set(at(10, 200, 300)));
    expect(title()).toMatch(/00:10 /);
    await act(async () => line.set(at(40, 250, 300)));
    await act(async () => line.set(at(50, 260, 300)));
    expect([title(), left()]).toEqual([expect.stringMatching(/00:50 /), "274px"]);
    // A render for another cause writes the latest move, not the one it rendered last.
    await act(async () => show({ ...context }));
    expect([title(), left()]).toEqual([expect.stringMatching(/00:50 /), "274px"]);
    await act(async () => line.set(null));
    expect(host.querySelector(".route-popover")).toBeNull();
    await act(async () => root.unmount());
  });
});
