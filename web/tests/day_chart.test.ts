import { describe, expect, it } from "vitest";
import type { RouteAnswer, RoutePoint } from "../src/route/answer";
import { dayStatus, daySeries, maneuverLanes, windTop } from "../src/route/day_chart";

const t0 = Date.parse("2026-09-29T12:00:00Z");
const h = 3600_000;

function pt(hours: number, extra: Partial<RoutePoint> = {}): RoutePoint {
  return {
    t: new Date(t0 + hours * h).toISOString(),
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

function route(points: RoutePoint[], extra: Partial<RouteAnswer> = {}): RouteAnswer {
  return {
    id: "r",
    start: points[0].t,
    end: points[points.length - 1].t,
    hours: 0,
    status: "arrived",
    toGo: 0,
    boat: "imoca",
    options: "",
    from: null,
    run: null,
    points,
    ...extra,
  };
}

describe("the wind band's top", () => {
  it.each([
    [0, 10],
    [8.9, 10],
    [9, 10],
    [9.5, 20],
    [15, 20],
    [19, 20],
    [19.01, 30],
    [34, 40],
  ])("maximum %s: top %s", (max, top) => expect(windTop(max)).toBe(top));
});

describe("the maneuver lanes", () => {
  it.each([
    ["apart: one lane", [10, 40, 80], [0, 0, 0]],
    ["close: alternate", [10, 20, 30, 60], [0, 1, 0, 0]],
    ["exactly 15 px: one lane", [10, 25], [0, 0]],
    ["a run of close marks", [0, 5, 10, 15], [0, 1, 0, 1]],
    ["none", [], []],
  ])("%s", (_, xs, lanes) => expect(maneuverLanes(xs)).toEqual(lanes));
});

describe("the day chart's window", () => {
  const a = route(
    [
      pt(0),
      pt(1, { maneuvers: ["tack"], charged: 90, penalty: 0, stamina: 90, twa: 120, tack: "starboard" }),
      pt(2, { stamina: 92 }),
      pt(3, { maneuvers: ["sailChange"], charged: 150, sail: 5, stamina: 85 }),
      pt(26, { maneuvers: ["gybe"], charged: 60, stamina: 80 }),
      pt(30, { stamina: 70 }),
    ],
    { options: "w" },
  );

  it.each([
    ["no route", null, t0, "none"],
    ["before the start", a, t0 - 1, "before"],
    ["at the start", a, t0, "ok"],
    ["at the end", a, t0 + 30 * h, "ended"],
  ])("%s", (_, r, t, status) => expect(dayStatus(r, t)).toBe(status));

  it("24 hours from the displayed time: counts, penalty and stamina at +24 h", () => {
    const s = daySeries(a, t0 + 0.5 * h);
    expect(s.to).toBe(t0 + 24.5 * h);
    expect(s.end).toBeNull();
    expect(s.counts).toEqual({ tacks: 1, gybes: 0, sailChanges: 1 });
    expect(s.penaltyMinutes).toBe(4);
    expect(s.maneuvers.map((m) => [m.kinds, m.before, m.after])).toEqual([
      [["tack"], 90, 92],
      [["sailChange"], 85, 80],
    ]);
    expect(s.sails.map((r) => r.sail)).toEqual([2, 5]);
    // Pro winches keep 70 % of the speed in a penalty.
    expect(s.speed.find((q) => q.t === t0 + h)?.v).toBeCloseTo(12 * 0.7);
    expect(s.speed.find((q) => q.t === t0 + h + 90_000)?.v).toBe(12);
  });

  it("2 hours before the end: the bands end at the route's end, the stamina there", () => {
    const s = daySeries(a, t0 + 28 * h);
    expect(s.to).toBe(t0 + 30 * h);
    expect(s.end).toBe(t0 + 30 * h);
    expect(s.staminaEnd).toBe(70);
    expect(s.wind.at(-1)?.t).toBe(t0 + 30 * h);
    expect(s.stamina.at(-1)).toEqual({ t: t0 + 30 * h, v: 70 });
    expect(s.counts).toEqual({ tacks: 0, gybes: 0, sailChanges: 0 });
  });

  it("the wind every 10 minutes and at each point; penalties merged and cut to the window", () => {
    const b = route([pt(0), pt(0.05, { charged: 600 }), pt(0.1, { charged: 600 }), pt(2)]);
    const s = daySeries(b, t0);
    expect(s.penalties).toEqual([[t0 + 0.05 * h, t0 + 0.1 * h + 600_000]]);
    expect(s.wind.map((w) => (w.t - t0) / 60_000)).toEqual([0, 3, 6, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120]);
    // Without pro winches half the speed.
    expect(s.speed.find((q) => q.t === t0 + 0.05 * h)?.v).toBe(6);
  });
});
