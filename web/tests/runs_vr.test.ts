import { describe, expect, it } from "vitest";
import { gameBlend } from "../src/weather/blend";
import { blendBar } from "../src/weather/blend_bar";
import { runLabel } from "../src/weather/run_label";
import type { Run, RunsAnswer } from "../src/weather/runs";
import { routesReach, runsTable, type RunsVr } from "../src/weather/runs_table";

const at = (text: string): number => Date.parse(text);
const c = (h: string): number => at(`2026-09-${h}:00:00Z`);
const leads = (to: number): number[] => Array.from({ length: to / 3 + 1 }, (_, i) => i * 3);
const answer: RunsAnswer = {
  loaded: [
    { cycle: "2026092706", leads: leads(384), model: "gfs" },
    { cycle: "2026092712", leads: leads(384), model: "gfs" },
  ],
  available: [{ cycle: "2026092706", received: 129 }],
};
const shownTip = "the run on the map and in the readout, its leads from 0 h without a gap";
const routesTip = `${shownTip}; routes read it once it reaches 48 h, else the newest run that does`;

describe("the runs table in VR", () => {
  const table = (vr: RunsVr | null) => runsTable({ answer, model: undefined, shown: c("27T12"), now: c("27T20"), zone: "utc", vr });
  it.each([
    ["weather mode: the plain tip, no routes", null, 1, "shown", shownTip],
    ["VR: the shown run's tip says which run routes read", { route: null, gameActive: null, delayH: 6 }, 1, "shown", routesTip],
    [
      "the open route's run reads its reach in days",
      { route: { cycle: c("27T12"), lastLead: 384 }, gameActive: null, delayH: 6 },
      1,
      "shown · routes up to 16 d",
      routesTip,
    ],
    [
      "an older route's run, short of two days, in hours",
      { route: { cycle: c("27T06"), lastLead: 42 }, gameActive: null, delayH: 6 },
      0,
      "loaded · routes up to 42 h",
      "every forecast hour received",
    ],
    [
      "the game's active run, not the shown one",
      { route: null, gameActive: c("27T06"), delayH: 6 },
      0,
      "loaded",
      "the run the game's wind is on; the game blends 06Z in from Sun 12:00, over 3 hours. every forecast hour received",
    ],
    [
      "the game's active run that is the shown one keeps its tip",
      { route: null, gameActive: c("27T12"), delayH: 6 },
      1,
      "shown",
      routesTip,
    ],
  ] as [string, RunsVr | null, number, string, string][])("%s", (_, vr, row, state, tip) => {
    const r = table(vr)[row];
    expect(r.state).toBe(state);
    expect(r.tip).toBe(tip);
  });

  it.each([
    [384, "routes up to 16 d"],
    [48, "routes up to 2 d"],
    [60, "routes up to 2 d"],
    [45, "routes up to 45 h"],
    [0, "routes up to 0 h"],
  ])("a reach of %d h reads %s", (lead, want) => {
    expect(routesReach(lead)).toBe(want);
  });
});

describe("the blend under the runs table", () => {
  const tipStart =
    "The game's wind now: the run it blends from in blue, the new run's share in green. Each run is blended in over the 3 hours from 6 hours after its cycle.";
  it.each([
    [
      "at 07:12Z, 00Z blended 40 % into 18Z",
      at("2026-09-27T07:12:00Z"),
      null,
      { from: "18Z", to: "00Z", percent: "40 %", text: "the game blends 00Z in from Sun 06:00 to Sun 09:00", tip: tipStart },
    ],
    [
      "at 10:00Z, 00Z alone until 06Z comes",
      at("2026-09-27T10:00:00Z"),
      { cycle: "2026-09-27T00:00:00Z", lastWindUpdate: "2026-09-27T06:40:00Z" },
      {
        from: null,
        to: "00Z",
        percent: "100 %",
        text: "the game's wind is 00Z alone; it blends 06Z in from Sun 12:00 to Sun 15:00",
        tip: `${tipStart} The game last updated its wind at Sun 06:40 (00Z), as the browser extension read it.`,
      },
    ],
    [
      "an unreadable update time says nothing of it",
      at("2026-09-27T10:00:00Z"),
      { cycle: "2026-09-27T00:00:00Z", lastWindUpdate: "later" },
      { from: null, to: "00Z", percent: "100 %", tip: tipStart },
    ],
  ])("%s", (_, now, gameWind, want) => {
    const b = gameBlend([c("26T18"), c("27T00")], now, 6, 3);
    if (!b) throw new Error("no blend");
    expect(blendBar(b, gameWind, "utc")).toMatchObject(want);
  });

  it("the share's bar fills as the blend goes on", () => {
    const b = gameBlend([c("26T18"), c("27T00")], at("2026-09-27T08:15:00Z"), 6, 3);
    if (!b) throw new Error("no blend");
    expect(blendBar(b, null, "utc").share).toBeCloseTo(0.75, 9);
  });
});

describe("the run label while loading", () => {
  const run: Run = { model: "gfs", cycle: c("27T12"), cycleText: "2026092712", leads: leads(120), fields: {}, onDemand: [], hasMsl: true };
  const loaded: RunsAnswer = { loaded: answer.loaded };
  const label = (o: Partial<Parameters<typeof runLabel>[0]>) =>
    runLabel({ run, answer: loaded, models: undefined, blend: null, asking: false, downloading: false, loadingWind: false, ...o });
  const tip = "GFS 12Z: the run on the map, in the readout and routed on";
  it.each([
    ["a run with its wind in", {}, "12Z", tip],
    ["the wind loading", { loadingWind: true }, "12Z", `${tip} (loading the wind…)`],
    ["the model's runs asked and the wind loading: the runs first", { asking: true, loadingWind: true }, "12Z", `${tip} (loading GFS…)`],
    ["no run, asking", { run: null, asking: true }, "…", "asking mrv-api for its runs"],
    ["no run, no answer yet", { run: null, answer: null }, "…", "asking mrv-api for its runs"],
    ["no run while a download runs", { run: null, answer: { loaded: [] }, downloading: true }, "…", null],
    ["no run, nothing running", { run: null, answer: { loaded: [] } }, "no run", "no run loaded in mrv-api"],
  ] as [string, Partial<Parameters<typeof runLabel>[0]>, string, string | null][])("%s", (_, o, text, want) => {
    const l = label(o);
    expect(l.text).toBe(text);
    if (want !== null) expect(l.tip).toBe(want);
    expect(l.placeholder).toBe(text !== "12Z");
  });
});
