import { describe, expect, it } from "vitest";
import type { RouteAnswer, RoutePoint } from "../src/route/answer";
import { clickTarget } from "../src/route/click_target";
import { otherRouteLines } from "../src/route/features";
import { menuTarget } from "../src/route/menu_target";
import { routeFromHereTitle, routingBlocked, type MenuFacts } from "../src/route/menu_text";
import { daysOfRoute, fromPointBoat, passedBy, sailThisRoute, wayPointTime, type MenuPoint } from "../src/router/variants";
import { defaultBoat } from "../src/storage/keys";
import { openRouteIndex } from "../src/router/via";
import { routePointAt } from "./route_fixture";

const h = 3_600_000;
const t0 = Date.parse("2026-12-16T00:00:00Z");
const pt = (hours: number, lon: number, lat: number, o: Partial<RoutePoint> = {}): RoutePoint =>
  routePointAt(hours, lon, lat, { stamina: 80.4, ...o });
const answer: RouteAnswer = {
  id: "held",
  start: new Date(t0).toISOString(),
  end: new Date(t0 + 10 * h).toISOString(),
  hours: 10,
  status: "arrived",
  toGo: 0,
  boat: "imoca",
  options: "f",
  from: { lat: 0, lon: 0 },
  run: { cycle: "2026121518", end: new Date(t0 + 48 * h).toISOString() },
  points: [pt(0, 0, 0), pt(10, 10, 0)],
  via: [
    { point: 3, t: new Date(t0 + 3 * h).toISOString(), lat: 0, lon: 3 },
    { point: 7, t: new Date(t0 + 7 * h).toISOString(), lat: 0, lon: 7 },
  ],
};

// A flat screen: 10 px per degree, y down.
const screen = {
  project: (lon: number, lat: number) => ({ x: lon * 10, y: -lat * 10 }),
  unproject: (x: number, y: number) => ({ lon: x / 10, lat: -y / 10 }),
};

describe("what the map's menu opens on", () => {
  const sources = {
    points: answer.points,
    ways: [
      {
        kind: "best" as const,
        path: [
          [2, 5],
          [3, 5],
          [4, 5],
        ] as [number, number][],
        t: t0 + 6 * h,
      },
      {
        kind: "alt" as const,
        path: [
          [2, 8],
          [4, 8],
        ] as [number, number][],
        t: t0 + 8 * h,
      },
    ],
    isochrones: [
      {
        t: t0 + 4 * h,
        lines: [
          [
            [6, -3],
            [6, -6],
          ],
        ] as [number, number][][],
      },
    ],
  };
  const cases: [string, { x: number; y: number }, Partial<MenuPoint> | null][] = [
    ["the route within 16 px: its time and state there", { x: 50, y: 12 }, { kind: "route", lon: 5, lat: 0, t: t0 + 5 * h }],
    ["a best way's vertex: its end time less an hour a point after it", { x: 30, y: -52 }, { kind: "best", lon: 3, lat: 5, t: t0 + 5 * h }],
    ["the alternative's end", { x: 41, y: -80 }, { kind: "alt", lon: 4, lat: 8, t: t0 + 8 * h }],
    ["an isochrone within 6 px: its time", { x: 64, y: 45 }, { kind: "iso", t: t0 + 4 * h }],
    ["the map surface: no time", { x: 300, y: -300 }, { kind: "map", lon: 30, lat: 30, t: null }],
    ["past 85° of latitude: nothing", { x: 300, y: -860 }, null],
  ];
  it.each(cases)("%s", (_name, at, expected) => {
    const got = menuTarget(sources, at, screen);
    if (expected === null) return expect(got).toBeNull();
    expect(got).toMatchObject(expected);
    expect(got?.state !== null).toBe(expected.kind === "route");
  });
});

describe("routes from the menu", () => {
  const onRoute: MenuPoint = { kind: "route", lon: 5, lat: 0, t: t0 + 5 * h, state: null };
  const state = { ...pt(5, 5, 0), t: t0 + 5 * h };
  const cases: [string, MenuPoint, Partial<typeof defaultBoat>, Partial<typeof defaultBoat> & { routeState: boolean }][] = [
    [
      "on the route with its boat: the route's sail, tack and stamina",
      { ...onRoute, state },
      { boat: "imoca", opt: "f" },
      { sail: "code0", tack: "port", stamina: 80, routeState: true },
    ],
    [
      "another boat: auto",
      { ...onRoute, state },
      { boat: "class40", opt: "f", stamina: 55 },
      { sail: "auto", tack: "auto", stamina: 55, routeState: false },
    ],
    [
      "other options: auto",
      { ...onRoute, state },
      { boat: "imoca", opt: "fw", stamina: 55 },
      { sail: "auto", tack: "auto", stamina: 55, routeState: false },
    ],
    [
      "an isochrone: auto",
      { kind: "iso", lon: 5, lat: 0, t: t0, state: null },
      { boat: "imoca", opt: "f", stamina: 60 },
      { sail: "auto", tack: "auto", stamina: 60, routeState: false },
    ],
  ];
  it.each(cases)("%s", (_name, point, panel, expected) => {
    const { boat, routeState } = fromPointBoat({ ...defaultBoat, ...panel }, answer, point);
    const { routeState: wanted, ...want } = expected;
    expect(boat).toMatchObject(want);
    expect(routeState).toBe(wanted);
  });

  const seq = {
    via: [
      { lon: 3, lat: 0, gate: null },
      { lon: 7, lat: 0, gate: null },
    ],
    destAfter: null,
    dest: [10, 0] as [number, number],
  };
  const sails: [string, number, boolean, { destAfter: number | null; via: number; name: string }][] = [
    ["to a point before any via", 2, false, { destAfter: 0, via: 2, name: "to +2 h" }],
    ["to a point after the first via", 5, false, { destAfter: 1, via: 2, name: "to +5 h" }],
    ["via a point after both", 9, true, { destAfter: null, via: 3, name: "via +9 h" }],
  ];
  it.each(sails)("sail this route %s", (_name, hours, andOn, expected) => {
    const s = sailThisRoute(seq, 2, answer, "", { lon: 1, lat: 1, t: t0 + hours * h }, andOn);
    expect([s.destAfter, s.via.length, s.name]).toEqual([expected.destAfter, expected.via, expected.name]);
    expect(s.departure).toBe(t0);
    expect(s.cycle).toBe("2026121518");
    expect(s.days).toBe(2);
    if (andOn) expect(s.via[2]).toEqual({ lon: 1, lat: 1, gate: null });
    else expect(s.dest).toEqual([1, 1]);
  });

  it("moves the destination up when the point goes in before it", () => {
    const s = sailThisRoute({ ...seq, destAfter: 1 }, "max", answer, "Ouest", { lon: 1, lat: 1, t: t0 + 2 * h }, true);
    expect([s.destAfter, s.via[0], s.name]).toEqual([2, { lon: 1, lat: 1, gate: null }, "Ouest · via +2 h"]);
    expect(s.days).toBe(2);
  });

  it.each([
    [[1, 3, 7, 9], 2, [0, 1, 2, 2]],
    [[1, 3, 7, 9], 1, [0, 1, 1, 1]],
  ] as [number[], number, number[]][])("counts the via passed by a time, at most the via's length", (hours, count, expected) => {
    expect(hours.map((x) => passedBy(answer, t0 + x * h, count))).toEqual(expected);
  });

  it.each([
    [3, 3],
    ["max", 2],
  ] as const)("the days of a route asked for %s", (days, expected) => expect(daysOfRoute(days, answer)).toBe(expected));

  it("a way's point is never before the route's start", () => {
    expect(wayPointTime(t0 + 3 * h, 5, t0)).toBe(t0);
    expect(wayPointTime(t0 + 3 * h, 1, t0)).toBe(t0 + 2 * h);
  });
});

describe("the menu's titles and reasons", () => {
  const base: MenuFacts = { departure: null, following: false, routeState: false, zone: "utc" };
  const when = t0 + 5 * h;
  const cases: [string, MenuPoint, Partial<typeof base>, RegExp][] = [
    [
      "the route",
      { kind: "route", lon: 0, lat: 0, t: when, state: null },
      { routeState: true },
      /^route from this point, leaving when the boat on the route is there, \w{3} 16\/12 05:00, on the route’s sail and tack$/,
    ],
    ["an isochrone", { kind: "iso", lon: 0, lat: 0, t: when, state: null }, {}, /leaving when this isochrone is there/],
    ["a best way", { kind: "best", lon: 0, lat: 0, t: when, state: null }, {}, /the boat on this best way/],
    ["the alternative", { kind: "alt", lon: 0, lat: 0, t: when, state: null }, {}, /the boat on this way is there/],
    [
      "the map with a departure",
      { kind: "map", lon: 0, lat: 0, t: null, state: null },
      { departure: when },
      /^route from this point, leaving at the router's departure, \w{3} 16\/12 05:00$/,
    ],
    [
      "the map, now, following the game",
      { kind: "map", lon: 0, lat: 0, t: null, state: null },
      { following: true },
      /^route from this point, leaving now; the router keeps following the game: its start stays the game's boat$/,
    ],
  ];
  it.each(cases)("%s", (_name, point, facts, title) => expect(routeFromHereTitle(point, { ...base, ...facts })).toMatch(title));

  it.each([
    [{ hasDest: false, hasRun: false, routing: true }, "set the destination first"],
    [{ hasDest: true, hasRun: false, routing: true }, "the runs are not known yet"],
    [{ hasDest: true, hasRun: true, routing: true }, "a route is being computed"],
    [{ hasDest: true, hasRun: true, routing: false }, null],
  ])("routing blocked %o", (s, reason) => expect(routingBlocked(s)).toBe(reason));
});

describe("a left click on the routes", () => {
  const other = { id: "other", points: [pt(0, 0, 3), pt(10, 10, 3)] };
  const cases: [string, { x: number; y: number }, boolean, ReturnType<typeof clickTarget>][] = [
    ["on the open route: its time there, to the minute", { x: 25, y: 10 }, false, { kind: "time", t: t0 + 2.5 * h }],
    ["near another drawn route: open it", { x: 50, y: -24 }, false, { kind: "open", id: "other" }],
    ["9 px off the other route: nothing", { x: 50, y: -39 }, false, null],
    ["9 px off with a coarse pointer: open it", { x: 50, y: -39 }, true, { kind: "open", id: "other" }],
  ];
  it.each(cases)("%s", (_name, at, coarse, expected) => expect(clickTarget(answer.points, [other], at, screen, coarse)).toEqual(expected));
});

describe("the waypoint insertion index from the open route", () => {
  const via = [
    { lon: 3, lat: 0, gate: null },
    { lon: 7, lat: 0, gate: null },
  ];
  // A point an hour along the equator.
  const hourly = { ...answer, points: Array.from({ length: 11 }, (_, i) => pt(i, i, 0)) };
  const open = { via: via.map((w) => ({ lat: w.lat, lon: w.lon })), answer: hourly };
  const cases: [string, [number, number], number | null, typeof via, number | null][] = [
    ["a point of the route at a time: the via passed by then", [5, 0], t0 + 5 * h, via, 1],
    ["at a time past both", [9, 0], t0 + 9 * h, via, 2],
    ["a point off the route: the count at its nearest segment's start", [8.5, 1], null, via, 2],
    ["near the start", [0.5, -1], null, via, 0],
    ["another via: the least detour decides", [5, 0], t0 + 5 * h, [via[0]], null],
    ["a free point moved: the least detour decides", [5, 0], t0 + 5 * h, [via[0], { lon: 7.1, lat: 0, gate: null }], null],
  ];
  it.each(cases)("%s", (_name, point, t, current, expected) => expect(openRouteIndex(point, t, current, open)).toBe(expected));
});

describe("the other drawn routes on the map", () => {
  const routes = [{ id: "o", color: "#f72585", points: answer.points }];
  const boats = (time: number | null) =>
    otherRouteLines(routes, time)
      .features.filter((f) => f.properties?.kind === "boat")
      .map((f) => (f.geometry as GeoJSON.Point).coordinates);
  it.each([
    ["at a time inside the route: its boat there", t0 + 5 * h, [[5, 0]]],
    ["after its end: at the end", t0 + 20 * h, [[10, 0]]],
    ["before its start: none", t0 - h, []],
    ["no time: none", null, []],
  ] as [string, number | null, number[][]][])("%s", (_name, time, expected) => expect(boats(time)).toEqual(expected));
  it("draws one line per route in its colour", () => {
    const lines = otherRouteLines(routes, null).features;
    expect(lines.map((f) => f.properties)).toEqual([{ kind: "line", id: "o", color: "#f72585" }]);
  });
});
