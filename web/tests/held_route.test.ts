import { describe, expect, it } from "vitest";
import { sailColour, stateAt, turn, type RouteAnswer, type RoutePoint } from "../src/route/answer";
import { nightStretches, routeLines, routeMarks } from "../src/route/features";
import { pinFeatures } from "../src/route/pins";
import { nearestOnLine, ScreenLine, type Screen } from "../src/route/hit";
import { alongRadius, isMajor, shownIsochrones } from "../src/route/iso_modes";
import { penaltyText, popoverLines } from "../src/route/popover_text";
import { newerRunsBy, weatherTicks } from "../src/route/ticks";
import { breakLength, thinIsochrones, type TimedLines } from "../src/route/thin";
import { defaultUnits } from "../src/units/units";
import { HoverStore } from "../src/ui/router/hover_store";
import { samePopover, type Popover } from "../src/ui/router/use_held";

const t0 = Date.parse("2026-09-29T12:00:00Z");
const iso = (ms: number): string => new Date(ms).toISOString();

function pt(minutes: number, lat: number, lon: number, extra: Partial<RoutePoint> = {}): RoutePoint {
  return {
    t: iso(t0 + minutes * 60_000),
    lat,
    lon,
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

describe("the state between two route points", () => {
  const a = pt(0, 40, -40, { twd: 350, tws: 10, stamina: 80, penalty: 60, charged: 30, heading: 45, sail: 5 });
  const b = pt(10, 41, -39, { twd: 10, tws: 20, stamina: 90, penalty: 0, heading: 135, sail: 1 });
  const cases: [string, RoutePoint[], number, Partial<Record<string, number | string>> | null][] = [
    [
      "half way: positions and TWS linear, TWD the short way through north",
      [a, b],
      5,
      { lat: 40.5, lon: -39.5, twd: 0, tws: 15, stamina: 85 },
    ],
    ["the earlier point's heading and sail hold for the leg", [a, b], 9, { heading: 45, sail: 5 }],
    ["penalty: the point's own plus charged, counting down", [a, b], 0.5, { penalty: 60 }],
    ["penalty never below zero", [a, b], 2, { penalty: 0 }],
    ["the last point itself", [a, b], 10, { lat: 41, twd: 10, heading: 135, sail: 1 }],
    ["before the start: nothing", [a, b], -1, null],
    ["after the end: nothing", [a, b], 11, null],
    ["across the antimeridian the longitude goes the short way", [pt(0, 0, 179.5), pt(10, 0, -179.5)], 5, { lon: 180 }],
    ["TWD the short way the other way round", [pt(0, 0, 0, { twd: 20 }), pt(10, 0, 1, { twd: 300 })], 5, { twd: 340 }],
  ];
  it.each(cases)("%s", (_name, points, minutes, want) => {
    const s = stateAt(points, t0 + minutes * 60_000);
    if (want === null) return expect(s).toBeNull();
    expect(s).not.toBeNull();
    for (const [k, v] of Object.entries(want)) {
      if (typeof v === "number") expect((s as unknown as Record<string, number>)[k]).toBeCloseTo(v, 6);
      else expect((s as unknown as Record<string, string>)[k]).toBe(v);
    }
  });

  it("turns the short way, in (-180, 180]", () => {
    expect([turn(350, 10), turn(10, 350), turn(0, 180), turn(180, 0), turn(-170, 170)]).toEqual([20, -20, 180, 180, -20]);
  });

  it("takes a sail id outside 1 to 7 to the nearest", () => {
    expect([sailColour(0), sailColour(1), sailColour(7), sailColour(9), sailColour(Number.NaN)]).toEqual([
      "#c98500",
      "#c98500",
      "#d95926",
      "#d95926",
      "#c98500",
    ]);
  });
});

describe("the route's drawing", () => {
  const points = [
    pt(0, 40, -40, { sail: 2 }),
    pt(60, 40, -39.8, { sail: 2, maneuvers: ["gybe"] }),
    pt(120, 40.1, -39.6, { sail: 5, maneuvers: ["sailChange"] }),
    pt(180, 40.2, -39.4, { sail: 5, maneuvers: ["tack", "sailChange"] }),
    pt(240, 40.2, -39.2, { sail: 5 }),
  ];
  const answer = {
    from: { lat: 40, lon: -40 },
    to: { lat: 40.2, lon: -39 },
    points,
    via: [
      { lat: 40, lon: -39.9, passed: true, point: null, t: null },
      { lat: 40.1, lon: -39.5, point: 3, t: points[3].t },
    ],
    night: { windows: [{ from: iso(t0 + 30 * 60_000), to: iso(t0 + 150 * 60_000) }] },
  } as unknown as RouteAnswer;

  it("cuts the line where the sail changes, each run ending on the next one's first point", () => {
    const lines = routeLines(points).features;
    expect(lines.map((f) => f.properties?.color)).toEqual(["#199e70", "#3987e5"]);
    expect(lines.map((f) => (f.geometry as GeoJSON.LineString).coordinates.length)).toEqual([3, 3]);
  });

  it("marks tacks and gybes apart from sail changes, by hand only when asked", () => {
    const marks = routeMarks(points, true).features.map((f) => [f.properties?.kind, f.properties?.hand]);
    expect(marks).toEqual([
      ["gybe", false],
      ["sail", true],
      ["tack", true],
    ]);
    expect(routeMarks(points, false).features.every((f) => f.properties?.hand === false)).toBe(true);
  });

  it("closes a night stretch at the route's positions at the window's ends", () => {
    const [night] = nightStretches(answer).features;
    const c = (night.geometry as GeoJSON.LineString).coordinates;
    expect(c.length).toBe(4);
    expect(c[0][0]).toBeCloseTo(-39.9, 6);
    expect(c[3][0]).toBeCloseTo(-39.5, 6);
    expect(c[3][1]).toBeCloseTo(40.15, 6);
  });

  it("numbers the waypoints from 1, leaves the passed ones out and puts the start last (on top)", () => {
    const via = [
      { lat: 40, lon: -39.9, gate: 1 },
      { lat: 40.1, lon: -39.5, gate: null },
    ];
    const inputs = { from: [-40, 40] as [number, number], dest: [-39, 40.2] as [number, number], via, passed: new Set([1]) };
    const pins = pinFeatures(inputs).features.map((f) => [f.properties?.kind, f.properties?.n]);
    expect(pins).toEqual([
      ["via", "2"],
      ["dest", undefined],
      ["start", undefined],
    ]);
  });

  it("draws a route across the antimeridian across it", () => {
    const c = (routeLines([pt(0, 0, 179.8), pt(60, 0, -179.9), pt(120, 0, -179.7)]).features[0].geometry as GeoJSON.LineString).coordinates;
    expect(c.map((p) => p[0])).toEqual([179.8, 180.1, 180.3]);
  });
});

// A meridian line of points every `step` degrees of latitude.
const meridian = (lon: number, from: number, to: number, step = 0.01): [number, number][] => {
  const out: [number, number][] = [];
  for (let lat = from; lat <= to + 1e-9; lat += step) out.push([lon, Math.round(lat * 1e6) / 1e6]);
  return out;
};
const hour = 3_600_000;

describe("isochrone thinning", () => {
  const start = { lat: 40, lon: -41 };

  it("takes the break length from the median segment, at least 5 NM", () => {
    expect(breakLength([meridian(-40, 40, 40.1)])).toBe(5);
    expect(breakLength([meridian(-40, 40, 44, 0.1)])).toBeCloseTo(24, 1);
  });

  it("hides a front that did not move at a coast and keeps where it moved", () => {
    // The second front stands still north of 40.5 (a coast) and has moved 0.1° east south of it.
    const second = [...meridian(-39.9, 40, 40.49), ...meridian(-40, 40.5, 41)];
    const out = thinIsochrones(
      [
        { t: 0, lines: [meridian(-40, 40, 41)] },
        { t: hour, lines: [second] },
      ],
      start,
    );
    expect(out[0].lines.length).toBe(1);
    expect(out[1].lines.length).toBe(1);
    expect(Math.max(...out[1].lines[0].map((p) => p[1]))).toBeLessThan(40.5);
  });

  it("hides points within 1 NM of a front of the last 6 hours, not of an older one", () => {
    const far = (t: number): TimedLines => ({ t, lines: [meridian(-30, 40, 40.2)] });
    const base = { t: 0, lines: [meridian(-40, 40, 40.2)] };
    const within = thinIsochrones([base, far(hour), far(2 * hour), { t: 5 * hour, lines: [meridian(-40.01, 40, 40.2)] }], start);
    expect(within[3].lines).toEqual([]);
    const older = thinIsochrones([base, far(hour), far(2 * hour), { t: 7 * hour, lines: [meridian(-40.01, 40, 40.2)] }], start);
    expect(older[3].lines.length).toBe(1);
  });

  // The window of the last 6 hours at its edges, and fronts given out of time order: a front far
  // later over the same cells must not take the first front out of the window of a third, earlier one.
  it.each([
    ["exactly 6 h before: hidden", [0, 3, 6], [-30, -40.01], 0],
    ["6 h and a minute before: kept", [0, 3, 6 + 1 / 60], [-30, -40.01], 1],
    ["a front of the same time: kept", [0, 3, 0], [-30, -40.01], 1],
    ["out of order, after a far later front beside the first: hidden", [0, 20, 4], [-40.02, -39.99], 0],
    ["out of order, after an older front beside the first: hidden", [10, 0, 12], [-40.02, -39.99], 0],
  ])("%s", (_name, hours, lons, lines) => {
    const [first, middle, last] = hours as number[];
    const out = thinIsochrones(
      [
        { t: first * hour, lines: [meridian(-40, 40, 40.2)] },
        { t: middle * hour, lines: [meridian((lons as number[])[0], 40, 40.2)] },
        { t: last * hour, lines: [meridian((lons as number[])[1], 40, 40.2)] },
      ],
      start,
    );
    expect(out[2].lines.length).toBe(lines);
  });

  it("breaks a line across a gap longer than the break length and drops single points", () => {
    const line: [number, number][] = [...meridian(-40, 40, 40.1), [-40, 40.3], ...meridian(-40, 41, 41.1)];
    const out = thinIsochrones([{ t: 0, lines: [line] }], start);
    expect(out[0].lines.map((l) => l.length)).toEqual([11, 11]);
  });

  it("breaks where the distance from the start jumps more than the bearing allows", () => {
    // Two points on one bearing from the start, 30 NM apart: the front folds back there.
    const s = { lat: 0, lon: 0 };
    const line: [number, number][] = [
      [1, 0.02],
      [1, 0],
      [1.5, 0],
      [1.5, -0.02],
    ];
    const out = thinIsochrones([{ t: 0, lines: [line] }], s);
    expect(out[0].lines.length).toBe(2);
  });
});

describe("isochrone modes", () => {
  it("clamps the radius along the route to 20 to 240 NM", () => {
    expect([alongRadius(0), alongRadius(100), alongRadius(1000)].map((r) => Math.round(r * 10) / 10)).toEqual([20, 57.7, 240]);
  });

  it("keeps along the route only what is near the boat at each time, and drops times it does not reach", () => {
    const points = [pt(0, 40, -40), pt(60, 40, -39)];
    const thinned: TimedLines[] = [
      { t: t0 + 30 * 60_000, lines: [meridian(-39.5, 39, 41, 0.05)] },
      { t: t0 + 120 * 60_000, lines: [meridian(-38, 39, 41, 0.05)] },
    ];
    const shown = shownIsochrones(thinned, "route", points);
    expect(shown.length).toBe(1);
    const lats = shown[0].lines.flat().map((p) => p[1]);
    expect(Math.min(...lats)).toBeGreaterThan(39.6);
    expect(Math.max(...lats)).toBeLessThan(40.4);
    expect(shownIsochrones(thinned, "all", points).length).toBe(2);
    expect(shownIsochrones(thinned, "off", points)).toEqual([]);
  });

  it("calls major the whole local hours that are multiples of 6", () => {
    const local = (h: number, m = 0): number => new Date(2026, 8, 29, h, m).getTime();
    expect([0, 6, 12, 18, 3, 7].map((h) => isMajor(local(h)))).toEqual([true, true, true, true, false, false]);
    expect(isMajor(local(6, 30))).toBe(false);
  });
});

describe("hit test on the world copy nearest the pointer", () => {
  // A flat screen 360 px wide a turn, centred on 180° (world copies: longitudes are not wrapped).
  const flat = (center: number): Screen => ({
    project: (lon, lat) => ({ x: (lon - center) * 4 + 400, y: 300 - lat * 4 }),
    unproject: (x, y) => ({ lon: (x - 400) / 4 + center, lat: (300 - y) / 4 }),
  });
  // Across 180°, as the answer gives it: from 179° to -179°.
  const line: [number, number][] = [
    [178, 10],
    [179, 10],
    [-179, 10],
    [-178, 10],
  ];
  const cases: [string, number, { x: number; y: number; lon: number }, number | null][] = [
    ["the pointer east of 180° on a map centred there", 180, { x: 406, y: 262, lon: 181.5 }, 2],
    ["the pointer given as -178.5°", 180, { x: 406, y: 262, lon: -178.5 }, 2],
    ["the pointer west of 180°", 180, { x: 394, y: 262, lon: 178.5 }, 0],
    ["the segment across 180° itself", 180, { x: 400, y: 259, lon: 180 }, 1],
    ["a map centred on -180° finds the same", -180, { x: 400, y: 259, lon: -180 }, 1],
    ["too far from the line", 180, { x: 406, y: 200, lon: 181.5 }, null],
  ];
  it.each(cases)("%s", (_name, center, pointer, index) => {
    const hit = nearestOnLine(line, pointer, flat(center), 16);
    if (index === null) return expect(hit).toBeNull();
    expect(hit?.index).toBe(index);
    expect(hit?.px).toBeLessThanOrEqual(16);
  });

  it("skips points that do not come back through the projection (the far side of the globe)", () => {
    const globe: Screen = { ...flat(0), unproject: (x, y) => ({ lon: (x - 400) / 4 + 90, lat: (300 - y) / 4 }) };
    expect(nearestOnLine(line, { x: 400, y: 259, lon: 180 }, globe, 16)).toBeNull();
  });
});

describe("a line kept projected while the map's view stays", () => {
  // A flat screen that counts its projections; `shift` moves the view.
  const counting = () => {
    const s = { shift: 0, projected: 0 };
    const screen: Screen = {
      project: (lon, lat) => {
        s.projected++;
        return { x: (lon - 180) * 4 + 400 + s.shift, y: 300 - lat * 4 };
      },
      unproject: (x, y) => ({ lon: (x - 400 - s.shift) / 4 + 180, lat: (300 - y) / 4 }),
    };
    return { s, screen };
  };
  const line: [number, number][] = [
    [178, 10],
    [179, 10.5],
    [181, 9.5],
    [182, 10],
    [184, 12],
  ];
  // On either side of 180°, given wrapped or not, near and too far, and on the boat alone.
  const pointers = [
    { x: 406, y: 262, lon: 181.5 },
    { x: 406, y: 262, lon: -178.5 },
    { x: 394, y: 259, lon: 178.5 },
    { x: 412, y: 261, lon: 183 },
    { x: 430, y: 240, lon: 187.5 },
    { x: 406, y: 200, lon: 181.5 },
  ];

  it("finds the very hits of a fresh test, and projects nothing again on the next moves", () => {
    const { s, screen } = counting();
    const kept = new ScreenLine(line);
    for (const pointer of pointers) expect(kept.nearest(pointer, screen, 16, 1)).toEqual(nearestOnLine(line, pointer, screen, 16));
    for (const pointer of pointers) kept.nearest(pointer, screen, 16, 1);
    s.projected = 0;
    for (const pointer of pointers) kept.nearest(pointer, screen, 16, 1);
    expect(s.projected).toBe(0);
  });

  it("projects again once the view has changed", () => {
    const { s, screen } = counting();
    const kept = new ScreenLine(line);
    const pointer = pointers[0];
    const before = kept.nearest(pointer, screen, 16, 1);
    s.shift = 8;
    const moved = { ...pointer, x: pointer.x + 8 };
    const after = kept.nearest(moved, screen, 16, 2);
    expect(after).toEqual(nearestOnLine(line, moved, screen, 16));
    expect(after?.index).toBe(before?.index);
    expect(after?.x).toBeCloseTo((before?.x ?? 0) + 8, 9);
    // Without a view known, every test projects afresh.
    s.projected = 0;
    kept.nearest(moved, screen, 16, null);
    kept.nearest(moved, screen, 16, null);
    expect(s.projected).toBeGreaterThan(2 * line.length);
  });
});

describe("the line's pop-over as the pointer moves", () => {
  const points = [pt(0, 40, -40), pt(60, 40, -39)];
  const at = (minutes: number, x = 100, y = 50): Popover => ({
    kind: "line",
    x,
    y,
    state: stateAt(points, t0 + minutes * 60_000) as NonNullable<ReturnType<typeof stateAt>>,
  });
  const cases: [string, Popover | null, boolean][] = [
    ["the same point again, a new record of it", at(10), false],
    ["another instant of the line", at(11), true],
    ["the same instant, elsewhere on the screen (the map moved)", at(10, 120, 50), true],
    ["the boat's instead of the line's", { ...at(10), kind: "boat" }, true],
    ["off the line", null, true],
  ];
  it.each(cases)("%s: renders its readers: %s", (_name, next, renders) => {
    const store = new HoverStore<Popover | null>(at(10), samePopover);
    let told = 0;
    store.subscribe(() => told++);
    store.set(next);
    expect(told).toBe(renders ? 1 : 0);
    store.set(next === null ? null : { ...next });
    expect(told).toBe(renders ? 1 : 0);
  });
});

describe("the pop-over", () => {
  it("writes penalties as m:ss or h:mm:ss", () => {
    expect([59, 61, 599.6, 3600, 3725].map(penaltyText)).toEqual(["0:59", "1:01", "10:00", "1:00:00", "1:02:05"]);
  });

  it("tells heading, TWA, TWS, sail, stamina and the run with its lead", () => {
    const s = stateAt(
      [
        pt(0, 40, -40, { heading: 7.4, twa: 135.2, tack: "starboard", twd: 5, penalty: 1500, foils: 0.5, stamina: 80.4 }),
        pt(60, 40, -39, { twd: 5, stamina: 80.4 }),
      ],
      t0 + 20 * 60_000,
    );
    const text = popoverLines(s as NonNullable<typeof s>, {
      start: t0,
      run: { cycle: "2026-09-29T06:00:00Z", segments: [{ cycle: "2026-09-29T12:00:00Z", from: iso(t0 + 10 * 60_000) }] },
      modelName: "GFS",
      foils: true,
      units: { ...defaultUnits, speed: "kt", time: "utc" },
      zone: "utc",
      ticks: [t0 + 5 * 60_000, t0 + 15 * 60_000, t0 + 30 * 60_000],
    });
    expect(text.title).toMatch(/ 12:20 \+0 h 20 min$/);
    expect(Object.fromEntries(text.lines.map((l) => [l.label, l.value]))).toEqual({
      heading: "007°",
      TWA: "+135° starboard",
      TWS: "15.0 kt from 005°",
      sail: "Spi · 12.0 kt · foils 50 %",
      stamina: "80 % · penalty 5:00",
    });
    expect(text.run).toBe("GFS 12Z +0 h · 2 newer runs by then");
  });
});

describe("where a newer run comes in", () => {
  const points = [pt(0, 40, -40), pt(60 * 30, 40, -30)];
  const answer = (run: Record<string, unknown> | null) => ({ points, run }) as unknown as RouteAnswer;
  const at = (h: number): number => t0 + h * 3_600_000;
  const cases: [string, Record<string, unknown> | null, number | undefined, number[]][] = [
    [
      "every 6-hourly run after the route's, plus the game's delay, inside the route",
      { cycle: "2026-09-29T06:00:00Z" },
      5,
      [at(5), at(11), at(17), at(23), at(29)],
    ],
    ["none without the game's delay", { cycle: "2026-09-29T06:00:00Z" }, undefined, []],
    ["none for another model", { cycle: "2026-09-29T06:00:00Z", model: "ecmwf" }, 5, []],
    ["none without a run", null, 5, []],
    [
      "the route's own switches to later runs, met once with the game's",
      {
        cycle: "2026-09-29T06:00:00Z",
        segments: [
          { cycle: "2026-09-29T06:00:00Z", from: iso(at(-1)) },
          { cycle: "2026-09-29T12:00:00Z", from: iso(at(5)) },
          { cycle: "2026-09-29T18:00:00Z", from: iso(at(10.5)) },
        ],
      },
      5,
      [at(5), at(10.5), at(11), at(17), at(23), at(29)],
    ],
  ];
  it.each(cases)("%s", (_name, run, delay, want) => {
    expect(weatherTicks(answer(run), delay)).toEqual(want);
  });

  it("counts the runs come in by a time", () => {
    expect([at(4), at(5), at(12)].map((t) => newerRunsBy([at(5), at(11)], t))).toEqual([0, 1, 2]);
  });
});
