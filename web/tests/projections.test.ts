import { describe, expect, it } from "vitest";
import type { RouteAnswer, RoutePoint } from "../src/route/answer";
import {
  boxCost,
  candidates,
  endNote,
  hoursText,
  lineSamples,
  placePopover,
  popoverRows,
  projectionsBody,
  startFromPanel,
  startFromRoute,
  type ProjectionLine,
  type ProjectionStart,
} from "../src/route/projections";

const start: ProjectionStart = {
  lat: 40,
  lon: -40,
  time: Date.parse("2026-09-29T12:00:00Z"),
  boat: "imoca",
  options: "f",
  sail: "2",
  tack: "port",
  stamina: 87.5,
  noStamina: false,
  model: "gfs",
  windStep: 3,
};
const to = { lat: 41, lon: 320 };

describe("the projections' body", () => {
  it.each([
    ["the route's start", start, ["boat", "options", "sail", "tack", "stamina", "from", "to", "time"]],
    ["no tack, no time", { ...start, tack: null, time: null }, ["boat", "options", "sail", "stamina", "from", "to"]],
    [
      "no stamina, another model, hourly steps",
      { ...start, noStamina: true, model: "ecmwf", windStep: 1 },
      ["boat", "options", "sail", "tack", "stamina", "noStamina", "from", "to", "time", "model", "windStep"],
    ],
  ])("%s", (_, s, keys) => expect(Object.keys(projectionsBody(s, to))).toEqual(keys));

  it("the pointer's longitude is normalised and the time written to the second", () => {
    const body = projectionsBody(start, to);
    expect(body.to).toEqual({ lat: 41, lon: -40 });
    expect(body.time).toBe("2026-09-29T12:00:00Z");
    expect(body.noStamina).toBeUndefined();
  });
});

describe("where the projections start", () => {
  const pt = (minutes: number, extra: Partial<RoutePoint> = {}): RoutePoint => ({
    t: new Date(Date.parse("2026-09-29T12:00:00Z") + minutes * 60_000).toISOString(),
    lat: 40,
    lon: 179,
    heading: 90,
    twa: -120,
    tack: "port",
    sail: 5,
    speed: 12,
    twd: 270,
    tws: 15,
    stamina: 90,
    penalty: 0,
    charged: 0,
    maneuvers: [],
    ...extra,
  });
  const route = {
    id: "r",
    start: pt(0).t,
    end: pt(60).t,
    hours: 1,
    status: "arrived",
    toGo: 0,
    boat: "imoca",
    options: "f",
    from: null,
    run: { cycle: "2026-09-29T06:00:00Z", model: "ecmwf" },
    points: [pt(0), pt(60, { lon: -179, stamina: 80.04 })],
    noStamina: true,
  } as RouteAnswer;

  it.each([
    ["before the route: its start", -30, 179, 90],
    ["halfway: across the antimeridian", 30, -180, 85],
    ["after the route: its end", 90, -179, 80],
  ])("%s", (_, minutes, lon, stamina) => {
    const s = startFromRoute(route, Date.parse(pt(minutes).t));
    expect(s?.lon).toBeCloseTo(lon, 6);
    expect(s?.stamina).toBe(stamina);
    expect(s?.sail).toBe("5");
    expect(s?.model).toBe("ecmwf");
    expect(s?.noStamina).toBe(true);
    expect(s?.time).toBe(Math.min(Math.max(Date.parse(pt(minutes).t), Date.parse(pt(0).t)), Date.parse(pt(60).t)));
  });

  it("the panel without a position gives none; its auto tack is left out", () => {
    const panel = {
      from: null,
      dep: null,
      boat: { boat: "imoca", opt: "", sail: "auto", tack: "auto" as const, stamina: 100 },
      staminaOff: false,
      model: "gfs",
      wstep: 3,
    };
    expect(startFromPanel(panel)).toBeNull();
    const s = startFromPanel({ ...panel, from: [190, 40] });
    expect(s).toMatchObject({ lon: -170, lat: 40, tack: null, time: null, sail: "auto" });
  });
});

describe("the pop-over's rows", () => {
  const line = (kind: ProjectionLine["kind"], end: string, off = 0, hours = 24, distance = 250): ProjectionLine => ({
    kind,
    points: [],
    hours,
    distance,
    end,
    off,
    marks: [],
  });
  it.each([
    ["land", 0, "ashore", true],
    ["wind", 0, "run ends", true],
    ["length", 30, null, false],
    ["nearest", 0.4, null, false],
    ["nearest", 1, "1.0 nm off", false],
    ["arrived", 12.4, "12 nm off", false],
  ])("end %s, %s NM off", (end, off, text, warning) => {
    const note = endNote(line("heading", end, off), "nm");
    expect(note?.text ?? null).toBe(text);
    if (note) expect(note.warning).toBe(warning);
  });

  it.each([
    [6, "6 h"],
    [6.5, "6 h 30"],
    [0.1, "0 h 06"],
    [23.999, "24 h"],
  ])("%s hours read %s", (h, text) => expect(hoursText(h)).toBe(text));

  it("heading held, TWA held, then the great circle, whatever the answer's order", () => {
    const rows = popoverRows(
      { heading: 5, twa: -42.6, lines: [line("greatCircle", "length"), line("twa", "land", 0, 3.25, 9.94), line("heading", "length")] },
      "nm",
    );
    expect(rows.map((r) => [r.order, r.time, r.distance, r.end?.text ?? ""])).toEqual([
      ["HDG 005°", "24 h", "250 nm", ""],
      ["TWA -43°", "3 h 15", "9.9 nm", "ashore"],
      ["to here", "24 h", "250 nm", ""],
    ]);
    expect(rows.map((r) => r.colour)).toEqual(["#ffa04d", "#4ee6c8", "#b9a2ff"]);
  });
});

describe("the pop-over's place", () => {
  const map = { w: 800, h: 600 };
  const size = { w: 200, h: 60 };

  it("by default 16 px right and below the pointer", () =>
    expect(placePopover({ x: 300, y: 300 }, null, size, map, [], [])).toEqual({ x: 316, y: 316, w: 200, h: 60 }));

  it("the first candidate is the corner away from the start", () => {
    expect(candidates({ x: 300, y: 300 }, { x: 400, y: 350 }, 200, 60)[0]).toEqual({ x: 84, y: 224, w: 200, h: 60 });
  });

  it.each([
    ["near the right edge: below, centred", { x: 700, y: 300 }, [], [], { x: 600, y: 316 }],
    ["a panel over the right half: to the left", { x: 300, y: 300 }, [{ x: 300, y: 0, w: 500, h: 600 }], [], { x: 84, y: 270 }],
    [
      "a line under the default box: moved off it",
      { x: 300, y: 300 },
      [],
      [
        [
          { x: 310, y: 340 },
          { x: 520, y: 340 },
        ],
      ],
      { x: 316, y: 224 },
    ],
  ])("%s", (_, pointer, panels, lines, at) => {
    const box = placePopover(pointer, null, size, map, panels, lineSamples(lines));
    expect({ x: box.x, y: box.y }).toEqual(at);
  });

  it.each([
    ["inside, clear: its rank", { x: 10, y: 10, w: 100, h: 50 }, 3, 3],
    ["half outside: plus the outside area times its height", { x: -50, y: 10, w: 100, h: 50 }, 0, 50 * 50 * 50],
    ["on a panel: plus the overlap", { x: 10, y: 10, w: 100, h: 50 }, 1, 1 + 25 * 50],
  ])("cost %s", (_, box, rank, cost) =>
    expect(boxCost(box, rank, map, [{ x: 85, y: 0, w: 100, h: 100 }].slice(rank === 1 ? 0 : 1), [])).toBe(cost),
  );

  it("a tenth of the area for every sample near the box, a segment sampled at most 40 times", () => {
    const samples = lineSamples([
      [
        { x: 0, y: 0 },
        { x: 1000, y: 0 },
      ],
    ]);
    expect(samples.length).toBe(41);
    expect(boxCost({ x: 0, y: 4, w: 100, h: 10 }, 0, map, [], [{ x: 50, y: 0 }])).toBe(100);
  });
});
