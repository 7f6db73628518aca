import { describe, expect, it } from "vitest";
import { changedInputs, newerRunIn } from "../src/route/stale";

const saved = {
  from: { lat: 40, lon: -40 },
  dest: { lat: 41.5, lon: -37.5 },
  days: "max",
  boat: { boat: "imoca", opt: "f", sail: "auto", tack: "auto", stamina: 100 },
  steps: "progressive",
  staminaOff: false,
  departure: null,
  via: [{ lat: 41.5, lon: -40 }],
};
type Setup = Record<string, unknown>;

describe("the open route's inputs against the panel's", () => {
  const cases: [string, Setup, Setup, string[]][] = [
    ["the same inputs", {}, {}, []],
    ["a start moved", {}, { from: { lat: 40.1, lon: -40 } }, ["from"]],
    ["a start a hair away", {}, { from: { lat: 40 + 1e-9, lon: -40 } }, []],
    ["the destination", {}, { dest: { lat: 41, lon: -37.5 } }, ["dest"]],
    ["the days", {}, { days: 3 }, ["days"]],
    ["the boat", {}, { boat: { ...saved.boat, boat: "class40" } }, ["boat"]],
    ["the options", {}, { boat: { ...saved.boat, opt: "fw" } }, ["boat"]],
    ["sail, tack and stamina", {}, { boat: { ...saved.boat, sail: "jib", tack: "port", stamina: 70 } }, ["sail", "tack", "stamina"]],
    ["stamina turned off", {}, { staminaOff: true }, ["staminaOff"]],
    ["the steps", {}, { steps: "fast" }, ["steps"]],
    ["a departure", {}, { departure: "2026-12-16T08:00:00.000Z" }, ["departure"]],
    ["a via moved", {}, { via: [{ lat: 41.4, lon: -40 }] }, ["via"]],
    ["a gate passed", { via: [{ lat: 1, lon: 2, gate: 0 }] }, { via: [{ lat: 1, lon: 2, gate: 0, passed: true }] }, ["via"]],
    ["substep, box, resolution", {}, { substep: 20, box: 180, resolution: "xl" }, ["substep", "box", "resolution"]],
    ["the night", {}, { night: { from: 1380, to: 420, orders: null } }, ["night"]],
    ["destAfter", {}, { destAfter: 0 }, ["destAfter"]],
    ["the model", {}, { model: "ifs" }, ["model"]],
    ["the race", { race: "r1" }, {}, ["race"]],
    ["windStep 3 counts as unset", { windStep: 3 }, {}, []],
    ["windStep 1", {}, { windStep: 1 }, ["windStep"]],
    [
      "from a point: start, departure, sail, tack and stamina ignored",
      { fromHere: true },
      {
        from: { lat: 30, lon: -30 },
        departure: "2026-12-16T08:00:00.000Z",
        boat: { ...saved.boat, sail: "jib", tack: "port", stamina: 5 },
      },
      [],
    ],
    ["from a point: the boat still counts", { fromHere: true }, { boat: { ...saved.boat, boat: "class40" } }, ["boat"]],
  ];
  it.each(cases)("%s", (_name, savedChange, nowChange, changed) => {
    expect(changedInputs({ ...saved, ...savedChange }, { ...saved, ...nowChange })).toEqual(changed);
  });
});

describe("a newer run than the open route's", () => {
  const c12 = Date.UTC(2026, 11, 16, 12);
  const cases: [string, { model?: string; cycle?: string } | null, string, { model: string; cycle: number } | null, boolean][] = [
    ["a later cycle of the route's model", { cycle: "2026121606" }, "gfs", { model: "gfs", cycle: c12 }, true],
    ["the same cycle, written as a time", { cycle: "2026-12-16T12:00:00Z" }, "gfs", { model: "gfs", cycle: c12 }, false],
    ["another model chosen", { cycle: "2026121606" }, "ifs", { model: "ifs", cycle: c12 }, false],
    ["the route's own model named", { model: "ifs", cycle: "2026121606" }, "ifs", { model: "ifs", cycle: c12 }, true],
    ["no run known", { cycle: "2026121606" }, "gfs", null, false],
    ["no route", null, "gfs", { model: "gfs", cycle: c12 }, false],
  ];
  it.each(cases)("%s", (_name, route, model, newest, expected) => expect(newerRunIn(route, model, newest)).toBe(expected));
});
