import { describe, expect, it } from "vitest";
import { classOf, fleetOf, fleetStart, fleetTitle, hoverText, layerOf, type FleetBoat } from "../src/game/fleet";
import { findBoats } from "../src/game/fleet_finder";
import { extensionCheck, gameCheck } from "../src/game/checks";
import type { Extension, GameLink, SailCheck } from "../src/game/link";
import { gatesText } from "../src/game/note";
import { countersFit, passedAfter, type CountersFit } from "../src/races/counters";
import { gameSentence, gateTitle } from "../src/ui/router/Rows";
import type { Race } from "../src/races/types";
import {
  ackAfter,
  ackOf,
  alarmState,
  chipText,
  notice,
  snoozeAck,
  snoozeLeftMin,
  stopAck,
  type AlarmAck,
  type AlarmState,
} from "../src/game/alarm";

const calc = "2026-09-10T18:00:00Z";
const boat = { race: "779_1", lat: 46, lon: -2, calcTime: calc };
const ext = (more: Partial<Extension> = {}): Extension => ({ seen: true, heardAt: calc, state: null, upSeconds: 600, ...more });
const link = (more: Partial<GameLink>): GameLink => ({ boat: null, off: "none", since: null, extension: null, ...more });

describe("the follow dialog's checks", () => {
  it.each([
    ["a boat, no record", link({ boat, off: null }), "ok", "installed"],
    ["seen with its version", link({ extension: ext({ state: { version: "1.4.2" } }) }), "ok", "installed (1.4.2)"],
    [
      "not heard, the program just up",
      link({ extension: ext({ seen: false, upSeconds: 30 }) }),
      "wait",
      "looking for it: it reports every minute",
    ],
    [
      "not heard after 75 s",
      link({ extension: ext({ seen: false, upSeconds: 75 }) }),
      "bad",
      "not detected: install it in the browser you play in",
    ],
    ["an API without the record", link({}), "bad", "not detected: install it in the browser you play in"],
  ])("extension: %s", (_n, l, mark, text) => {
    expect(extensionCheck(l)).toEqual({ mark, text });
  });

  const state = (s: Extension["state"]) => ext({ state: s });
  it.each([
    ["the boat in", link({ boat, off: null }), "ok", "open: your boat's calculation of Thu 10/09 18:00 is in"],
    ["no extension", link({}), "unknown", "known once the extension is"],
    ["extension not seen", link({ extension: ext({ seen: false }) }), "unknown", "known once the extension is"],
    [
      "another race",
      link({ off: "elsewhere", extension: state({ gameOpen: true, account: true, boat: true }) }),
      "bad",
      "your boat in the game sails another race than the one picked: pick its race to follow it again",
    ],
    [
      "all known",
      link({ extension: state({ gameOpen: true, account: true, boat: true }) }),
      "wait",
      "open: your boat is on its way (within 30 s)",
    ],
    [
      "no boat yet",
      link({ extension: state({ gameOpen: true, account: true, boat: false }) }),
      "bad",
      "open, but your boat has not come yet: reload the game's tab",
    ],
    [
      "no account",
      link({ extension: state({ gameOpen: true, account: false, boat: false }) }),
      "bad",
      "open, but your account is not known yet: reload the game's tab",
    ],
    [
      "closed, says the extension",
      link({ extension: state({ gameOpen: false, why: "closed" }) }),
      "bad",
      "not open: the game's tab was closed",
    ],
    [
      "closed, says the API",
      link({ off: "left", extension: state({ gameOpen: false }) }),
      "bad",
      "not open: the game's page was left or reloaded",
    ],
    [
      "a why the page does not know",
      link({ extension: state({ gameOpen: false, why: "gone" }) }),
      "bad",
      "not open: open it in the browser with the extension",
    ],
    ["never opened", link({ extension: state({ gameOpen: false }) }), "bad", "not open: open it in the browser with the extension"],
  ])("game: %s", (_n, l, mark, text) => {
    expect(gameCheck(l, "utc")).toEqual({ mark, text });
  });
});

const fb = (userId: string, more: Partial<FleetBoat> = {}): FleetBoat => ({ userId, lat: 45, lon: -20, ...more });

describe("the fleet", () => {
  it.each([
    [true, true, 1, "the fleet: 1 boat from the game (top boats amber, your team and the boats you follow blue); click to hide them (h)"],
    [true, true, 7, "the fleet: 7 boats from the game (top boats amber, your team and the boats you follow blue); click to hide them (h)"],
    [true, true, 0, "the fleet: no boat from the game yet (the game sends them as its fleet is shown); click to hide them (h)"],
    [true, false, 7, "the fleet: the other boats the game shows you (h)"],
    [false, true, 7, "the fleet: the other boats the game shows you, drawn while the router follows the game; on (h)"],
    [false, false, 0, "the fleet: the other boats the game shows you, drawn while the router follows the game; off (h)"],
  ])("following %s, shown %s, %i boats: the button's tip", (following, on, count, tip) => {
    expect(fleetTitle(following, on, count)).toBe(tip);
  });

  it.each([
    [{ kind: "pilotBoat" }, "pilot"],
    [{ kind: "real", team: true }, "real"],
    [{ kind: "top", followed: true }, "top"],
    [{ kind: "sponsor", team: true }, "mine"],
    [{ followed: true }, "mine"],
    [{ kind: "sponsor" }, "sponsor"],
    [{ kind: "certified" }, "certified"],
    [{ kind: "normal" }, "other"],
    [{}, "other"],
  ])("%j is %s", (more, cls) => {
    expect(classOf(fb("x", more as Partial<FleetBoat>))).toBe(cls);
  });

  it("layers the found boat over real boats over the classed over plain ones over the arrived", () => {
    const order = [
      fb("a", { state: "arrived", kind: "real" }),
      fb("o"),
      fb("t", { kind: "top" }),
      fb("r", { kind: "real" }),
      fb("f", { state: "arrived" }),
    ];
    expect(order.map((b) => layerOf(b, "f"))).toEqual([0, 1, 2, 3, 4]);
  });

  it.each([
    ["a fleet", 200, { on: true, boats: [fb("a"), { userId: "b" }, fb("c")] }, ["a", "c"]],
    ["no boat current", 200, { on: false, why: "none" }, []],
    ["an older API", 404, { error: "x" }, []],
    ["not JSON", 200, null, []],
  ])("answer: %s", (_n, status, body, ids) => {
    expect(fleetOf(status, body).map((b) => b.userId)).toEqual(ids);
  });

  it.each([
    [
      fb("a", {
        name: "Éric",
        rank: 12,
        speed: 11.26,
        track: [
          { ts: 1, lat: 1, lon: 1 },
          { ts: 2, lat: 2, lon: 2 },
        ],
      }),
      "Éric · rank 12 · 11.3 kt: click to show or hide its track",
    ],
    [fb("a", { state: "arrived", rank: 1, speed: 3 }), "a boat of the fleet · rank 1 · arrived"],
    [fb("a", { kind: "pilotBoat", track: [{ ts: 1, lat: 1, lon: 1 }] }), "the pilot boat"],
  ])("hover %#", (b, text) => {
    expect(hoverText(b)).toBe(text);
  });
});

describe("the fleet finder", () => {
  const boats = [
    fb("1", { name: "Marie-Éve", rank: 40 }),
    fb("2", { name: "ANNE-MARIE", rank: 3 }),
    fb("3", { name: "Mariette", rank: 90 }),
    fb("4", { name: "Amaury", rank: 1 }),
    fb("5", { name: "Zoé Marin" }),
    fb("6"),
  ];
  it.each([
    ["mari", ["1", "3", "2", "5"]],
    ["EVE", ["1"]],
    ["zoe", ["5"]],
    ["  mar ", ["1", "3", "2", "5"]],
    ["xyz", []],
    ["", []],
  ])("%j finds %j: starting with it first, then by rank", (text, ids) => {
    expect(findBoats(boats, text).rows.map((b) => b.userId)).toEqual(ids);
  });

  it("shows 8 rows and counts the rest", () => {
    const many = Array.from({ length: 11 }, (_, i) => fb(String(i), { name: `Boat ${i}`, rank: 11 - i }));
    const found = findBoats(many, "boat");
    expect(found.rows.map((b) => b.rank)).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
    expect(found.more).toBe(3);
  });
});

describe("a route from a fleet boat", () => {
  const t = Date.parse(calc);
  it.each([
    [
      "fresh, port tack",
      { heading: 90, speed: 12, twa: -60, sail: 5, calcTime: calc },
      t + 1_800_000,
      [-20 + 6 / 60 / Math.cos((45 * Math.PI) / 180), 45],
      "code0",
      "port",
    ],
    ["too old", { heading: 90, speed: 12, twa: 60, sail: 1, calcTime: calc }, t + 1_800_001, [-20, 45], "jib", "starboard"],
    ["no heading, no TWA, no sail", { speed: 12, calcTime: calc }, t + 60_000, [-20, 45], "auto", "auto"],
  ])("%s", (_n, more, now, at, sail, tack) => {
    const s = fleetStart(fb("u", { name: "Jo", ...more }), now);
    expect(s.from[0]).toBeCloseTo(at[0], 3);
    expect(s.from[1]).toBeCloseTo(at[1], 3);
    expect([s.sail, s.tack]).toEqual([sail, tack]);
    expect(s.fleetBoat).toEqual({ userId: "u", name: "Jo" });
  });
});

describe("the wrong-sail alarm", () => {
  const t = Date.parse(calc);
  const wrong = (sail = 5, more: Partial<SailCheck> = {}): SailCheck => ({
    wrong: true,
    sail,
    best: 2,
    lossPct: 7.25,
    twa: -142.4,
    tws: 17.06,
    since: calc,
    ...more,
  });
  const stop5 = stopAck("779_1", 5);
  const snooze5 = snoozeAck("779_1", 5, t);
  it.each<[string, SailCheck | null, AlarmAck | null, boolean, number, AlarmState]>([
    ["switched off", wrong(), null, false, t, "quiet"],
    ["no check", null, null, true, t, "quiet"],
    ["a right sail", wrong(5, { wrong: false }), stop5, true, t, "quiet"],
    ["wrong, no acknowledgement", wrong(), null, true, t, "ringing"],
    ["stopped", wrong(), stop5, true, t, "stopped"],
    ["stopped for the Code 0, now the Jib", wrong(1), stop5, true, t, "ringing"],
    ["stopped in another race", wrong(), stopAck("800_1", 5), true, t, "ringing"],
    ["snoozed", wrong(), snooze5, true, t + 899_999, "snoozed"],
    ["the snooze over", wrong(), snooze5, true, t + 900_000, "ringing"],
  ])("%s", (_n, check, ack, on, now, state) => {
    expect(alarmState(check, "779_1", ack, on, now)).toBe(state);
  });

  it.each<[string, SailCheck | null, AlarmAck | null]>([
    ["a right sail clears it", wrong(5, { wrong: false }), null],
    ["a wrong sail keeps it", wrong(), stop5],
    ["no check keeps it", null, stop5],
  ])("acknowledgement: %s", (_n, check, kept) => {
    expect(ackAfter(check, stop5)).toEqual(kept);
  });

  it.each([
    [{ race: "779_1", sail: 5, kind: "stop" }, stop5],
    [
      { race: "779_1", sail: 5, kind: "snooze", until: t },
      { race: "779_1", sail: 5, kind: "snooze", until: t },
    ],
    [{ race: "779_1", sail: 5, kind: "snooze" }, null],
    [{ race: 3, sail: 5, kind: "stop" }, null],
    [{ sail: "5", kind: "stop" }, null],
    ["stop", null],
  ])("stored %j reads as %j", (v, a) => {
    expect(ackOf(v)).toEqual(a);
  });

  it("snooze minutes left round up", () => {
    expect([0, 1, 60_000, 60_001, 899_999].map((d) => snoozeLeftMin(snooze5, t + d))).toEqual([15, 15, 14, 14, 1]);
  });

  it.each([
    ["kt", "Wrong sail: Code 0 −7.3 %", "the Code 0 is 7.3 % slower than the Spi (TWA -142°, 17.1 kt)"],
    ["kmh", "Wrong sail: Code 0 −7.3 %", "the Code 0 is 7.3 % slower than the Spi (TWA -142°, 31.6 km/h)"],
  ] as const)("the notice in %s", (speed, title, body) => {
    expect(notice(wrong(), speed)).toEqual({ title, body });
    expect(chipText(wrong())).toBe("Code 0 −7.3 %");
  });
});

describe("the game's gate counters", () => {
  const gate = (group: number, name = "") => ({
    name,
    group,
    from: { lat: 0, lon: 0 },
    to: { lat: 1, lon: 0 },
    side: "any" as const,
    display: "gate" as const,
    enforced: true,
    rhumb: false,
  });
  const race = { id: "779_1", gates: [gate(1, "Açores"), gate(2), gate(2), gate(3, "Fastnet")] } as unknown as Race;

  it.each<[string, number[] | undefined, CountersFit]>([
    ["one per group", [1, 0, 0], "fits"],
    ["too few", [1, 1], "other"],
    ["too many", [1, 1, 1, 1], "other"],
    ["none sent", undefined, "none"],
  ])("%s", (_n, counters, fit) => {
    expect(countersFit(race, counters)).toBe(fit);
  });

  it.each<[string, number[], number[], number[] | undefined, number[]]>([
    ["nothing stored: every group counts", [2], [1, 0, 3], undefined, [1, 3]],
    ["nothing stored: a 0 removes a hand-marked gate", [1, 2], [1, 0, 0], undefined, [1]],
    ["only the changed counter", [2], [1, 0, 0], [0, 0, 0], [1, 2]],
    ["an unchanged 0 keeps a hand-marked gate", [2], [0, 0, 1], [0, 0, 0], [2, 3]],
    ["a counter back to 0", [1, 2], [1, 0, 0], [1, 1, 0], [1]],
    ["stored of another length counts as none", [3], [0, 1, 0], [1], [2]],
  ])("%s", (_n, passed, counters, last, after) => {
    expect([...passedAfter(new Set(passed), counters, last)].sort()).toEqual(after);
  });

  it.each<[string, number[], number[] | undefined, string | null]>([
    ["gates passed, named by group", [3, 1, 2], [1, 1, 1], "passed Açores, gate 2, Fastnet"],
    ["none passed", [], [0, 0, 0], "no gate passed yet"],
    ["counters of another race", [1], [1, 1], "the game's gates are not this race's: click the gates passed"],
  ])("note: %s", (_n, passed, counters, text) => {
    expect(gatesText(race, new Set(passed), counters)).toBe(text);
  });

  it("a race without gates says nothing of them", () => {
    expect(gatesText({ ...race, gates: [] }, new Set([1]), [1])).toBeNull();
  });

  const counted = ". The game counts it passed";
  const notCounted = ". The game counts it not passed: its line not crossed yet, or crossed back";
  it.each<[string, number[] | undefined, number, boolean, string]>([
    ["the game and the player agree it is passed", [1, 0, 0], 1, true, ""],
    ["the game and the player agree it is due", [1, 0, 0], 2, false, ""],
    ["passed in the game, not by the player", [1, 0, 0], 1, false, counted],
    ["passed by the player, not in the game", [1, 0, 0], 3, true, notCounted],
    ["a counter above 1 counts as passed", [0, 4, 0], 2, false, counted],
    ["counters of another race say nothing", [1, 1], 1, false, ""],
    ["no counters say nothing", undefined, 1, true, ""],
  ])("a gate chip's game sentence: %s", (_n, counters, group, passed, text) => {
    expect(gameSentence(race, counters, group, passed)).toBe(text);
  });

  it("the chip's title ends with the game's sentence", () => {
    const title = gateTitle(2, 2, race, true, gameSentence(race, [1, 0, 0], 2, true));
    expect(title).toBe(
      `2, gate 2: passed; the route no longer goes through it and does not cross its line back. Click if the boat has not passed it${notCounted}`,
    );
  });
});
