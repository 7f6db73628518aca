import { describe, expect, it } from "vitest";
import type { RouteAnswer, RoutePoint } from "../src/route/answer";
import { nightLine, runText, settingsLine } from "../src/route/summary_text";
import { countTexts, inNight, nearestRow, noteOf, penaltySpans, rowIndexes, sinceStart } from "../src/route/table_rows";
import { summaryTexts } from "../src/ui/router/RouteTab";
import { defaultUnits } from "../src/units/units";

const t0 = Date.parse("2026-09-29T12:00:00Z");
const iso = (ms: number): string => new Date(ms).toISOString();

function pt(minutes: number, extra: Partial<RoutePoint> = {}): RoutePoint {
  return {
    t: iso(t0 + minutes * 60_000),
    lat: 40,
    lon: -40,
    heading: 90,
    twa: -120,
    tack: "port",
    sail: 2,
    speed: 12,
    twd: 270,
    tws: 15,
    stamina: 100,
    penalty: 0,
    charged: 0,
    maneuvers: [],
    ...extra,
  };
}

function answer(points: RoutePoint[], extra: Partial<RouteAnswer> = {}): RouteAnswer {
  return {
    id: "r",
    start: points[0].t,
    end: points[points.length - 1].t,
    hours: 0,
    status: "arrived",
    toGo: 0,
    boat: "Imoca",
    options: "",
    from: null,
    run: null,
    points,
    ...extra,
  };
}

describe("the rows of each view", () => {
  const plain = [pt(0), pt(10), pt(20, { maneuvers: ["gybe"] }), pt(30), pt(40), pt(50, { maneuvers: ["sailChange"], sail: 5 }), pt(60)];
  const steered = [
    pt(0, { steer: "twa", twa: -120 }),
    pt(10, { steer: "twa", twa: -120 }),
    pt(20, { steer: "twa", twa: 120 }),
    pt(30, { steer: "twa", twa: 120, sail: 5 }),
    pt(40, { steer: "heading", heading: 120 }),
    pt(50, { steer: "heading", heading: 120 }),
    pt(60, { steer: "heading", heading: 121 }),
    pt(70, { steer: "heading", heading: 121 }),
  ];
  it.each([
    ["steps lists every point", plain, [], "steps", [0, 1, 2, 3, 4, 5, 6]],
    ["orders without steer: the start, the end, a via's point and the maneuvers", plain, [3], "orders", [0, 2, 3, 5, 6]],
    ["orders with steer: a new value, a new sail, a new kind", steered, [], "orders", [0, 2, 3, 4, 6, 7]],
    ["a via's point counts even when its order holds", steered, [1], "orders", [0, 1, 2, 3, 4, 6, 7]],
  ] as const)("%s", (_, points, vias, mode, rows) => {
    const a = answer([...points], { via: vias.map((point) => ({ point, t: null, lat: 0, lon: 0 })) });
    expect(rowIndexes(a, mode)).toEqual(rows);
  });
  it("a point that follows one without an order is a row", () => {
    const a = answer([pt(0), pt(10), pt(20, { steer: "twa" }), pt(30, { steer: "twa" }), pt(40)]);
    expect(rowIndexes(a, "orders")).toEqual([0, 2, 4]);
  });
});

describe("the note rows", () => {
  const points = [
    pt(0),
    pt(10, { maneuvers: ["tack", "sailChange"], penalty: 300, charged: 75 }),
    pt(20),
    pt(30, { charged: 3725 }),
    pt(40),
  ];
  const a = answer(points, {
    via: [
      { point: 2, t: null, lat: 0, lon: 0 },
      { point: 3, gate: 1, t: null, lat: 0, lon: 0 },
      { point: 4, gate: 2, name: "Cape Horn", t: null, lat: 0, lon: 0 },
    ],
  });
  it.each([
    [0, ""],
    [1, "tack · sail +6:15"],
    [2, "via 1"],
    [3, "gate 2 +1:02:05"],
    [4, "Cape Horn · arrival"],
  ])("point %i: %j", (i, text) => expect(noteOf(a, i)).toBe(text));
  it("the last point of a route that did not arrive says end", () => {
    expect(noteOf(answer([pt(0), pt(10)], { status: "lengthReached" }), 1)).toBe("end");
  });
});

describe("penalty spans", () => {
  it.each([
    ["none", [pt(0), pt(10)], []],
    ["one from penalty and charged", [pt(0, { penalty: 60, charged: 30 }), pt(10)], [[0, 90]]],
    [
      "overlapping spans merge, a later one stays apart",
      [pt(0, { charged: 300 }), pt(2, { charged: 300 }), pt(3, { penalty: 10 }), pt(20, { charged: 60 })],
      [
        [0, 420],
        [1200, 1260],
      ],
    ],
    ["touching spans merge", [pt(0, { charged: 60 }), pt(1, { charged: 60 })], [[0, 120]]],
  ] as const)("%s", (_, points, spans) => {
    const got = penaltySpans([...points]).map(([a, b]) => [(a - t0) / 1000, (b - t0) / 1000]);
    expect(got).toEqual(spans);
  });
});

describe("night rows and times since the start", () => {
  const a = answer([pt(0), pt(60), pt(120), pt(180)], {
    night: { windows: [{ from: iso(t0 + 60 * 60_000), to: iso(t0 + 120 * 60_000) }] },
  });
  it.each([
    [0, false],
    [60, true],
    [119, true],
    [120, false],
  ])("at +%i min the night is %s", (m, night) => expect(inNight(a, t0 + m * 60_000)).toBe(night));
  it.each([
    [0, "+0:00", "+0 d 00:00"],
    [65, "+1:05", "+0 d 01:05"],
    [23 * 60 + 59, "+23:59", "+0 d 23:59"],
    [24 * 60 + 7, "+1d00:07", "+1 d 00:07"],
    [50 * 60 + 30, "+2d02:30", "+2 d 02:30"],
  ])("%i min: %s", (m, text, title) => expect(sinceStart(m * 60_000)).toEqual({ text, title }));
});

describe("the summary", () => {
  const units = { ...defaultUnits, time: "utc" as const };
  it.each([
    [
      "arrived, with options, counts in their plural and the routing time",
      {
        status: "arrived",
        options: "fhl",
        stats: { millis: 1234 },
        summary: { distance: 123.45, tacks: 1, gybes: 2, sailChanges: 0, orders: 1 },
      },
      "Tue 29/09 12:00 → Wed 30/09 13:30 · arrives in 1 d 1 h 30 min",
      "Imoca · fhl · 123.5 nm · 1 tack · 2 gybes · 0 sail changes · 1 order · routed in 1.2 s",
    ],
    [
      "short of the finish, no options, no orders count",
      { status: "windEnded", toGo: 42, summary: { distance: 10, tacks: 0, gybes: 1, sailChanges: 2 } },
      "Tue 29/09 12:00 → Wed 30/09 13:30 · 42.0 nm short after 1 d 1 h 30 min",
      "Imoca · no options · 10.0 nm · 0 tacks · 1 gybe · 2 sail changes",
    ],
  ] as const)("%s", (_, extra, times, facts) => {
    const a = answer([pt(0), pt(25 * 60 + 30)], extra as Partial<RouteAnswer>);
    expect(summaryTexts(a, units)).toEqual({ times, facts });
  });
  it("no summary, no counts", () => expect(countTexts(answer([pt(0)]))).toEqual([]));
});

describe("the run and the night of the summary", () => {
  const units = { ...defaultUnits, time: "utc" as const };
  it.each([
    ["no run", null, ""],
    ["one cycle", { cycle: "2026092906" }, "GFS 2026-09-29 06Z"],
    [
      "newer cycles from their start, an older one left out",
      {
        cycle: "2026092912",
        model: "gfs",
        segments: [
          { cycle: "2026092906", from: iso(t0) },
          { cycle: "2026092912", from: iso(t0 + 95 * 60_000) },
          { cycle: "2026092906", from: iso(t0 + 200 * 60_000) },
          { cycle: "2026092918", from: iso(t0 + 7 * 3600_000) },
        ],
      },
      "GFS 2026-09-29 06Z, 12Z from 13:35, 18Z from 19:00",
    ],
  ] as const)("%s", (_, run, text) => expect(runText(run as RouteAnswer["run"], "utc")).toBe(text));

  const window = { from: iso(t0 + 8 * 3600_000), to: iso(t0 + 14 * 3600_000) };
  const night = (extra: Record<string, unknown>) =>
    answer([pt(0)], { night: { windows: [window], ordersInside: 3, sailChangesInside: 1, ...extra } as RouteAnswer["night"] });
  it.each([
    ["no cost", {}, "☾ 20:00 → 02:00"],
    [
      "does not arrive, orders counted",
      { orders: 2, cost: { arrives: false, toGo: 12.34 } },
      "☾ 20:00 → 02:00 · with the night this route does not get there: it ends 12.3 nm short of where it would with you at the helm — try a night with more orders",
    ],
    [
      "does not arrive, any orders",
      { cost: { arrives: false, toGo: 5 } },
      "☾ 20:00 → 02:00 · with the night this route does not get there: it ends 5.0 nm short of where it would with you at the helm",
    ],
    ["costs time", { cost: { arrives: true, minutes: 95 } }, "☾ 20:00 → 02:00 · the night costs 1 h 35 min"],
    [
      "faster",
      { cost: { arrives: true, minutes: -30 } },
      "☾ 20:00 → 02:00 · the route with the night came out 0 h 30 min faster: the search's own luck, not a gain",
    ],
    ["within a minute", { cost: { arrives: true, minutes: 0.8 } }, "☾ 20:00 → 02:00 · the night costs nothing here"],
    [
      "further from the finish",
      { cost: { arrives: true, toGo: 3.2 } },
      "☾ 20:00 → 02:00 · the night leaves it 3.2 nm further from the finish",
    ],
    ["a hair further", { cost: { arrives: true, toGo: 0.05 } }, "☾ 20:00 → 02:00 · the night costs nothing here"],
  ])("%s", (_, extra, text) => {
    expect(nightLine(night(extra), units)).toEqual({ text, title: "3 orders left programmed in the nights, 1 sail changes there" });
  });
  it("no night, no line", () => expect(nightLine(answer([pt(0)]), units)).toBeNull());
});

describe("the settings line", () => {
  const words = (s: string): string => `<${s}>`;
  it.each([
    [
      "the defaults",
      { steps: "progressive", boat: { sail: "auto", tack: "auto" } },
      "steps <progressive> · search box 20° · resolution L (6000 sectors) · stamina on · boat config auto / auto",
    ],
    [
      "everything set",
      {
        steps: "5m",
        substep: 10,
        windStep: 1,
        box: 180,
        resolution: "xl",
        newestWind: true,
        night: { from: 1320, to: 360, orders: 2 },
        staminaOff: true,
        boat: { sail: "code0", tack: "starboard" },
        fromHere: true,
      },
      "steps <5m> · steps sailed in pieces of 10 min · GFS's hourly steps · search box none · resolution XL (12000 sectors) · wind: the newest run whole · night 22:00 → 06:00, 2 orders · stamina off · boat config Code 0 / starboard · from a point of the map",
    ],
    [
      "a night with any orders, another with none",
      { steps: "10m", box: 5, night: { from: 0, to: 300, orders: null }, boat: { sail: "auto", tack: "port" } },
      "steps <10m> · search box 5° · resolution L (6000 sectors) · night 00:00 → 05:00, any orders · stamina on · boat config auto / port",
    ],
    [
      "no order in the night, an unknown resolution read as the default",
      { steps: "10m", resolution: "zz", night: { from: 60, to: 120, orders: 0 } },
      "steps <10m> · search box 20° · resolution L (6000 sectors) · night 01:00 → 02:00, no order · stamina on · boat config auto / auto",
    ],
  ])("%s", (_, setup, text) => expect(settingsLine(setup, words)).toBe(text));
});

describe("the row nearest the time now", () => {
  it.each([
    [[], 5, -1],
    [[10], -100, 0],
    [[0, 10, 20], 14, 1],
    [[0, 10, 20], 15, 1],
    [[0, 10, 20], 16, 2],
    [[0, 10, 20], 99, 2],
  ])("%j at %i: %i", (times, t, row) => expect(nearestRow(times, t)).toBe(row));
});
