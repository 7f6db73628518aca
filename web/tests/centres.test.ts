import { describe, expect, test } from "vitest";
import { CentreAnswers, centreFeatures, greatCircleKm, keptCentres, leadPosition, matchCentres, type Centre } from "../src/weather/centres";
import type { Run } from "../src/weather/runs";

const low = (lon: number, lat: number, hpa = 980, persistence = 1): Centre => ({ kind: "L", lon, lat, hpa, persistence });
const high = (lon: number, lat: number, hpa = 1035): Centre => ({ kind: "H", lon, lat, hpa, persistence: 1 });
// Degrees of latitude for a distance along a meridian.
const degFor = (km: number) => (km / 6371) * (180 / Math.PI);

describe("matching the centres of two leads", () => {
  test("great circles: a degree of latitude is 111.2 km, across the antimeridian too", () => {
    expect(greatCircleKm({ lat: 0, lon: 0 }, { lat: 1, lon: 0 })).toBeCloseTo(111.19, 1);
    expect(greatCircleKm({ lat: 0, lon: 179.5 }, { lat: 0, lon: -179.5 })).toBeCloseTo(111.19, 1);
  });

  test("a low moving 500 km slides: half way at mix 0.5, fully shown", () => {
    const a = [low(-30, 50, 980)];
    const b = [low(-30, 50 + degFor(500), 990)];
    const shown = matchCentres(a, b, 0.5);
    expect(shown).toHaveLength(1);
    expect(shown[0]?.lat).toBeCloseTo(50 + degFor(250), 9);
    expect(shown[0]?.hpa).toBeCloseTo(985, 9);
    expect(shown[0]?.opacity).toBe(1);
  });

  test("a low moving 700 km fades out at its old place and in at its new one", () => {
    const a = [low(-30, 50)];
    const b = [low(-30, 50 + degFor(700))];
    const shown = matchCentres(a, b, 0.25);
    expect(shown.map((c) => [c.lat, c.opacity])).toEqual([
      [50, 0.75],
      [50 + degFor(700), 0.25],
    ]);
  });

  test.each([
    ["without lead b, lead a as it is", [low(-30, 50)], null, 0.6, [[-30, 50, 1]]],
    ["at mix 0, lead a as it is", [low(-30, 50)], [low(-20, 50)], 0, [[-30, 50, 1]]],
    ["without lead a, nothing", null, [low(-30, 50)], 0.5, []],
    [
      "a high is never matched to a low",
      [high(-30, 50)],
      [low(-30, 50)],
      0.5,
      [
        [-30, 50, 0.5],
        [-30, 50, 0.5],
      ],
    ],
    ["the short way across the antimeridian", [low(178, 40)], [low(-178, 40)], 0.75, [[-179, 40, 1]]],
  ] as const)("%s", (_, a, b, mix, want) => {
    const shown = matchCentres(a ? [...a] : null, b ? [...b] : null, mix);
    expect(shown.map((c) => [Number(c.lon.toFixed(6)), Number(c.lat.toFixed(6)), c.opacity])).toEqual(want);
  });

  test("lead a's centres in turn take the nearest unmatched one of b, each once", () => {
    const shown = matchCentres([low(-30, 50), low(-30, 52)], [low(-30, 52.5), low(-30, 49)], 0.5);
    expect(shown.map((c) => [c.lat, c.opacity])).toEqual([
      [49.5, 1],
      [52.25, 1],
    ]);
    // Taken already: the second low fades out.
    expect(matchCentres([low(-30, 50), low(-30, 52)], [low(-30, 52.5)], 0.5).map((c) => [c.lat, c.opacity])).toEqual([
      [51.25, 1],
      [52, 0.5],
    ]);
  });

  test("the kind and persistence come from lead a below mix 0.5 and from lead b from it", () => {
    const a = [{ ...low(-30, 50), persistence: 2 }];
    const b = [{ ...low(-30, 51), kind: "X", persistence: 7 }];
    expect(matchCentres(a, b, 0.49)[0]).toMatchObject({ kind: "L", persistence: 2 });
    expect(matchCentres(a, b, 0.5)[0]).toMatchObject({ kind: "X", persistence: 7 });
  });
});

test("filters: 1° inside a regional grid's edge, within ±80°, off land", () => {
  const box = { west: -60, east: 0, south: 20, north: 60 };
  const list = [low(-30, 40), low(-59.5, 40), low(-30, 59.2), low(330, 40), low(-30, 81, 990), low(10, 40)];
  expect(keptCentres(list, box, null).map((c) => c.lon)).toEqual([-30, 330]);
  expect(keptCentres([low(-30, 40), low(10, 45), low(0, -85)], null, (lon) => lon > 0).map((c) => c.lon)).toEqual([-30]);
});

test("labels: H or L in the pressure unit, the opacity kept", () => {
  const f = centreFeatures(
    [
      { ...high(-30, 35, 1013.2), opacity: 0.4 },
      { ...low(-30, 50, 980), kind: "T", opacity: 1 },
    ],
    "inhg",
  );
  expect(f.features.map((x) => x.properties)).toEqual([
    { kind: "H", text: "29.92", opacity: 0.4, persistence: 1 },
    { kind: "L", text: "28.94", opacity: 1, persistence: 1 },
  ]);
});

const run: Run = {
  model: "gfs",
  cycle: Date.UTC(2026, 11, 15, 6),
  cycleText: "2026-12-15T06:00:00Z",
  leads: [0, 3, 6, 9, 12],
  fields: {},
  onDemand: [],
  hasMsl: true,
};
const hour = 3_600_000;

test.each([
  [0, { a: 0, b: 3, after: 6, mix: 0 }],
  [4.5, { a: 3, b: 6, after: 9, mix: 0.5 }],
  [10, { a: 9, b: 12, after: null, mix: 1 / 3 }],
  [12, { a: 12, b: null, after: null, mix: 0 }],
  [-5, { a: 0, b: 3, after: 6, mix: 0 }],
  [40, { a: 12, b: null, after: null, mix: 0 }],
])("the time at +%s h brackets %o", (h, want) => {
  const at = leadPosition(run, run.cycle + h * hour);
  expect(at).toMatchObject({ a: want.a, b: want.b, after: want.after });
  expect(at?.mix).toBeCloseTo(want.mix, 9);
});

test("each lead is asked once per run; a failure is not asked again; a new run asks afresh", async () => {
  const asked: string[] = [];
  const answers = new CentreAnswers(async (url) => {
    asked.push(url);
    if (url.includes("lead=3")) throw new Error("500");
    return [low(-30, 50)];
  });
  answers.want(run, [0, 3, 6]);
  await new Promise((r) => setTimeout(r, 0));
  answers.want(run, [0, 3, 6]);
  answers.want(run, [3, 6, null]);
  await new Promise((r) => setTimeout(r, 0));
  expect(asked).toEqual([
    "/api/pressure/centres?cycle=2026121506&lead=0",
    "/api/pressure/centres?cycle=2026121506&lead=3",
    "/api/pressure/centres?cycle=2026121506&lead=6",
  ]);
  expect(answers.get(0)).toHaveLength(1);
  expect(answers.get(3)).toBeNull();
  answers.want({ ...run, model: "icon-eu", cycle: run.cycle + 6 * hour, cycleText: "2026-12-15T12:00:00Z" }, [0]);
  expect(asked.at(-1)).toBe("/api/pressure/centres?cycle=2026121512&lead=0&model=icon-eu");
  expect(answers.get(0)).toBeNull();
});
