import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { gateTitle } from "../src/ui/router/Rows";
import { raceFeatures } from "../src/races/features";
import { courseLine, distanceNm, finishCircle, gateLines, greatCircle } from "../src/races/geometry";
import { groupName, raceMarks, raceVia, withMissingGroups } from "../src/races/marks";
import { passedOf, togglePassed } from "../src/races/passed";
import { nextAsk, RacePoll } from "../src/races/poll";
import { readRaceList, type Race, type RaceGate, type RaceList } from "../src/races/types";
import type { Waypoint } from "../src/hash/view";

const p = (lat: number, lon: number) => ({ lat, lon });
const gate = (group: number, from: [number, number], to: [number, number], extra: Partial<RaceGate> = {}): RaceGate => ({
  name: "",
  group,
  from: p(...from),
  to: p(...to),
  side: "port",
  display: "gate",
  enforced: true,
  rhumb: false,
  ...extra,
});
const race = (extra: Partial<Race> = {}): Race => ({
  id: "779_1",
  name: "Race",
  boats: ["imoca"],
  missing: [],
  state: "running",
  start: { lat: 45, lon: -30, time: "2026-12-15T00:00:00Z" },
  finish: { lat: 45, lon: -15, radiusNm: 10 },
  waypoints: [],
  gates: [],
  zones: [],
  course: [],
  zonesFrom: "game",
  courseNm: 600,
  windGrid: null,
  ...extra,
});

describe("great-circle legs", () => {
  it.each([
    ["along the equator, 600 NM", p(0, 0), p(0, 9.99), 11],
    ["a short hop of 30 NM", p(0, 0), p(0, 0.5), 2],
    ["across the antimeridian", p(10, 175), p(10, -175), 11],
    ["a high-latitude leg", p(60, -40), p(60, 0), 0],
  ])("%s: samples at most 60 NM apart, evenly, ends kept", (_, a, b, count) => {
    const line = greatCircle(a, b);
    const total = distanceNm(a, b);
    if (count > 0) expect(line.length).toBe(count);
    expect(line.length).toBe(Math.ceil(total / 60) + 1);
    const steps = line.slice(1).map((q, i) => distanceNm(p(line[i][1], line[i][0]), p(q[1], q[0])));
    for (const s of steps) {
      expect(s).toBeLessThanOrEqual(60 + 1e-6);
      expect(s).toBeCloseTo(total / (line.length - 1), 6);
    }
    expect(line[0]).toEqual([a.lon, a.lat]);
    expect(line[line.length - 1]).toEqual([b.lon + 360 * Math.round((a.lon - b.lon) / 360), b.lat]);
    // Longitudes run on without a jump of a whole turn.
    for (let i = 1; i < line.length; i++) expect(Math.abs(line[i][0] - line[i - 1][0])).toBeLessThan(10);
  });

  it("bows towards the pole, as a great circle does", () => {
    const line = greatCircle(p(60, -40), p(60, 0));
    expect(Math.max(...line.map((q) => q[1]))).toBeGreaterThan(61);
  });

  it("the course goes start → gates' marks → finish, or is the race's own, or nothing without length", () => {
    const r = race({ gates: [gate(1, [46.5, -25], [45.5, -25])] });
    const line = courseLine(
      r,
      raceMarks(r).map((m) => m.mark),
    );
    expect(line?.[0]).toEqual([-30, 45]);
    expect(line?.some((q) => q[0] === -25 && q[1] === 46.5)).toBe(true);
    expect(line?.[line.length - 1][0]).toBeCloseTo(-15, 9);
    expect(courseLine(race({ course: [p(1, 1), p(2, 2)] }), [])).toEqual([
      [1, 1],
      [2, 2],
    ]);
    expect(courseLine(race({ finish: { lat: 45, lon: -30, radiusNm: 0 } }), [])).toBeNull();
  });
});

describe("the finish circle", () => {
  it.each([
    [p(45, -15), 10],
    [p(-10, 179.99), 25],
    [p(0, 0), 0.5],
  ])("about %o at %d NM: 64 segments, closed, every point at the radius", (c, r) => {
    const ring = finishCircle(c, r);
    expect(ring.length).toBe(65);
    expect(ring[64]).toEqual(ring[0]);
    for (const q of ring) expect(distanceNm(c, p(q[1], q[0]))).toBeCloseTo(r, 6);
    for (const q of ring) expect(Math.abs(q[0] - c.lon)).toBeLessThan(5);
  });
});

describe("gate lines", () => {
  it("two gates of different groups on one line (either way round) draw it once, named after the first not passed", () => {
    const r = race({ gates: [gate(1, [46, -20], [44, -20]), gate(2, [44.0001, -20.0002], [46, 340])] });
    const one = gateLines(r, new Set());
    expect(one.length).toBe(1);
    expect(one[0].group).toBe(1);
    expect(one[0].passed).toBe(false);
    const later = gateLines(r, new Set([1]));
    expect(later[0].group).toBe(2);
    expect(later[0].passed).toBe(false);
    expect(gateLines(r, new Set([1, 2]))[0].passed).toBe(true);
  });

  it.each([
    [
      "a rhumb flag apart makes two lines",
      [gate(1, [46, -20], [44, -20]), gate(2, [46, -20], [44, -20], { rhumb: true })],
      ["gate", "gate"],
    ],
    ["an enforced gate displayed nowhere is hidden", [gate(1, [46, -20], [44, -20], { display: "none" })], ["gate-hidden"]],
    ["a buoy keeps its line shown", [gate(1, [46, -20], [44, -20], { display: "buoy" })], ["gate"]],
    [
      "a gate not enforced beside an enforced one of its group is left out unless shown as a gate",
      [gate(1, [46, -20], [44, -20]), gate(1, [40, -20], [39, -20], { enforced: false, display: "buoy" })],
      ["gate"],
    ],
    [
      "…and drawn off when shown as a gate",
      [gate(1, [46, -20], [44, -20]), gate(1, [40, -20], [39, -20], { enforced: false })],
      ["gate", "gate-off"],
    ],
    ["a group of gates none enforced is drawn off", [gate(3, [40, -20], [39, -20], { enforced: false, display: "none" })], ["gate-off"]],
  ])("%s", (_, gates, styles) => {
    expect(gateLines(race({ gates }), new Set()).map((l) => l.style)).toEqual(styles);
  });
});

describe("the race's marks and via", () => {
  const gates = [
    gate(2, [46, -20], [44, -20], { name: "Second" }),
    gate(1, [46.5, -25], [45.5, -25], { enforced: false, name: "Off" }),
    gate(1, [44.5, -25], [43.5, -25], { name: "" }),
    gate(1, [42, -25], [41, -25], { name: "South" }),
  ];
  it("takes per group, in order, the first enforced gate's mark; a name from the enforced ones first", () => {
    const r = race({ gates });
    expect(raceMarks(r)).toEqual([
      { group: 1, name: "South", mark: p(44.5, -25), side: "port" },
      { group: 2, name: "Second", mark: p(46, -20), side: "port" },
    ]);
    expect(raceVia(r)).toEqual([
      { lat: 44.5, lon: -25, gate: 1 },
      { lat: 46, lon: -20, gate: 2 },
    ]);
    expect(groupName(race({ gates: [gate(4, [0, 0], [1, 1])] }), 4)).toBe("gate 4");
  });

  it("a race with no gate and three waypoints gets the waypoints", () => {
    const r = race({ waypoints: [p(1, 1), p(2, 2), p(3, 3)] });
    expect(raceVia(r)).toEqual([
      { lat: 1, lon: 1, gate: null },
      { lat: 2, lon: 2, gate: null },
      { lat: 3, lon: 3, gate: null },
    ]);
  });

  const g = (n: number): Waypoint => ({ lat: 0, lon: n, gate: n });
  const free: Waypoint = { lat: 9, lon: 9, gate: null };
  const three = race({ gates: [1, 2, 3].map((n) => gate(n, [0, n], [1, n])) });
  it.each([
    ["the middle group goes before the first larger", [g(1), free, g(3)], 2, [1, null, 2, 3], 3],
    ["the last group goes after the last smaller", [g(1), g(2), free], null, [1, 2, 3, null], null],
    ["the first group goes before the first larger, after free points", [free, g(2), g(3)], 0, [null, 1, 2, 3], 0],
    ["with nothing larger or smaller, first", [free], 1, [1, 2, 3, null], 4],
    ["every group into an empty via", [], null, [1, 2, 3], null],
    ["nothing missing leaves via as it is", [g(3), g(1), g(2)], 1, [3, 1, 2], 1],
  ])("%s", (_, via, destAfter, groups, after) => {
    const out = withMissingGroups(via, destAfter, three);
    expect(out.via.map((w) => w.gate)).toEqual(groups);
    expect(out.destAfter).toBe(after);
  });
});

describe("points and passed gates", () => {
  it("a start and a finish 0.3 NM apart make one point 'start · finish'", () => {
    const r = race({ finish: { lat: 45.005, lon: -30, radiusNm: 1 } });
    const labels = raceFeatures(r, new Set(), "Tue 15/12 00:00")
      .features.map((f) => f.properties?.label)
      .filter(Boolean);
    expect(labels).toEqual(["start · finish · Tue 15/12 00:00"]);
  });

  it("gate marks say their side, then passed", () => {
    const r = race({ gates: [gate(1, [46, -20], [44, -20], { name: "North" }), gate(2, [40, -20], [39, -20], { side: "any" })] });
    const marks = (passed: number[]) =>
      raceFeatures(r, new Set(passed), "")
        .features.filter((f) => f.properties?.kind === "gate-mark")
        .map((f) => f.properties?.label);
    expect(marks([])).toEqual(["North · to port", "gate 2"]);
    expect(marks([1])).toEqual(["North · passed", "gate 2"]);
  });

  it("the passed set is kept sorted per race, and an empty set leaves no entry", () => {
    togglePassed("779_1", 3);
    togglePassed("779_1", 1);
    togglePassed("779_2", 2);
    expect(JSON.parse(localStorage.getItem("mrv.race.passed") ?? "")).toEqual({ "779_1": [1, 3], "779_2": [2] });
    togglePassed("779_2", 2);
    expect(JSON.parse(localStorage.getItem("mrv.race.passed") ?? "")).toEqual({ "779_1": [1, 3] });
    expect([...passedOf("779_1")]).toEqual([1, 3]);
  });
});

describe("asking for the races", () => {
  beforeEach(() => void vi.useFakeTimers());
  afterEach(() => void vi.useRealTimers());

  const listOf = (extra: Partial<RaceList>): RaceList => ({ races: [], saved: null, error: null, ...extra });

  it.each([
    ["not fetched yet", listOf({}), null, 2_000],
    ["a saved empty list", listOf({ saved: "2026-12-15T00:00:00Z" }), null, null],
    ["an empty list with an error", listOf({ error: "503" }), null, null],
    ["the picked race without zones", listOf({ races: [race({ zonesFrom: null })] }), "779_1", 60_000],
    ["the picked race with zones", listOf({ races: [race()] }), "779_1", null],
    ["another race without zones", listOf({ races: [race({ zonesFrom: null })] }), "779_2", null],
  ])("%s: next ask after %s", (_, list, picked, wait) => {
    expect(nextAsk(list, picked)).toBe(wait);
  });

  it("asks at once, 30 s after a failure, every 2 s while not fetched, then stops", async () => {
    const answers: (RaceList | Error)[] = [new Error("refused"), listOf({}), listOf({}), listOf({ races: [race()] })];
    const asked: number[] = [];
    const failures: string[] = [];
    const got: RaceList[] = [];
    const poll = new RacePoll({
      get: () => {
        asked.push(Date.now());
        const a = answers.shift() ?? listOf({ races: [race()] });
        return a instanceof Error ? Promise.reject(a) : Promise.resolve(a);
      },
      picked: () => "779_1",
      answer: (l) => got.push(l),
      failed: (m) => failures.push(m),
    });
    const t0 = Date.now();
    poll.ask();
    await vi.advanceTimersByTimeAsync(29_999);
    expect(asked.length).toBe(1);
    expect(failures).toEqual(["refused"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked.length).toBe(2);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(asked.map((t) => t - t0)).toEqual([0, 30_000, 32_000, 34_000]);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(asked.length).toBe(4);
    expect(got.length).toBe(3);
    poll.stop();
  });

  it("polls every 60 s while the picked race's zones are missing, and not after stop", async () => {
    let n = 0;
    const poll = new RacePoll({
      get: () => {
        n++;
        return Promise.resolve(listOf({ races: [race({ zonesFrom: n < 3 ? null : "game" })] }));
      },
      picked: () => "779_1",
      answer: () => undefined,
      failed: () => undefined,
    });
    poll.ask();
    await vi.advanceTimersByTimeAsync(59_999);
    expect(n).toBe(1);
    await vi.advanceTimersByTimeAsync(60_001);
    expect(n).toBe(3);
    await vi.advanceTimersByTimeAsync(300_000);
    expect(n).toBe(3);
    poll.stop();
  });
});

describe("reading the API's race list", () => {
  it("takes the state from status and fills what may be null", () => {
    const list = readRaceList({
      races: [
        {
          id: "779_1",
          name: "Race",
          boats: ["imoca"],
          missing: [],
          status: "upcoming",
          start: { lat: 1, lon: 2, time: "2026-12-15T00:00:00Z" },
          finish: { lat: 3, lon: 4 },
          waypoints: [],
          gates: [{ group: 1, name: null, from: p(0, 0), to: p(1, 0), side: "port", display: null, enforced: true, rhumb: false }],
          zones: [{ name: null, points: [] }],
          course: [],
          zonesFrom: null,
          courseNm: null,
          windGrid: "0.5",
        },
      ],
    });
    const r = list.races[0];
    expect(r.state).toBe("upcoming");
    expect(r.finish.radiusNm).toBe(0);
    expect(r.gates[0].name).toBe("");
    expect(r.gates[0].display).toBe("none");
    expect(r.courseNm).toBeNull();
    expect(r.windGrid).toBe(0.5);
    expect(list).toMatchObject({ saved: null, error: null });
    expect(readRaceList({}).races).toEqual([]);
    expect(readRaceList({ races: [], list: { saved: null, error: "503 from the game" } })).toEqual({
      races: [],
      saved: null,
      error: "503 from the game",
    });
  });
});

describe("gate chip titles", () => {
  const r = race({
    gates: [gate(1, [46, -20], [44, -20], { name: "North" }), gate(2, [40, -20], [39, -20], { side: "any", name: "Two" })],
  });
  it.each([
    [1, false, r, "1, North: the route crosses the gate's line leaving its mark to port; click once the boat has passed it"],
    [2, false, r, "2, Two: the route crosses the gate's line either way; click once the boat has passed it"],
    [3, false, null, "3, gate 3: the route crosses the gate's line; click once the boat has passed it"],
    [
      1,
      true,
      r,
      "1, North: passed; the route no longer goes through it and does not cross its line back. Click if the boat has not passed it",
    ],
  ])("group %d passed %s", (group, passed, rc, title) => {
    expect(gateTitle(group, group, rc, passed)).toBe(title);
  });
});
