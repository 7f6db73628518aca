import { act, createElement, useState } from "react";
import { initialView } from "../src/hash/setup";
import type { View } from "../src/hash/view";
import { routeWindAt, usePolarView, type PolarView, type RouteWind } from "../src/ui/polar/use_polar_view";
import type { RoutePoint } from "../src/route/answer";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { chosenBoat, type BoatsList } from "../src/router/boat";
import { envelopeRuns, foilSectors, pointAt, radiusOf, runLabels, scaleOf, showsMax, twaAt } from "../src/polar/geometry";
import { markerOf, percentOf, vmgOf, wrongSailText } from "../src/polar/info";
import { allSailsOptions, polarOptions, polarPaths, tablePath } from "../src/polar/requests";
import { inkOn, sailColour, sailShort } from "../src/polar/sails";
import { cellAt, cellPaths, labelledRegions, rampColour, sailRegions, speedColour, twsLabels } from "../src/polar/table";
import type { PolarAnswer, TableAnswer } from "../src/polar/types";
import { usePolar, type PolarState } from "../src/polar/use_polar";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("the chart's speed scale", () => {
  // top speed in the display unit → step, rings, speed at the rim
  const cases: [number, number, number, number][] = [
    [0, 1, 1, 1],
    [0.2, 1, 1, 1],
    [4.6, 1, 5, 5],
    [4.8, 1, 6, 6],
    [5, 1, 6, 6],
    [5.1, 2, 3, 6],
    [9.8, 2, 6, 12],
    [12, 3, 5, 15],
    [15, 3, 6, 18],
    [19.9, 4, 6, 24],
    [24, 5, 5, 25],
    [30, 5, 7, 35],
    [30.1, 10, 4, 40],
    [Number.NaN, 1, 1, 1],
  ];
  it.each(cases)("top %s gives steps of %s, %s rings, %s at the rim", (top, step, steps, rim) => {
    expect(scaleOf(top)).toEqual({ step, steps, top: rim });
  });
  it("puts a speed at its share of radius 150 and never inside the pole", () => {
    const s = scaleOf(12);
    expect(radiusOf(15, s)).toBe(150);
    expect(radiusOf(7.5, s)).toBe(75);
    expect(radiusOf(-0.4, s)).toBe(0);
  });
});

describe("the maxSpeed arc", () => {
  const cases: [string, number | null, number, boolean][] = [
    ["shows when the top speed reaches 90 % of it", 20, 18, true],
    ["hides below 90 %", 20, 17.9, false],
    ["hides past the scale's rim", 31, 28, false],
    ["hides without a maxSpeed", null, 18, false],
  ];
  it.each(cases)("%s", (_, max, top, shown) => expect(showsMax(max, top, scaleOf(top))).toBe(shown));
});

describe("the chart's angles", () => {
  const points: [number, number, [number, number]][] = [
    [0, 150, [40, 24]],
    [90, 150, [190, 174]],
    [180, 100, [40, 274]],
  ];
  it.each(points)("TWA %s at radius %s is at %j", (twa, r, [x, y]) => {
    const [px, py] = pointAt(twa, r);
    expect(px).toBeCloseTo(x, 6);
    expect(py).toBeCloseTo(y, 6);
  });
  it.each([0, 1, 37, 60, 90, 135, 179, 180])("a press at TWA %s reads it back", (twa) => {
    const [x, y] = pointAt(twa, 80);
    expect(twaAt(x, y)).toBe(twa);
  });
  it("a press left of the pole reads as the nearest end", () => {
    expect(twaAt(10, 100)).toBe(0);
    expect(twaAt(10, 300)).toBe(180);
  });
});

describe("the foils' band", () => {
  it("draws a sector where the gain passes 0.5 % of the full gain, at most opaque", () => {
    const factor = [1, 1, 1.0004, 1.02, 1.04, 1.05];
    const sectors = foilSectors(factor, 1.04);
    // 1→1.0004 is 0.5 % of the gain: not more, so no sector.
    expect(sectors.map((s) => s.twa)).toEqual([2, 3, 4]);
    expect(sectors[1].opacity).toBeCloseTo(0.75, 6);
    expect(sectors[2].opacity).toBe(1);
  });
  it("draws nothing for a boat without gain", () => {
    expect(foilSectors([1, 1.1, 1.1], 1)).toEqual([]);
  });
});

describe("the envelope", () => {
  it("runs of one sail reach the next run's first degree", () => {
    expect(envelopeRuns([1, 1, 1, 5, 5, 2])).toEqual([
      { sail: 1, from: 0, to: 3 },
      { sail: 5, from: 3, to: 5 },
      { sail: 2, from: 5, to: 5 },
    ]);
  });
  it("labels runs of 12° or more at their middle, when the curve there is 14 from the pole", () => {
    const sails = [...Array(12).fill(1), ...Array(30).fill(5), ...Array(20).fill(2)];
    const speeds = sails.map((_, t) => (t < 50 ? 10 : 0.5));
    const s = scaleOf(10);
    const labels = runLabels(envelopeRuns(sails), speeds, s);
    // The jib's run spans 0 to 12 (12°); the Code 0 27°; the spi's tail is near the pole.
    expect(labels.map((l) => [l.sail, l.twa])).toEqual([
      [1, 6],
      [5, 27],
    ]);
  });
});

describe("the requests", () => {
  const paths: [string, number, boolean, string[]][] = [
    ["lhrfpwmjca", 12, false, ["/api/boats/imoca/polar?tws=12.0&options=lhrfp"]],
    ["wmjca", 12.04, false, ["/api/boats/imoca/polar?tws=12.0&options="]],
    ["fpa", 7.25, true, ["/api/boats/imoca/polar?tws=7.3&options=fp", "/api/boats/imoca/polar?tws=7.3&options=lhrfp"]],
    ["lhrfpwmjca", 12, true, ["/api/boats/imoca/polar?tws=12.0&options=lhrfp"]],
    ["hw", 0, true, ["/api/boats/imoca/polar?tws=0.0&options=h", "/api/boats/imoca/polar?tws=0.0&options=lhr"]],
  ];
  it.each(paths)("options %s at %s kt (all: %s) ask %j", (opt, tws, all, expected) => {
    expect(polarPaths("imoca", opt, tws, all)).toEqual(expected);
  });
  it("keeps only the letters that change the polar, in their order", () => {
    expect(polarOptions("apfjrhl")).toBe("lhrfp");
    expect(allSailsOptions("p")).toBe("lhrp");
  });
  it("asks the table on its fixed grid", () => {
    expect(tablePath("imoca", "lhrfp")).toBe("/api/boats/imoca/table?options=lhrfp&twaStep=5&twsStep=1&twsMax=40");
  });
});

describe("the automatic boat choice", () => {
  const list: BoatsList = {
    options: [],
    sails: [],
    boats: [
      { id: "mini", name: "Mini", status: "superseded", legacy: false },
      { id: "class40", name: "Class 40", status: "current", legacy: false },
      { id: "imoca", name: "IMOCA", status: "current", legacy: false },
    ],
  };
  const noImoca: BoatsList = { ...list, boats: list.boats.filter((b) => b.id !== "imoca") };
  const cases: [string, BoatsList, string, string[] | null, string][] = [
    ["a boat of the rules stays", list, "class40", null, "class40"],
    ["a boat not in the rules gives imoca", list, "figaro", null, "imoca"],
    ["without imoca, the first current boat", noImoca, "figaro", null, "class40"],
    ["a race's boat stays", list, "class40", ["imoca", "class40"], "class40"],
    ["a race without the boat gives its first boat in the rules", list, "imoca", ["figaro", "mini", "class40"], "mini"],
    ["a race with no boat in the rules leaves the rules' choice", list, "figaro", ["ultim"], "imoca"],
  ];
  it.each(cases)("%s", (_, l, id, race, expected) => expect(chosenBoat(l, id, race)).toBe(expected));
  it("before the list is known, the boat stays", () => expect(chosenBoat(null, "figaro")).toBe("figaro"));
});

describe("the sails' colours", () => {
  it.each([
    [1, "#c98500", "J"],
    [5, "#3987e5", "C0"],
    [7, "#d95926", "LG"],
    [0, "#c98500", "J"],
    [9, "#d95926", "LG"],
  ])("sail %s is %s, %s", (id, colour, short) => {
    expect(sailColour(id)).toBe(colour);
    expect(sailShort(id)).toBe(short);
  });
  it("labels light colours in black and dark ones in white", () => {
    expect(inkOn("#cde2fb")).toBe("#000");
    expect(inkOn("#008300")).toBe("#fff");
    expect(inkOn("#3987e5")).toBe("#fff");
  });
});

// A table of 4 TWA rows by 5 TWS columns.
const table = (sail: number[][], speed?: number[][]): TableAnswer => ({
  name: "t",
  twa: sail.map((_, i) => i * 5),
  tws: sail[0].map((_, i) => i),
  sail,
  speed: speed ?? sail.map((r) => r.map(() => 5)),
  max: 10,
});

describe("the speed table", () => {
  it("finds the regions of one sail joined by a side, not by a corner", () => {
    const t = table([
      [1, 1, 2, 2, 2],
      [1, 1, 2, 5, 5],
      [2, 2, 1, 5, 5],
      [2, 2, 1, 5, 5],
    ]);
    const sizes = sailRegions(t)
      .map((r) => [r.sail, r.size])
      .sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    expect(sizes).toEqual([
      [1, 2],
      [1, 4],
      [2, 4],
      [2, 4],
      [5, 6],
    ]);
  });
  it("leaves cells without speed out of every region, and labels regions of 8 cells at the cell nearest their centre", () => {
    const t = table(
      [
        [1, 1, 1, 1, 1],
        [1, 1, 1, 1, 1],
        [1, 1, 1, 1, 1],
        [1, 1, 1, 1, 1],
      ],
      [
        [0, 0, 0, 0, 0],
        [5, 5, 5, 5, 5],
        [5, 5, 5, 5, 5],
        [5, 5, 5, 5, 5],
      ],
    );
    expect(labelledRegions(t)).toEqual([{ sail: 1, size: 15, row: 2, col: 2 }]);
  });
  it("a region that wraps round labels one of its own cells", () => {
    const t = table([
      [3, 3, 3, 3, 3],
      [3, 1, 1, 1, 3],
      [3, 1, 1, 1, 3],
      [3, 3, 3, 3, 3],
    ]);
    const ring = labelledRegions(t).find((r) => r.sail === 3);
    expect(ring?.size).toBe(14);
    expect(t.sail[ring?.row ?? 0][ring?.col ?? 0]).toBe(3);
  });
  it("draws the cells as one path per colour, each row's run of a colour one rectangle, every cell once", () => {
    const t = table(
      [
        [1, 1, 2, 2, 1],
        [1, 1, 1, 1, 1],
        [3, 2, 2, 3, 3],
      ],
      [
        [5, 5, 5, 5, 5],
        [5, 0, 0, 5, 5],
        [5, 5, 5, 5, 5],
      ],
    );
    const fill = (row: number, col: number): string => (t.speed[row][col] > 0 ? sailColour(t.sail[row][col]) : "none");
    const paths = cellPaths(t, fill);
    expect(paths.map((p) => p.fill).sort()).toEqual([sailColour(1), sailColour(2), sailColour(3), "none"].sort());
    // Each rectangle back to the cells it covers, in the chart's units.
    const drawn = t.sail.map((r) => r.map(() => [] as string[]));
    let rectangles = 0;
    for (const p of paths) {
      for (const m of p.d.matchAll(/M([\d.]+) ([\d.]+)h([\d.]+)v7\.5h-([\d.]+)z/g)) {
        rectangles++;
        const [x, y, w] = [Number(m[1]), Number(m[2]), Number(m[3])];
        expect(Number(m[4])).toBe(w);
        for (let col = (x - 26) / 6; col < (x - 26 + w) / 6; col++) drawn[(y - 6) / 7.5][col].push(p.fill);
      }
      expect(p.d).toMatch(/^(M[\d.]+ [\d.]+h[\d.]+v7\.5h-[\d.]+z)+$/);
    }
    expect(drawn).toEqual(t.sail.map((r, row) => r.map((_, col) => [fill(row, col)])));
    expect(rectangles).toBe(3 + 3 + 3);
  });
  it.each([
    [26, 6, [0, 0]],
    [26 + 5 * 6 - 0.01, 6 + 3 * 7.5 - 0.01, [2, 4]],
    [26 + 2 * 6 + 3, 6 + 7.5 + 1, [1, 2]],
    [25.9, 10, null],
    [26 + 5 * 6, 10, null],
    [30, 5.9, null],
    [30, 6 + 3 * 7.5, null],
  ])("the point %s, %s is over the cell %j", (x, y, at) => {
    expect(
      cellAt(
        table([
          [1, 1, 1, 1, 1],
          [1, 1, 1, 1, 1],
          [1, 1, 1, 1, 1],
        ]),
        x,
        y,
      ),
    ).toEqual(at);
  });
  it.each([
    [0, 10, "#0d366b"],
    [10, 10, "#cde2fb"],
    [20, 10, "#cde2fb"],
    [5, 10, rampColour(6)],
    [4.99, 10, rampColour(6)],
    [1, 0, "#0d366b"],
  ])("speed %s of %s has the ramp colour %s", (speed, max, colour) => expect(speedColour(speed, max)).toBe(colour));
  it("has 13 steps from dark to light blue", () => {
    expect(rampColour(0)).toBe("#0d366b");
    expect(rampColour(12)).toBe("#cde2fb");
  });
  it("labels TWS every 10 units, placed by the column of that speed", () => {
    const t: TableAnswer = { ...table([[1]]), tws: Array.from({ length: 41 }, (_, i) => i) };
    expect(twsLabels(t, (kt) => kt, 10).map((l) => [l.value, l.x])).toEqual([
      [0, 29],
      [10, 89],
      [20, 149],
      [30, 209],
      [40, 269],
    ]);
    expect(twsLabels(t, (kt) => kt * 1.852, 20).map((l) => l.value)).toEqual([0, 20, 40, 60]);
  });
});

// A polar of a jib all round and a Code 0 faster from 50° to 110°.
function polarOf(): PolarAnswer {
  const jib = Array.from({ length: 181 }, () => 8);
  const code0 = Array.from({ length: 181 }, (_, t) => (t >= 50 && t <= 110 ? 10 : 7));
  return {
    id: "b",
    name: "B",
    legacy: false,
    tws: 12,
    optionsCode: "r",
    maxSpeed: null,
    top: { speed: 10, twa: 80 },
    bestVmg: { upwind: { twa: 45, vmg: 5 }, downwind: { twa: 150, vmg: 6 } },
    foil: null,
    envelope: { sails: code0.map((s) => (s > 8 ? 5 : 1)), speeds: code0.map((s) => Math.max(s, 8)), clamped: code0.map(() => false) },
    sails: [
      { id: 1, key: "jib", label: "Jib", speeds: jib, keep: [[0, 55]], bad: [] },
      { id: 5, key: "code0", label: "Code 0", speeds: code0, keep: [[40, 120]], bad: [[60, 100]] },
    ],
    autoSailChangeTolerance: 1.014,
    badSailTolerance: 1.2,
  };
}

describe("the info rows", () => {
  it("read the chosen sail, else the envelope", () => {
    expect(markerOf(polarOf(), 80, "auto")).toMatchObject({ speed: 10, sail: 5, chosen: null });
    expect(markerOf(polarOf(), 80, "jib")).toMatchObject({ speed: 8, sail: 1 });
    expect(markerOf(polarOf(), 200, "auto").twa).toBe(180);
  });
  it.each([
    [60, "polar.vmgUp", 5],
    [90, "polar.vmg", 0],
    [120, "polar.vmgDown", 5],
  ])("at TWA %s the VMG is %s", (twa, key, vmg) => {
    const v = vmgOf(10, twa);
    expect(v.key).toBe(key);
    expect(v.vmg).toBeCloseTo(vmg, 9);
  });
  it.each([
    [1.014, "1.4"],
    [1.2, "20"],
    [1.0501, "5"],
    [1.1, "10"],
  ])("the tolerance %s is %s %", (f, pct) => expect(percentOf(f)).toBe(pct));
  it("warn of a chosen sail outside its keep bands, with the game's own flag and who changes it", () => {
    const p = polarOf();
    expect(wrongSailText(p, markerOf(p, 30, "jib"), true)).toBeNull();
    expect(wrongSailText(p, markerOf(p, 30, "code0"), true)).toBe(
      "⚠ the Code 0 is more than 1.4 % slower than the Jib here: autosail changes it",
    );
    expect(wrongSailText(p, markerOf(p, 80, "code0"), true)).toBeNull();
    expect(wrongSailText(p, markerOf(p, 80, "jib"), true)).toBe(
      "⚠ the Jib is more than 1.4 % slower than the Code 0 here: autosail changes it",
    );
    expect(wrongSailText(p, markerOf(p, 80, "jib"), false)).toBe(
      "⚠ the Jib is more than 1.4 % slower than the Code 0 here: the wrong-sail alarm rings",
    );
    p.sails[0].bad = [[70, 90]];
    expect(wrongSailText(p, markerOf(p, 80, "jib"), false)).toBe(
      "⚠ the Jib is more than 1.4 % slower than the Code 0 here, past the game's own flag (20 %): the wrong-sail alarm rings",
    );
  });
});

describe("the polar request", () => {
  let root: Root;
  let state: PolarState;
  const asked: string[] = [];
  function Harness(p: { tws: number; all: boolean; boat: string | null }) {
    state = usePolar(p.boat, "lhrfpwmjca", p.tws, p.all);
    return null;
  }
  const render = (p: { tws: number; all: boolean; boat: string | null }): void => act(() => root.render(createElement(Harness, p)));
  beforeEach(() => {
    vi.useFakeTimers();
    asked.length = 0;
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => {
        asked.push(url);
        return new Response(JSON.stringify({ ...polarOf(), tws: Number(new URL(url, "http://x").searchParams.get("tws")) }));
      }),
    );
    root = createRoot(document.createElement("div"));
  });
  afterEach(() => {
    act(() => root.unmount());
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("asks once, 120 ms after the wind speed settles, whatever the steps before", async () => {
    render({ tws: 12, all: false, boat: "imoca" });
    for (const tws of [12.1, 12.2, 12.3, 12.4]) {
      await act(async () => vi.advanceTimersByTime(100));
      render({ tws, all: false, boat: "imoca" });
    }
    expect(asked).toEqual([]);
    expect(state.loading).toBe(true);
    await act(async () => vi.advanceTimersByTime(119));
    expect(asked).toEqual([]);
    await act(async () => vi.advanceTimersByTime(1));
    expect(asked).toEqual(["/api/boats/imoca/polar?tws=12.4&options=lhrfp"]);
    expect(state.answer?.tws).toBe(12.4);
    expect(state.loading).toBe(false);
  });
  it("a change to the same tenth asks nothing again", async () => {
    render({ tws: 12, all: false, boat: "imoca" });
    await act(async () => vi.advanceTimersByTime(200));
    render({ tws: 12.04, all: false, boat: "imoca" });
    await act(async () => vi.advanceTimersByTime(200));
    expect(asked).toHaveLength(1);
  });
  it("asks nothing for a boat out of the rules", async () => {
    render({ tws: 12, all: true, boat: null });
    await act(async () => vi.advanceTimersByTime(500));
    expect(asked).toEqual([]);
    expect(state.answer).toBeNull();
  });
});

describe("the boats list", () => {
  it("reports a failure, asks again 30 s later and takes the report back once it answers", async () => {
    const { useBoats } = await import("../src/router/use_boats");
    vi.useFakeTimers();
    let answers = 0;
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => {
        answers += 1;
        return answers === 1
          ? new Response(JSON.stringify({ error: "rules not loaded" }), { status: 503 })
          : new Response(JSON.stringify({ options: [], sails: [], boats: [] }));
      }),
    );
    const failed = vi.fn();
    let list: BoatsList | null = null;
    function Harness() {
      list = useBoats(true, failed);
      return null;
    }
    const root = createRoot(document.createElement("div"));
    await act(async () => root.render(createElement(Harness)));
    expect(failed).toHaveBeenCalledWith("rules not loaded");
    await act(async () => vi.advanceTimersByTime(29_999));
    expect(answers).toBe(1);
    await act(async () => vi.advanceTimersByTime(1));
    expect(answers).toBe(2);
    expect(list).toEqual({ options: [], sails: [], boats: [] });
    expect(failed.mock.calls).toEqual([["rules not loaded"], [null]]);
    act(() => root.unmount());
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });
});

describe("the chart's wind speed", () => {
  let root: Root;
  let pv: PolarView;
  let view: View;
  function Harness(p: { route: RouteWind | null }) {
    const [v, setV] = useState<View>(() => initialView(""));
    view = v;
    pv = usePolarView(v, setV, p.route);
    return null;
  }
  const render = (route: RouteWind | null): void => act(() => root.render(createElement(Harness, { route })));
  beforeEach(() => {
    root = createRoot(document.createElement("div"));
  });
  afterEach(() => act(() => root.unmount()));

  it("is 12 kt at start, then the pinned value, kept in the address", () => {
    render(null);
    expect(pv.tws).toBe(12);
    expect(pv.following).toBe(false);
    expect(pv.canFollow).toBe(false);
    act(() => pv.setTws(17.26));
    expect(pv.tws).toBe(17.3);
    expect(view.ptws).toBe(17.3);
  });
  it("follows the open route's wind and |TWA| until pinned, then goes back to following", () => {
    act(() => window.localStorage.setItem("mrv.polar.twa", "60"));
    render({ tws: 14.26, twa: -120.4 });
    expect(pv).toMatchObject({ tws: 14.3, twa: 120, following: true });
    act(() => pv.toggleFollow());
    expect(pv).toMatchObject({ tws: 14.3, twa: 60, following: false });
    render({ tws: 20, twa: 90 });
    expect(pv.tws).toBe(14.3);
    act(() => pv.toggleFollow());
    expect(pv).toMatchObject({ tws: 20, twa: 90, following: true });
    expect(view.ptws).toBeNull();
  });
  it("pressing the active curves button leaves the envelope alone, and is kept", () => {
    render(null);
    expect(pv.curves).toBe("1");
    act(() => pv.pressCurves("all"));
    expect(pv.curves).toBe("all");
    act(() => pv.pressCurves("all"));
    expect(pv.curves).toBe("0");
    expect(window.localStorage.getItem("mrv.polar.sails")).toBe("0");
    act(() => pv.setTwa(200));
    expect(pv.twa).toBe(180);
  });
});

describe("the open route's wind the chart follows", () => {
  const pt = (t: string, tws: number, twa: number): RoutePoint =>
    ({
      t,
      lat: 46,
      lon: -2,
      heading: 0,
      twa,
      tack: "port",
      sail: 1,
      speed: 10,
      twd: 270,
      tws,
      stamina: 100,
      penalty: 0,
      charged: 0,
      maneuvers: [],
    }) as RoutePoint;
  const points = [pt("2026-09-10T12:00:00Z", 10, -40), pt("2026-09-10T13:00:00Z", 20, 150), pt("2026-09-10T14:00:00Z", 16, 90)];
  it.each<[string, string, RouteWind | null]>([
    ["at a point", "2026-09-10T13:00:00Z", { tws: 20, twa: 150 }],
    ["between two points: the wind interpolated, the TWA the earlier point's", "2026-09-10T12:30:00Z", { tws: 15, twa: -40 }],
    ["before the start: the start's", "2026-09-10T09:00:00Z", { tws: 10, twa: -40 }],
    ["after the end: the end's", "2026-09-11T09:00:00Z", { tws: 16, twa: 90 }],
  ])("%s", (_n, at, wind) => expect(routeWindAt(points, Date.parse(at))).toEqual(wind));
  it("no route, no wind", () => {
    expect(routeWindAt(null, 0)).toBeNull();
    expect(routeWindAt([], 0)).toBeNull();
  });
});
