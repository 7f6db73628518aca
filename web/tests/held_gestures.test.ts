import { describe, expect, it } from "vitest";
import type { GameBoat } from "../src/game/link";
import type { LonLat, Waypoint } from "../src/hash/view";
import type { RouteAnswer, RoutePoint } from "../src/route/answer";
import { clickTarget } from "../src/route/click_target";
import { byHand } from "../src/game/hand";
import { nearIcon } from "../src/map/icon_near";
import { draggable, pinFeatures, pinOf, pressMoved, rightClickAction, type Pin } from "../src/route/pins";
import { insertAt, insertionIndex, openRouteIndex } from "../src/router/via";
import { routePointAt } from "./route_fixture";

const h = 3_600_000;
const t0 = Date.parse("2026-12-16T00:00:00Z");
const pt = (hours: number, lon: number, lat: number): RoutePoint => routePointAt(hours, lon, lat);
// A flat screen: 10 px per degree, y down.
const screen = {
  project: (lon: number, lat: number) => ({ x: lon * 10, y: -lat * 10 }),
  unproject: (x: number, y: number) => ({ lon: x / 10, lat: -y / 10 }),
};

const free = (lon: number, lat: number): Waypoint => ({ lon, lat, gate: null });
const gate = (lon: number, lat: number, g: number): Waypoint => ({ lon, lat, gate: g });
const via: Waypoint[] = [free(1, 0), gate(2, 0, 1), free(3, 0), gate(4, 0, 2)];
const from: LonLat = [0, 0];
const dest: LonLat = [10, 0];

describe("whether the pointer may stand on a pin's icon, before the map is asked", () => {
  const box = { width: 22, height: 30 };
  const cases: [string, LonLat, { x: number; y: number; lon: number }, boolean][] = [
    ["the icon's middle, above its point", [0, 0], { x: 0, y: -15, lon: 0 }, true],
    ["its tip", [0, 0], { x: 0, y: 0, lon: 0 }, true],
    ["its top corner", [0, 0], { x: 11, y: -30, lon: 1.1 }, true],
    ["beside it, past the slack", [0, 0], { x: 20, y: -15, lon: 2 }, false],
    ["below its point", [0, 0], { x: 0, y: 12, lon: 0 }, false],
    ["above its top", [0, 0], { x: 0, y: -40, lon: 0 }, false],
    ["on the world copy west of 180", [179.5, 0], { x: -1803, y: -10, lon: -180.3 }, true],
    ["on the copy east of 180", [-179.5, 0], { x: 1803, y: -10, lon: 180.3 }, true],
    ["the same place a turn away", [0, 0], { x: 3600, y: -15, lon: 360 }, true],
  ];
  it.each(cases)("%s", (_, at, pointer, want) => {
    expect(nearIcon(screen.project, at, pointer, box)).toBe(want);
  });
  it("a point off the map's surface is near nothing", () => {
    expect(nearIcon(() => ({ x: Number.NaN, y: Number.NaN }), [0, 0], { x: 0, y: -15, lon: 0 }, box)).toBe(false);
  });
});

describe("the route's pins from the router's inputs", () => {
  it("numbers every entry in sequence, leaves passed gates out and puts the start last", () => {
    const pins = pinFeatures({ from, dest, via, passed: new Set([1]) }).features.map((f) => f.properties);
    expect(pins.map((p) => [p?.kind, p?.n, p?.index, p?.gate])).toEqual([
      ["via", "1", 0, false],
      ["via", "3", 2, false],
      ["via", "4", 3, true],
      ["dest", undefined, undefined, undefined],
      ["start", undefined, undefined, undefined],
    ]);
  });

  it("draws a dragged pin at its new place and the others where they are", () => {
    const at: LonLat = [5, 5];
    const cases: [Pin, number][] = [
      [{ kind: "via", index: 2, gate: false }, 1],
      [{ kind: "dest", index: null, gate: false }, 3],
      [{ kind: "start", index: null, gate: false }, 4],
    ];
    for (const [pin, moved] of cases) {
      const coords = pinFeatures({ from, dest, via, passed: new Set([1]) }, { pin, at }).features.map(
        (f) => (f.geometry as GeoJSON.Point).coordinates,
      );
      expect(coords.filter((_, i) => i !== moved)).not.toContainEqual(at);
      expect(coords[moved]).toEqual(at);
    }
  });

  it.each([
    [null, undefined],
    [0, true],
    [2, true],
  ])("with destAfter %s the destination's pin is the stop pin: %s", (destAfter, own) => {
    const pins = pinFeatures({ from, dest, via, destAfter, passed: new Set() }).features;
    expect(pins.find((f) => f.properties?.kind === "dest")?.properties?.own).toBe(own);
  });

  it("has no start or destination pin while they are unset", () => {
    expect(pinFeatures({ from: null, dest: null, via: [], passed: new Set() }).features).toEqual([]);
  });
});

describe("a pin under the pointer", () => {
  it.each([
    [{ kind: "start" }, { kind: "start", index: null, gate: false }],
    [{ kind: "dest" }, { kind: "dest", index: null, gate: false }],
    [
      { kind: "via", index: 2, gate: false, n: "3" },
      { kind: "via", index: 2, gate: false },
    ],
    [
      { kind: "via", index: 1, gate: true },
      { kind: "via", index: 1, gate: true },
    ],
    [{ kind: "via", n: "1" }, null],
    [{ kind: "boat" }, null],
    [null, null],
  ])("%o", (properties, pin) => expect(pinOf(properties)).toEqual(pin));
});

describe("which pins a drag moves", () => {
  const start: Pin = { kind: "start", index: null, gate: false };
  const end: Pin = { kind: "dest", index: null, gate: false };
  const waypoint: Pin = { kind: "via", index: 0, gate: false };
  const raceGate: Pin = { kind: "via", index: 1, gate: true };
  it.each([
    ["the start", start, false, true],
    ["the start while following the game", start, true, false],
    ["the destination while following the game", end, true, true],
    ["a waypoint", waypoint, false, true],
    ["a race's gate", raceGate, false, false],
  ])("%s", (_name, pin, following, moves) => expect(draggable(pin, following)).toBe(moves));
});

describe("a right click on a pin", () => {
  const finish: LonLat = [-1.25, 46.1];
  it.each([
    ["a waypoint goes", { kind: "via", index: 2, gate: false }, dest, finish, { kind: "remove", index: 2 }],
    ["a gate stays, the map's menu opens", { kind: "via", index: 1, gate: true }, dest, finish, null],
    ["the player's own destination gives way to the finish", { kind: "dest", index: null, gate: false }, dest, finish, { kind: "finish" }],
    ["the finish itself: the menu", { kind: "dest", index: null, gate: false }, [-1.2505, 46.1005], finish, null],
    ["no race: the menu", { kind: "dest", index: null, gate: false }, dest, null, null],
    ["the start: the menu", { kind: "start", index: null, gate: false }, dest, finish, null],
  ] as [string, Pin, LonLat, LonLat | null, ReturnType<typeof rightClickAction>][])("%s", (_name, pin, d, f, action) =>
    expect(rightClickAction(pin, d, f)).toEqual(action),
  );
});

describe("a press on the route's line", () => {
  it.each([
    [{ x: 3, y: 4 }, false],
    [{ x: 5, y: 0 }, false],
    [{ x: 5.01, y: 0 }, true],
    [{ x: -4, y: -4 }, true],
  ])("moved to %o: a waypoint %s", (to, inserts) => expect(pressMoved({ x: 0, y: 0 }, to)).toBe(inserts));
});

describe("the waypoint a press on the line inserts", () => {
  // The open route passes its two waypoints at 3 h and 7 h, with the current via its own.
  const answer = {
    start: new Date(t0).toISOString(),
    points: [pt(0, 0, 0), pt(10, 10, 0)],
    via: [
      { point: 3, t: new Date(t0 + 3 * h).toISOString(), lat: 0, lon: 3 },
      { point: 7, t: new Date(t0 + 7 * h).toISOString(), lat: 0, lon: 7 },
    ],
  } as unknown as RouteAnswer;
  const now = [free(3, 0), free(7, 0)];
  const index = (p: LonLat, t: number, current: Waypoint[], saved: unknown) =>
    openRouteIndex(p, t, current, { via: saved, answer }) ?? insertionIndex(p, from, dest, current, new Set());
  it.each([
    ["before the first waypoint's time", 2, [5, 1], 0],
    ["between the two", 5, [5, 1], 1],
    ["at the second's time: after it", 7, [5, 1], 2],
  ] as [string, number, LonLat, number][])("on the route %s", (_name, hours, p, expected) =>
    expect(index(p, t0 + hours * h, now, now)).toBe(expected),
  );
  it("by the least detour once the panel's via differs from the route's", () =>
    expect(index([8, 1], t0 + 2 * h, [free(3, 0), free(6, 0)], now)).toBe(2));
  it("moves the destination's place up when it goes before it", () =>
    expect(insertAt({ via: now, destAfter: 1 }, 1, free(5, 1)).destAfter).toBe(2));
});

describe("the by-hand rings", () => {
  const boat = (more: Partial<GameBoat>): GameBoat => ({ lat: 0, lon: 0, calcTime: "2026-12-16T00:00:00Z", ...more });
  it.each([
    ["autosail routed, the game boat without", "lhrfpwmjca", boat({ autosail: false, options: ["foil"] }), true],
    ["autosail routed, the game boat on autosail", "lhrfpwmjca", boat({ autosail: true }), false],
    ["autosail routed, the game's options name it", "fa", boat({ autosail: false, options: ["autosail"] }), false],
    ["autosail routed, no autosail field", "a", boat({}), true],
    ["no autosail routed", "lhrfpwmjc", boat({ autosail: false }), false],
    ["not following the game", "lhrfpwmjca", null, false],
    ["no options in the answer", undefined, boat({ autosail: false }), false],
  ] as [string, string | undefined, GameBoat | null, boolean][])("%s", (_name, options, game, ring) =>
    expect(byHand(options, game)).toBe(ring),
  );
});

describe("a click on another route's boat", () => {
  const open = [pt(0, 0, 0), pt(10, 10, 0)];
  // Its boat at 5 h stands at (5, 3); its line passes 8 px from the open route's.
  const other = { id: "other", points: [pt(0, 0, 3), pt(10, 10, 3)] };
  it.each([
    ["on its boat: open it, following", { x: 50, y: -30 }, t0 + 5 * h, { kind: "open", id: "other", boat: true }],
    ["on its line away from the boat: open it", { x: 20, y: -30 }, t0 + 5 * h, { kind: "open", id: "other" }],
    ["past its end: the boat waits at the end", { x: 100, y: -30 }, t0 + 20 * h, { kind: "open", id: "other", boat: true }],
    ["before its start: no boat, its line", { x: 0, y: -30 }, t0 - h, { kind: "open", id: "other" }],
    ["on the open route: its time", { x: 50, y: 0 }, t0 + 5 * h, { kind: "time", t: t0 + 5 * h }],
  ] as [string, { x: number; y: number }, number, ReturnType<typeof clickTarget>][])("%s", (_name, at, time, target) =>
    expect(clickTarget(open, [other], at, screen, false, time)).toEqual(target),
  );
});
