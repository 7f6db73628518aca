import { describe, expect, it } from "vitest";
import {
  costSentence,
  orderText,
  programmeBody,
  programmeDistance,
  programmeNote,
  programmeStart,
  reachSentence,
  type ProgrammeAnswer,
} from "../src/route/programme";
import { defaultUnits } from "../src/units/units";

const units = { ...defaultUnits, time: "utc" as const };
const t0 = Date.parse("2026-09-29T12:00:00Z");
const end = t0 + 48 * 3600_000;

function answer(extra: Partial<ProgrammeAnswer> = {}): ProgrammeAnswer {
  return {
    programmed: 9,
    hours: 24,
    tolerance: 4,
    fits: true,
    until: "2026-09-30T12:00:00Z",
    autosail: true,
    behind: 0,
    hand: "2026-09-30T12:00:00Z",
    apart: 0.3,
    drift: 1.25,
    minutes: null,
    points: [],
    ...extra,
  };
}

describe("the programme's start and its body", () => {
  it.each([
    ["before the route: its start", t0 - 3 * 3600_000, t0],
    ["inside: the minute below", t0 + 90 * 60_000 + 59_999, t0 + 90 * 60_000],
    ["after the route: its end", end + 60_000, end],
    ["at a whole minute: itself", t0 + 3600_000, t0 + 3600_000],
  ])("%s", (_, time, start) => expect(programmeStart(time, t0, end)).toBe(start));

  it.each([
    ["at the route's start: no from", t0, undefined],
    ["60 s in: still the route's start", t0 + 60_000, undefined],
    ["61 s in: from", t0 + 61_000, "2026-09-29T12:01:01Z"],
    ["an hour in: from", t0 + 3600_000, "2026-09-29T13:00:00Z"],
  ])("%s", (_, start, from) => {
    const body = programmeBody(15, 24, start, t0);
    expect(body.from).toBe(from);
    expect(Object.keys(body)).toEqual(from ? ["points", "hours", "from"] : ["points", "hours"]);
    expect(body.points).toBe(15);
    expect(body.hours).toBe(24);
  });
});

describe("the programme's texts", () => {
  it.each([
    [0.04, "level with"],
    [-0.049, "level with"],
    [0.05, "0.1 nm behind"],
    [3.24, "3.2 nm behind"],
    [12.6, "13 nm behind"],
    [-2, "2.0 nm ahead of"],
    [-10, "10 nm ahead of"],
  ])("behind by %s NM reads %s", (behind, where) => {
    expect(costSentence(answer({ behind }), units)).toBe(
      `Sailed at the game's minute, at Wed 12:00 it is ${where} the route's full programme (0.3 nm from it), which is itself 1.3 nm from the route there.`,
    );
  });

  it.each([
    [0.4, "It arrives in the same minute as it."],
    [-0.4, "It arrives in the same minute as it."],
    [12.6, "It arrives 13 min after it."],
    [-7.2, "It arrives 7 min before it."],
  ])("minutes %s", (minutes, sentence) => expect(costSentence(answer({ minutes }), units).endsWith(` ${sentence}`)).toBe(true));

  it("no arrival sentence without minutes", () => expect(costSentence(answer({ minutes: null }), units)).toMatch(/there\.$/));

  it.each([
    [5, "9.3 km"],
    [6, "11 km"],
  ])("%s NM in km: %s", (nm, text) => expect(programmeDistance(nm, "km")).toBe(text));

  it.each([
    [answer(), "9 programmed points over 24 h, each order within ±4° of the route's."],
    [answer({ programmed: 1, hours: 6, tolerance: 0 }), "1 programmed point over 6 h, one per order: what you enter is the route itself."],
    [
      answer({ programmed: 2, tolerance: 10, fits: false, until: "2026-09-29T18:30:00Z" }),
      "2 programmed points over 24 h, each order within ±10° of the route's; the pack holds until Tue 18:30, the route's own steps after.",
    ],
  ])("the reach sentence %#", (a, text) => expect(reachSentence(a, "utc")).toBe(text));
});

describe("the programme's rows", () => {
  const point = { t: "2026-09-29T12:00:00Z", twa: -45.4, heading: 7.4, tack: "port" as const, sail: 1, maneuvers: ["tack", "sailChange"] };
  it.each([
    [{ ...point, steer: "heading" as const }, "HDG 007°"],
    [{ ...point, steer: "twa" as const }, "TWA -45°"],
    [{ ...point, steer: "heading" as const, heading: undefined }, "TWA -45°"],
    [{ ...point, steer: "twa" as const, twa: 132.6 }, "TWA 133°"],
  ])("order %#", (q, text) => expect(orderText(q)).toBe(text));

  it.each([
    [true, true, "set now"],
    [true, false, "set at the start"],
    [false, true, "tack · sail"],
    [false, false, "tack · sail"],
  ])("first %s, late %s: %s", (first, late, note) => expect(programmeNote(point, first, late)).toBe(note));
});
