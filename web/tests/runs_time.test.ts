import { describe, expect, it } from "vitest";
import { gameBlend } from "../src/weather/blend";
import {
  abbreviation,
  nextModel,
  nextPollMs,
  shortName,
  shownRun,
  usableModel,
  type ModelInfo,
  type RunsAnswer,
} from "../src/weather/runs";
import { runsTable } from "../src/weather/runs_table";
import { bracketAt, frameName, lookAhead, parseFrameName, playStep, stepTime, type Frame } from "../src/weather/time";
import { runLabel } from "../src/weather/run_label";

const H = 3_600_000;
const at = (text: string): number => Date.parse(text);
const leads = (to: number, every = 3): number[] => Array.from({ length: to / every + 1 }, (_, i) => i * every);
const run12 = {
  model: "gfs",
  cycle: at("2026-09-27T12:00:00Z"),
  cycleText: "2026092712",
  leads: leads(120),
  fields: {},
  onDemand: [],
  hasMsl: true,
};

describe("the shown run", () => {
  const answer = (runs: [string, number][]): RunsAnswer => ({
    loaded: runs.map(([cycle, to]) => ({ cycle, leads: leads(to), model: "gfs" })),
  });
  it.each([
    [
      "00Z to 384 h, 06Z to 30 h: 00Z",
      [
        ["2026092700", 384],
        ["2026092706", 30],
      ],
      "2026092700",
    ],
    [
      "06Z reaches 48 h: 06Z",
      [
        ["2026092700", 384],
        ["2026092706", 48],
      ],
      "2026092706",
    ],
    [
      "only short runs: the newest",
      [
        ["2026092700", 12],
        ["2026092706", 6],
      ],
      "2026092706",
    ],
  ] as [string, [string, number][], string][])("%s", (_, runs, cycle) => {
    expect(shownRun(answer(runs), "gfs")?.cycleText).toBe(cycle);
  });
  it("none without loaded runs", () => expect(shownRun({ loaded: [] }, "gfs")).toBeNull());
});

describe("the polling cadence", () => {
  it.each([
    ["no loaded run", { loaded: [] }, 5_000],
    ["publishing", { loaded: [{ cycle: "2026092700", leads: [0], model: "gfs" }], fetch: { publishing: true } }, 60_000],
    ["calm", { loaded: [{ cycle: "2026092700", leads: [0], model: "gfs" }], fetch: { publishing: false } }, 300_000],
  ] as [string, RunsAnswer, number][])("%s", (_, a, ms) => expect(nextPollMs(a)).toBe(ms));
});

describe("model names", () => {
  const models = [
    { id: "gfs", label: "GFS 0.25°", newest: { cycle: "2026092700", maxLead: 384 } },
    { id: "icon-eu", label: "ICON-EU 0.0625° (Europe)", newest: null },
    { id: "ecmwf-ifs", label: "ECMWF IFS 0.25°", newest: { cycle: "2026092700", maxLead: 240 } },
  ] as ModelInfo[];
  it.each([
    ["gfs", "GFS", "GFS"],
    ["icon-eu", "ICON-EU (Europe)", "ICON-EU"],
    ["ecmwf-ifs", "ECMWF IFS", "IFS"],
    ["nope", "nope", "NOPE"],
  ])("%s: %s, %s", (id, short, abbr) => {
    expect(shortName(id, models)).toBe(short);
    expect(abbreviation(id, models)).toBe(abbr);
  });
  it("gfs without a list is GFS", () => expect(shortName("gfs", undefined)).toBe("GFS"));
  it("a model without a newest run falls back to gfs", () => expect(usableModel("icon-eu", models)).toBe("gfs"));
  it("m skips models without a newest run and wraps", () => {
    expect(nextModel("gfs", models)).toBe("ecmwf-ifs");
    expect(nextModel("ecmwf-ifs", models)).toBe("gfs");
  });
});

describe("steps land on the run's 3-hour marks", () => {
  it.each([
    ["13:30 right", "2026-09-27T13:30:00Z", 3, "2026-09-27T15:00:00Z"],
    ["15:00 left", "2026-09-27T15:00:00Z", -3, "2026-09-27T12:00:00Z"],
    ["13:30 left", "2026-09-27T13:30:00Z", -3, "2026-09-27T12:00:00Z"],
    ["15:00 right", "2026-09-27T15:00:00Z", 3, "2026-09-27T18:00:00Z"],
    ["13:30 up", "2026-09-27T13:30:00Z", 24, "2026-09-28T12:00:00Z"],
    ["13:30 down", "2026-09-27T13:30:00Z", -24, "2026-09-27T12:00:00Z"],
    ["the last lead right", "2026-10-02T12:00:00Z", 3, "2026-10-02T12:00:00Z"],
  ])("%s", (_, from, h, to) => expect(new Date(stepTime(at(from), h, run12)).toISOString()).toBe(new Date(at(to)).toISOString()));
  it("without a run the time moves by the hours", () => expect(stepTime(0, 3, null)).toBe(3 * H));
  it("playing at 9× moves 5.4 forecast hours per second", () => {
    let t = run12.cycle;
    for (let i = 0; i < 4; i++) t = playStep(t, 250, 9, run12).time;
    expect((t - run12.cycle) / H).toBeCloseTo(5.4, 9);
  });
  it("a long frame counts 0.25 s at most; the end stops the player", () => {
    expect(playStep(run12.cycle, 2000, 1, run12).time - run12.cycle).toBeCloseTo(0.15 * H, 3);
    expect(playStep(run12.cycle + 119.99 * H, 250, 9, run12)).toEqual({ time: run12.cycle + 120 * H, ended: true });
  });
});

describe("the bracket and mix", () => {
  const frames: Frame[] = [
    { valid: at("2026-09-27T06:00:00Z"), cycle: "2026092700", lead: 6 },
    { valid: at("2026-09-27T09:00:00Z"), cycle: "2026092700", lead: 9, blend: { cycle: "2026092706", lead: 3, weight: 0.4 } },
    { valid: at("2026-09-27T12:00:00Z"), cycle: "2026092706", lead: 6 },
  ];
  it.each([
    ["between two leads", "2026-09-27T13:30:00Z", null, { a: 0, b: 3, mix: 0.5 }],
    ["on a lead", "2026-09-27T15:00:00Z", null, { a: 3, b: null, mix: 0 }],
    ["before the run", "2026-09-27T10:00:00Z", null, { a: 0, b: null, mix: 0 }],
    ["after the run", "2026-10-09T00:00:00Z", null, { a: 120, b: null, mix: 0 }],
    ["between frames of two runs", "2026-09-27T10:00:00Z", frames, { a: 9, b: 6, mix: 1 / 3 }],
    ["before the first frame", "2026-09-27T05:00:00Z", frames, { a: 6, b: null, mix: 0 }],
    ["after the last frame", "2026-09-27T13:00:00Z", frames, { a: 6, b: null, mix: 0 }],
  ] as [string, string, Frame[] | null, { a: number; b: number | null; mix: number }][])("%s", (_, t, f, want) => {
    const b = bracketAt(at(t), run12, f);
    expect(b?.a.lead).toBe(want.a);
    expect(b?.b?.lead ?? null).toBe(want.b);
    expect(b?.mix).toBeCloseTo(want.mix, 9);
  });
  it("a blended frame's name reads back", () => {
    expect(frameName(frames[1])).toBe("2026092700+2026092706/3@0.4");
    expect(parseFrameName("2026092700+2026092706/3@0.4")).toEqual({
      cycle: "2026092700",
      blend: { cycle: "2026092706", lead: 3, weight: 0.4 },
    });
  });
  it("the look-ahead follows the bracket", () => {
    const b = bracketAt(at("2026-09-27T13:30:00Z"), run12, null);
    expect(b && lookAhead(b, 4, run12, null).map((r) => r.lead)).toEqual([6, 9, 12, 15]);
  });
});

describe("the game's blend", () => {
  const c = (h: string): number => at(`2026-09-${h}:00:00Z`);
  it("18Z and 00Z, delay 6 h, blend 3 h, at 07:12Z: 40 % of 00Z", () => {
    const b = gameBlend([c("26T18"), c("27T00")], at("2026-09-27T07:12:00Z"), 6, 3);
    expect(b?.active).toBe(c("27T00"));
    expect(b?.from).toBe(c("26T18"));
    expect(b?.share).toBeCloseTo(0.4, 9);
    const label = runLabel({
      run: { ...run12, cycle: c("27T00") },
      answer: null,
      models: undefined,
      blend: b,
      asking: false,
      downloading: false,
      loadingWind: false,
    });
    expect(label.tip).toContain("40 % of it");
    expect(label.share).toBeCloseTo(0.4, 9);
  });
  it.each([
    ["after the blend the run stands alone", "2026-09-27T09:30:00Z", "27T00", 1],
    ["before the delay the older run is active", "2026-09-27T05:00:00Z", "26T18", 1],
  ])("%s", (_, now, active, share) => {
    const b = gameBlend([c("26T18"), c("27T00")], at(now), 6, 3);
    expect(b?.active).toBe(c(active));
    expect(b?.share).toBe(share);
  });
});

describe("the runs table", () => {
  const shown = at("2026-09-27T12:00:00Z");
  const base = (extra: Partial<RunsAnswer>): RunsAnswer => ({
    loaded: [{ cycle: "2026092712", leads: leads(384), model: "gfs" }],
    ...extra,
  });
  it.each([
    ["the shown run", base({}), 1, "shown", 0, 129],
    ["the shown run arriving", base({ fetch: { cycle: "2026092712", complete: false, leads: 40 } }), 1, "shown · arriving", 40, 129],
    [
      "an older loaded run",
      base({
        loaded: [
          { cycle: "2026092706", leads: leads(384), model: "gfs" },
          { cycle: "2026092712", leads: leads(384), model: "gfs" },
        ],
        available: [{ cycle: "2026092706", received: 129 }],
      }),
      0,
      "loaded",
      129,
      129,
    ],
    ["an older run in the archive", base({ available: [{ cycle: "2026092706", received: 129 }] }), 0, "in the archive", 129, 129],
    ["an older run stopped short", base({ available: [{ cycle: "2026092706", received: 50 }] }), 0, "in the archive", 50, 129],
    ["the next run arriving", base({ fetch: { cycle: "2026092718", complete: false, leads: 10 } }), 2, "arriving", 10, 129],
    ["the next run due", base({}), 2, "due 21:30–23:25", 0, 129],
    ["the run after, due", base({}), 3, "due 03:30–05:25", 0, 129],
  ] as [string, RunsAnswer, number, string, number, number][])("%s", (_, answer, row, state, received, expected) => {
    const rows = runsTable({ answer, model: undefined, shown, now: at("2026-09-27T20:00:00Z"), zone: "utc" });
    expect(rows.map((r) => r.label)).toEqual(["09-27 06Z", "09-27 12Z", "09-27 18Z", "09-28 00Z"]);
    expect(rows[row].state).toBe(state);
    expect(rows[row].received).toBe(received);
    expect(rows[row].expected).toBe(expected);
  });
  it("a run due more than 2 h ago is not fetched", () => {
    const rows = runsTable({ answer: base({}), model: undefined, shown, now: at("2026-09-28T00:00:00Z"), zone: "utc" });
    expect(rows[2].state).toBe("not fetched");
  });
});

describe("the run label without a shown run", () => {
  const empty: RunsAnswer = { loaded: [] };
  // [case, answer, asking, downloading, text, tip, no run]
  it.each<[string, RunsAnswer | null, boolean, boolean, string, string, boolean]>([
    ["before the first answer", null, false, false, "…", "asking mrv-api for its runs", false],
    ["while the runs are asked", empty, true, false, "…", "asking mrv-api for its runs", false],
    [
      "while a download pass runs",
      empty,
      false,
      true,
      "…",
      "The weather is downloaded from the weather centre's public servers; the map and the router take the run once its hours are in.",
      false,
    ],
    ["with no run and no pass", empty, false, false, "no run", "no run loaded in mrv-api", true],
  ])("%s", (_, answer, asking, downloading, text, tip, noRun) => {
    const label = runLabel({ run: null, answer, models: undefined, blend: null, asking, downloading, loadingWind: false });
    expect(label).toEqual({ text, tip, share: null, placeholder: true, noRun });
  });

  it("names the shown run, the game's and the loading", () => {
    const label = runLabel({
      run: run12,
      answer: { loaded: [], gameActiveCycle: "2026092706" },
      models: undefined,
      blend: null,
      asking: true,
      downloading: false,
      loadingWind: false,
    });
    expect(label.tip).toBe("GFS 12Z: the run on the map, in the readout and routed on; the game still sails 06Z (loading GFS…)");
  });
});
