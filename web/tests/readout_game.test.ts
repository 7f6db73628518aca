import { describe, expect, test } from "vitest";
import type { GameBoat } from "../src/game/link";
import { gameWindAt, runAhead, signed, windDifference } from "../src/readout/game";
import type { WindAnswer } from "../src/readout/read";
import { readoutPoint } from "../src/readout/source";
import type { RoutePoint } from "../src/route/answer";

const t0 = Date.UTC(2026, 11, 15, 12, 0);
const minutes = (n: number): number => t0 + n * 60_000;
const iso = (ms: number): string => new Date(ms).toISOString();
// 0.4 NM due north of 45° N 30° W is 0.4 minutes of latitude.
const boat = (over: Partial<GameBoat> = {}): GameBoat => ({
  lat: 45 + 0.4 / 60,
  lon: -30,
  heading: 200,
  twa: 120,
  tws: 14.2,
  calcTime: iso(minutes(-20)),
  ...over,
});

describe("the game's wind at the read point", () => {
  test.each([
    ["0.4 NM away, 20 minutes before", boat(), { speedKt: 14.2, direction: 320, at: minutes(-20) }],
    ["a calculation 40 minutes before", boat({ calcTime: iso(minutes(-40)) }), null],
    [
      "a calculation 20 minutes after the page's time",
      boat({ calcTime: iso(minutes(20)) }),
      { speedKt: 14.2, direction: 320, at: minutes(20) },
    ],
    ["0.6 NM away", boat({ lat: 45 + 0.6 / 60 }), null],
    ["a negative TWA on a northerly heading", boat({ heading: 10, twa: -40 }), { speedKt: 14.2, direction: 330, at: minutes(-20) }],
    ["no TWS in the report", boat({ tws: undefined }), null],
    ["no heading in the report", boat({ heading: undefined }), null],
    ["an unreadable calculation time", boat({ calcTime: "soon" }), null],
  ])("%s", (_, b, want) => {
    expect(gameWindAt(b, 45, -30, t0)).toEqual(want);
  });

  test("no boat", () => {
    expect(gameWindAt(null, 45, -30, t0)).toBeNull();
  });

  test("across the antimeridian the distance is the short one", () => {
    expect(gameWindAt(boat({ lat: 0, lon: 179.999 }), 0, -179.999, t0)).not.toBeNull();
  });
});

describe("our wind minus the game's", () => {
  test.each([
    [{ speedKt: 15, direction: 270 }, { speedKt: 14, direction: 260 }, 1, 10],
    [{ speedKt: 12, direction: 5 }, { speedKt: 14.5, direction: 355 }, -2.5, 10],
    [{ speedKt: 12, direction: 355 }, { speedKt: 12, direction: 5 }, 0, -10],
    [{ speedKt: 10, direction: 90 }, { speedKt: 10, direction: 270 }, 0, -180],
    [{ speedKt: 10, direction: 0 }, { speedKt: 10, direction: 179 }, 0, -179],
    [{ speedKt: 10, direction: 0 }, { speedKt: 10, direction: 181 }, 0, 179],
  ])("%o − %o", (ours, game, speed, direction) => {
    const d = windDifference(ours, game);
    expect(d.speed).toBeCloseTo(speed, 9);
    expect(d.direction).toBeCloseTo(direction, 9);
  });

  test.each([
    [1.04, 1, "+1.0"],
    [-2.46, 1, "-2.5"],
    [-0.04, 1, "0.0"],
    [0, 0, "0"],
    [-10, 0, "-10"],
  ])("signed %d to %d decimals", (v, digits, want) => {
    expect(signed(v, digits)).toBe(want);
  });
});

const answer = (over: Partial<WindAnswer>): WindAnswer => ({
  speedKt: 15,
  speedMs: 7.7,
  direction: 270,
  u: 7.7,
  v: 0,
  mslHpa: null,
  cloudPct: null,
  rainMmH: null,
  snow: null,
  tempC: null,
  time: iso(t0),
  cycle: "2026-12-15T06:00:00Z",
  leadHours: 6,
  run: { wind: "game", cycle: "2026-12-15T06:00:00Z" },
  blend: null,
  ...over,
});

describe("the run-ahead mark", () => {
  const h = (d: number, hour: number): number => Date.UTC(2026, 11, d, hour);
  const game = { active: h(15, 0), delayH: 6, blendH: 3 };
  test.each([
    [
      "the game's wind on a run newer than the game's",
      answer({}),
      game,
      { cycle: h(15, 6), from: null, share: null, start: h(15, 12), end: h(15, 15) },
    ],
    [
      "blending: the newer run of the blend",
      answer({ cycle: "2026-12-15T00:00:00Z", blend: { from: "2026-12-15T00:00:00Z", to: "2026-12-15T06:00:00Z", share: 0.4 } }),
      game,
      { cycle: h(15, 6), from: h(15, 0), share: 0.4, start: h(15, 12), end: h(15, 15) },
    ],
    ["the game's own run", answer({ cycle: "2026-12-15T00:00:00Z" }), game, null],
    ["a run older than the game's", answer({ cycle: "2026-12-14T18:00:00Z" }), game, null],
    ["a run's own wind, not the game's", answer({ run: undefined }), game, null],
    ["the game's run not known", answer({}), { ...game, active: null }, null],
    [
      "a delay of 5 h and a blend of 2 h",
      answer({}),
      { active: h(15, 0), delayH: 5, blendH: 2 },
      { cycle: h(15, 6), from: null, share: null, start: h(15, 11), end: h(15, 13) },
    ],
  ])("%s", (_, a, g, want) => {
    expect(runAhead(a, g)).toEqual(want ? { ...want, game: g.active } : null);
  });

  test("no answer", () => {
    expect(runAhead(null, game)).toBeNull();
  });
});

const point = (t: number, lat: number, lon: number): RoutePoint => ({
  t: iso(t),
  lat,
  lon,
  heading: 90,
  twa: 100,
  tack: "starboard",
  sail: 1,
  speed: 10,
  twd: 0,
  tws: 12,
  stamina: 100,
  penalty: 0,
  charged: 0,
  maneuvers: [],
});

describe("the readout's source and point", () => {
  const route = [point(minutes(0), 45, 179.5), point(minutes(60), 45, 180.5), point(minutes(120), 46, 181.5)];
  test.each([
    [
      "following the boat on its route, half way along a leg across the antimeridian",
      { points: route, start: null },
      minutes(30),
      "boat",
      [-180, 45],
    ],
    ["following, past the route's end: its end", { points: route, start: null }, minutes(500), "boat", [-178.5, 46]],
    ["following, before the route's start: its start", { points: route, start: null }, minutes(-60), "boat", [179.5, 45]],
    ["following without a route: the start point", { points: null, start: [-20, 40] as [number, number] }, t0, "boat", [-20, 40]],
    ["following with neither: the buoy", { points: null, start: null }, t0, "buoy", [-10, 30]],
    ["not following: the buoy", null, t0, "buoy", [-10, 30]],
  ])("%s", (_, follow, time, source, at) => {
    const r = readoutPoint({ follow, buoy: [-10, 30], pointer: [1, 2], time });
    expect(r?.source).toBe(source);
    expect(r?.point[0]).toBeCloseTo(at[0], 9);
    expect(r?.point[1]).toBeCloseTo(at[1], 9);
  });

  test("no buoy: the pointer; no pointer either: nothing", () => {
    expect(readoutPoint({ follow: null, buoy: null, pointer: [1, 2], time: t0 })).toEqual({ source: "pointer", point: [1, 2] });
    expect(readoutPoint({ follow: null, buoy: null, pointer: null, time: t0 })).toBeNull();
  });
});
