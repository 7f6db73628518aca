import { describe, expect, it } from "vitest";
import { IDBFactory } from "fake-indexeddb";
import { defaultBoat } from "../src/storage/keys";
import { closeDb } from "../src/storage/db";
import { routeBody, settingsObject, type RouteInputs } from "../src/router/body";
import { allowedSails, normalOptions, toggleOption, type BoatsList } from "../src/router/boat";
import { hasPassed, nowButton, readDeparture, stepDeparture } from "../src/router/departure";
import { daysSent, lengthIndex, lengthOptions, lengthText, remainingDays, storedLength } from "../src/router/length";
import { applyProgress, newLive, pollQuery, routeErrorText, liveText } from "../src/router/live";
import { nightWindows } from "../src/router/night";
import { parsePosition } from "../src/router/position";
import { recordOf, setupOf, worthKeeping } from "../src/router/record";
import { listRoutes, readRouteData, routeColour, saveRoute, deleteRoute } from "../src/router/routes_store";
import { addTier, boxFromField, readRows, rowsOf } from "../src/router/tiers_editor";
import { chipsOf, insertAt, insertionIndex, moveChip, removeAt, clearFree } from "../src/router/via";
import { defaultUnits } from "../src/units/units";
import type { Run } from "../src/weather/runs";

const utc = (text: string): number => Date.parse(text);

describe("position fields", () => {
  const cases: [string, [number, number] | null][] = [
    ["46.4, -1.9", [-1.9, 46.4]],
    ["46°24′N 1°54′W", [-1.9, 46.4]],
    ["N46°24′ W1°54′", [-1.9, 46.4]],
    ["1°54′W 46°24′N", [-1.9, 46.4]],
    ["46,4 -1,9", [-1.9, 46.4]],
    ["46.4 ; -1.9", [-1.9, 46.4]],
    ["46 24 0, -1 54 0", [-1.9, 46.4]],
    ["46°24'00\"S 1°54'00\"E", [1.9, -46.4]],
    ["10, 350", [-10, 10]],
    ["10, -190", [170, 10]],
    ["foo", null],
    ["", null],
    ["91, 0", null],
    ["0, 361", null],
    ["46 60, 0", null],
    ["46°N 1°N", null],
    ["46.4", null],
    ["46.4, -1.9, 3", null],
  ];
  it.each(cases)("%s", (text, expected) => {
    const got = parsePosition(text);
    if (expected === null) expect(got).toBeNull();
    else {
      expect(got?.[0]).toBeCloseTo(expected[0], 9);
      expect(got?.[1]).toBeCloseTo(expected[1], 9);
    }
  });
});

describe("departure", () => {
  const now = utc("2026-09-29T16:00:00Z");
  const cases: [string, number | null | "bad"][] = [
    ["15:40", utc("2026-09-30T15:40:00Z")],
    ["16:30", utc("2026-09-29T16:30:00Z")],
    ["15:59:30", null],
    ["29/09 17:00", utc("2026-09-29T17:00:00Z")],
    ["Tue 30/09 08:10", utc("2026-09-30T08:10:00Z")],
    ["2026-10-01 06:00", utc("2026-10-01T06:00:00Z")],
    ["28/09 10:00", "bad"],
    ["31/09 10:00", "bad"],
    ["29/09 15:58", "bad"],
    ["soon", "bad"],
  ];
  it.each(cases)("%s at 16:00", (text, expected) => {
    const r = readDeparture(text, now, "utc");
    if (expected === "bad") expect(r.ok).toBe(false);
    else expect(r).toEqual({ ok: true, departure: expected });
  });

  it("steps to whole steps and unsets at or before now", () => {
    const t = utc("2026-09-29T16:04:00Z");
    expect(stepDeparture(null, t, "ArrowUp", false)).toBe(utc("2026-09-29T16:10:00Z"));
    expect(stepDeparture(utc("2026-09-29T18:25:00Z"), t, "ArrowUp", true)).toBe(utc("2026-09-29T19:00:00Z"));
    expect(stepDeparture(utc("2026-09-29T18:25:00Z"), t, "ArrowDown", false)).toBe(utc("2026-09-29T18:20:00Z"));
    expect(stepDeparture(utc("2026-09-29T16:10:00Z"), t, "ArrowDown", false)).toBeNull();
    expect(stepDeparture(utc("2026-09-29T18:25:00Z"), t, "PageUp", false)).toBe(utc("2026-09-30T18:25:00Z"));
    expect(stepDeparture(null, t, "Enter", false)).toBeUndefined();
    expect(nowButton(null, t)).toBe(utc("2026-09-29T16:10:00Z"));
    expect(nowButton(utc("2026-09-29T18:00:00Z"), t)).toBeNull();
    expect(hasPassed(t - 61_000, t)).toBe(true);
    expect(hasPassed(t - 59_000, t)).toBe(false);
  });
});

describe("length", () => {
  const run = (cycle: string, last: number): Run => ({
    model: "gfs",
    cycle: utc(cycle),
    cycleText: cycle,
    leads: [0, last],
    fields: {},
    onDemand: [],
    hasMsl: true,
  });
  const cases: [string, number, number[]][] = [
    ["a whole number of days", 120, [1, 2, 3, 4, 5]],
    ["a fraction over an hour", 123, [1, 2, 3, 4, 5, 5.125]],
    ["a fraction of an hour or less", 121, [1, 2, 3, 4, 5]],
    ["under a day", 12, [0.5]],
  ];
  it.each(cases)("%s", (_, last, options) => {
    const remaining = remainingDays(run("2026-09-29T00:00:00Z", last), null, utc("2026-09-29T00:00:00Z"));
    expect(lengthOptions(remaining ?? -1)).toEqual(options);
  });
  it("counts from the departure, at least 0; none without a run", () => {
    const r = run("2026-09-29T00:00:00Z", 48);
    expect(remainingDays(r, utc("2026-09-30T00:00:00Z"), 0)).toBe(1);
    expect(remainingDays(r, utc("2026-10-05T00:00:00Z"), 0)).toBe(0);
    expect(remainingDays(null, null, 0)).toBeNull();
    expect(lengthOptions(0)).toEqual([0]);
  });
  it("places and stores the slider, and writes its value", () => {
    const options = [1, 2, 3, 4, 5, 5.125];
    expect(lengthIndex(options, "max")).toBe(5);
    expect(lengthIndex(options, 3)).toBe(2);
    expect(lengthIndex(options, 16)).toBe(5);
    expect(storedLength(options, 5)).toBe("max");
    expect(storedLength(options, 0)).toBe(1);
    expect(lengthText(options, 0)).toBe("1 day");
    expect(lengthText(options, 1)).toBe("2 days");
    expect(lengthText(options, 5)).toBe("5 d 3 h · the run's end");
    expect(lengthText([0.5], 0)).toBe("12 h 00 min · the run's end");
    expect(lengthText([2.51], 0)).toBe("2 d 12 h 14 min · the run's end");
  });
  const sent: [string, number | "max", number | null, number][] = [
    ["max sends what remains", "max", 6.5, 6.5],
    ["max without a run sends 5", "max", null, 5],
    ["a number under what remains", 3, 6.5, 3],
    ["a number over what remains", 10, 6.5, 6.5],
    ["a number without a run", 10, null, 10],
  ];
  it.each(sent)("%s", (_, days, remaining, expected) => expect(daysSent(days, remaining)).toBe(expected));
});

describe("night windows", () => {
  const w = (from: string, to: string) => ({ from: utc(from), to: utc(to) });
  it("23:00 to 07:00 from 22:00: the first window starts that evening", () => {
    expect(nightWindows({ from: "2300", to: "0700" }, utc("2026-09-29T22:00:00Z"), 2, "utc")).toEqual([
      w("2026-09-29T23:00:00Z", "2026-09-30T07:00:00Z"),
      w("2026-09-30T23:00:00Z", "2026-10-01T07:00:00Z"),
    ]);
  });
  it("the window of the evening before only when it ends after the departure", () => {
    expect(nightWindows({ from: "2300", to: "0700" }, utc("2026-09-29T05:00:00Z"), 1, "utc")).toEqual([
      w("2026-09-28T23:00:00Z", "2026-09-29T07:00:00Z"),
      w("2026-09-29T23:00:00Z", "2026-09-30T07:00:00Z"),
    ]);
    expect(nightWindows({ from: "2300", to: "0700" }, utc("2026-09-29T08:00:00Z"), 0.5, "utc")).toEqual([]);
  });
  it("a day window in a fraction of a day", () => {
    expect(nightWindows({ from: "0100", to: "0300" }, utc("2026-09-29T00:00:00Z"), 1.5, "utc")).toEqual([
      w("2026-09-29T01:00:00Z", "2026-09-29T03:00:00Z"),
      w("2026-09-30T01:00:00Z", "2026-09-30T03:00:00Z"),
    ]);
  });
});

describe("the route request's body", () => {
  const base: RouteInputs = {
    boat: { ...defaultBoat },
    from: [-30, 40],
    dest: [-20, 35],
    days: 5,
    steps: "progressive",
    substep: 60,
    wstep: 3,
    box: 20,
    res: "l",
    night: null,
    nightn: 0,
    staminaOff: false,
    via: [],
    passed: new Set(),
    destAfter: null,
    race: null,
    departure: null,
    model: "gfs",
    zone: "utc",
    now: utc("2026-09-29T16:00:00Z"),
  };
  it("with the defaults: the keys that are always there, live last", () => {
    const body = routeBody(base, "L1");
    expect(Object.keys(body)).toEqual(["boat", "options", "sail", "stamina", "from", "to", "days", "live"]);
    expect(body.from).toEqual({ lat: 40, lon: -30 });
    expect(body.options).toBe("lhrfpwmjca");
  });
  it("with every key: in order", () => {
    const body = routeBody(
      {
        ...base,
        boat: { boat: "class40", opt: "lf", sail: "code0", tack: "port", stamina: 70 },
        steps: "5m@6h,30m",
        res: "s",
        night: { from: "2300", to: "0700" },
        nightn: "any",
        staminaOff: true,
        via: [
          { lon: -25, lat: 38, gate: null },
          { lon: -24, lat: 37, gate: 2 },
          { lon: -23, lat: 36, gate: 3 },
        ],
        passed: new Set([2]),
        destAfter: 1,
        race: "r1",
        departure: utc("2026-09-30T06:00:00Z"),
        model: "ecmwf",
      },
      "L2",
    );
    expect(Object.keys(body)).toEqual([
      "boat",
      "options",
      "sail",
      "tack",
      "stamina",
      "from",
      "to",
      "days",
      "settings",
      "night",
      "noStamina",
      "via",
      "destAfter",
      "race",
      "time",
      "model",
      "live",
    ]);
    expect(body.stamina).toBe(70);
    expect(body.settings).toEqual({
      steps: [
        [6, 5],
        [null, 30],
      ],
      maxSectors: 1500,
    });
    expect(body.night).toEqual({ windows: expect.any(Array) });
    expect(body.via).toEqual([
      { lat: 38, lon: -25 },
      { lat: 37, lon: -24, gate: 2, passed: true },
      { lat: 36, lon: -23, gate: 3 },
    ]);
    expect(body.time).toBe("2026-09-30T06:00:00.000Z");
  });
  const settings: [string, Partial<RouteInputs>, Record<string, unknown>][] = [
    ["defaults", {}, {}],
    ["a preset", { steps: "10m" }, { steps: [[null, 10]] }],
    ["substep", { substep: 20 }, { substep: 20 }],
    ["GFS steps", { wstep: 1 }, { windStep: 1 }],
    ["no box", { box: 180 }, { boxMargin: 180 }],
    ["XL", { res: "xl" }, { maxSectors: 12000 }],
    ["M", { res: "m" }, { maxSectors: 3000 }],
  ];
  it.each(settings)("settings: %s", (_, change, expected) => expect(settingsObject({ ...base, ...change })).toEqual(expected));
  it("night orders go, and no tack for auto", () => {
    const body = routeBody({ ...base, night: { from: "2300", to: "0700" }, nightn: 2 }, "L3");
    expect((body.night as { orders: number }).orders).toBe(2);
    expect(body).not.toHaveProperty("tack");
  });
});

describe("waypoint insertion", () => {
  const from: [number, number] = [0, 0];
  const dest: [number, number] = [10, 0];
  const via = [
    { lon: 3, lat: 0, gate: null },
    { lon: 6, lat: 0, gate: 1 },
  ];
  const cases: [string, [number, number], ReadonlySet<number>, number][] = [
    ["before the first", [1, 0.5], new Set(), 0],
    ["between", [4.5, 0.5], new Set(), 1],
    ["after the last", [8, 0.5], new Set(), 2],
    ["a passed gate is no leg's end", [4.5, 0.5], new Set([1]), 2],
    ["a tie keeps the earlier leg", [3, 1], new Set(), 0],
  ];
  it.each(cases)("%s", (_, point, passed, expected) => expect(insertionIndex(point, from, dest, via, passed)).toBe(expected));
  it("goes last without a start or an end", () => {
    expect(insertionIndex([1, 0], null, dest, via, new Set())).toBe(2);
    expect(insertionIndex([1, 0], from, null, via, new Set())).toBe(2);
  });
  it("keeps destAfter in step", () => {
    const w = { lon: 1, lat: 1, gate: null };
    expect(insertAt({ via, destAfter: 1 }, 1, w).destAfter).toBe(2);
    expect(insertAt({ via, destAfter: 1 }, 2, w).destAfter).toBe(1);
    expect(insertAt({ via, destAfter: null }, 0, w).destAfter).toBeNull();
    expect(removeAt({ via, destAfter: 1 }, 0).destAfter).toBe(0);
    expect(removeAt({ via, destAfter: 1 }, 1).destAfter).toBe(1);
    expect(clearFree({ via, destAfter: 2 })).toEqual({ via: [via[1]], destAfter: 1 });
  });
  it("drops chips in a new order", () => {
    expect(chipsOf({ via, destAfter: null }, true)).toEqual([0, 1, "dest"]);
    expect(chipsOf({ via, destAfter: 1 }, true)).toEqual([0, "dest", 1]);
    expect(moveChip({ via, destAfter: null }, true, "dest", 0)).toEqual({ via, destAfter: 0 });
    expect(moveChip({ via, destAfter: 0 }, true, 1, 0)).toEqual({ via: [via[1], via[0]], destAfter: 1 });
    expect(moveChip({ via, destAfter: null }, true, 0, 2)).toEqual({ via: [via[1], via[0]], destAfter: 2 });
  });
});

describe("the boat's options", () => {
  const list: BoatsList = {
    options: [
      { name: "light", code: "l" },
      { name: "heavy", code: "h" },
      { name: "reach", code: "r" },
      { name: "autosail", code: "a" },
    ],
    sails: [
      { id: 1, key: "jib", requires: null },
      { id: 2, key: "spi", requires: null },
      { id: 4, key: "lightJib", requires: "light" },
      { id: 5, key: "code0", requires: "reach" },
    ],
    boats: [],
  };
  const options: [string, string | null][] = [
    ["ahl", "lha"],
    ["lhrfpwmjca", "lhrfpwmjca"],
    ["cajmwpfrhl", "lhrfpwmjca"],
    ["", ""],
    ["lx", null],
  ];
  it.each(options)("%s is stored as %s", (text, expected) => expect(normalOptions(text)).toBe(expected));
  it("the sails that the options allow", () => {
    expect(allowedSails(list, "l").map((s) => s.key)).toEqual(["jib", "spi", "lightJib"]);
  });
  it("Code 0 with reach turned off goes back to auto; another sail stays", () => {
    expect(toggleOption(list, { ...defaultBoat, sail: "code0" }, "r")).toMatchObject({ sail: "auto", opt: "lhfpwmjca" });
    expect(toggleOption(list, { ...defaultBoat, sail: "jib" }, "r").sail).toBe("jib");
    expect(toggleOption(list, { ...defaultBoat, opt: "a" }, "h").opt).toBe("ha");
  });
});

describe("the custom steps editor", () => {
  const rows = (...t: [string, number][]) => t.map(([until, step]) => ({ until, step }));
  const cases: [string, ReturnType<typeof rows>, string][] = [
    ["no tier", [], "1 to 8 tiers"],
    ["nine tiers", rows(...Array.from({ length: 9 }, (_, i) => [String(i + 1), 10] as [string, number])), "1 to 8 tiers"],
    ["a step not in the list", rows(["6", 7], ["", 60]), "7 minutes is not a step"],
    ["an end not after the one before", rows(["6", 10], ["6", 20], ["", 60]), "each tier ends after the one before (6 h)"],
    ["a tier without its end", rows(["", 10], ["", 60]), "each tier but the last needs its end, in hours"],
    ["an end that is no number", rows(["six", 10], ["", 60]), "each tier but the last needs its end, in hours"],
  ];
  it.each(cases)("%s", (_, r, problem) => expect(readRows(r)).toEqual({ problem }));
  it("only the last tier holds to the end", () => {
    expect(readRows(rows(["0", 10], ["", 60]))).toEqual({ problem: "each tier ends after the one before (0 h)" });
  });
  it("a valid list is its steps text, a preset's as its key", () => {
    expect(readRows(rows(["6", 5], ["", 30]))).toEqual({ steps: "5m@6h,30m" });
    expect(
      readRows(
        rowsOf([
          [6, 10],
          [24, 20],
          [null, 60],
        ]),
      ),
    ).toEqual({ steps: "progressive" });
  });
  const adds: [string, ReturnType<typeof rows>, string][] = [
    ["one tier: 6", rows(["", 30]), "6"],
    ["largest 6: 24", rows(["6", 10], ["", 30]), "24"],
    ["largest 24: 48", rows(["6", 10], ["24", 20], ["", 60]), "48"],
    ["largest 30: 60", rows(["30", 10], ["", 60]), "60"],
  ];
  it.each(adds)("+ tier, %s, with the last's step", (_, r, until) => {
    const next = addTier(r);
    expect(next).toHaveLength(r.length + 1);
    expect(next[next.length - 2]).toEqual({ until, step: r[r.length - 1].step });
    expect(next[next.length - 1]).toEqual(r[r.length - 1]);
  });
  it("no ninth tier", () => {
    const eight = rows(...Array.from({ length: 7 }, (_, i) => [String(i + 1), 10] as [string, number]), ["", 60]);
    expect(addTier(eight)).toBe(eight);
  });
  const boxes: [string, number][] = [
    ["", 60],
    ["  ", 60],
    ["x", 60],
    ["0", 1],
    ["7.6", 8],
    ["180", 180],
    ["999", 180],
  ];
  it.each(boxes)("box field %j", (text, expected) => expect(boxFromField(text)).toBe(expected));
});

describe("live routing", () => {
  const iso = (hours: number) => ({ hours, lines: [[[0, 0] as [number, number], [1, 1] as [number, number]]] });
  const progress = (from: number, hours: number[], search = 1) => ({
    search,
    from,
    isochrones: hours.map(iso),
    path: [[0, 0] as [number, number]],
    hours: 3,
    toGo: 120.4,
    phase: "route",
  });
  it("adds isochrones, and starts again on from 0", () => {
    let live = newLive("L", "#4cc9f0");
    expect(pollQuery(live)).toBe("from=0");
    live = applyProgress(live, progress(0, [1, 2]));
    live = applyProgress(live, progress(2, [3]));
    expect(live.isochrones.map((i) => i.hours)).toEqual([1, 2, 3]);
    expect(pollQuery(live)).toBe("from=3&search=1");
    live = applyProgress(live, progress(0, [1], 2));
    expect(live.isochrones.map((i) => i.hours)).toEqual([1]);
    expect(pollQuery(live)).toBe("from=1&search=2");
  });
  it("writes the live text", () => {
    const live = newLive("L", "#4cc9f0");
    expect(liveText(live, defaultUnits)).toBe("routing…");
    const on = applyProgress(live, progress(0, [1]));
    expect(liveText(on, defaultUnits)).toBe("routing… 3 h 00 min, 120 nm to go");
    expect(liveText({ ...on, toGo: 12.34 }, defaultUnits)).toBe("routing… 3 h 00 min, 12.3 nm to go");
    expect(liveText({ ...on, search: 2 }, defaultUnits)).toBe("routing… search 2: 3 h 00 min, 120 nm to go");
    expect(liveText({ ...on, phase: "night" }, defaultUnits)).toBe("routing… comparing without the night");
    expect(liveText({ ...on, stopping: true }, defaultUnits)).toBe("stopping… keeping the route so far");
  });
  const errors: [string, string][] = [
    ["no usable run", "no usable run"],
    [
      "settings: unknown field `maxSectors`",
      'this mrv-api is older than the page and does not know "maxSectors": restart it (./mrv dev or ./mrv prod)',
    ],
    ["404 Not Found", "this mrv-api is older than the page: restart it (./mrv dev or ./mrv prod)"],
    ["405 Method Not Allowed", "this mrv-api is older than the page: restart it (./mrv dev or ./mrv prod)"],
    ["4050 things", "4050 things"],
  ];
  it.each(errors)("error %s", (message, shown) => expect(routeErrorText(message)).toBe(shown));
});

describe("saved routes", () => {
  const answer = {
    status: "arrived",
    start: "2026-09-29T16:00:00Z",
    end: "2026-10-01T10:00:00Z",
    hours: 42,
    toGo: 0,
    summary: { distance: 512.3 },
    boat: "imoca",
    run: { cycle: "2026092912", model: "gfs" },
    points: [{}, {}],
  };
  const setup = setupOf({
    from: [-30, 40],
    dest: [-20, 35],
    days: "max",
    boat: { ...defaultBoat },
    steps: "progressive",
    staminaOff: false,
    departure: null,
    via: [{ lon: -25, lat: 38, gate: 4 }],
    passed: new Set([4]),
    substep: 60,
    wstep: 3,
    box: 40,
    res: "l",
    destAfter: null,
    night: { from: "2300", to: "0700" },
    nightn: "any",
    race: null,
    model: "gfs",
  });
  it("keeps the setup's fields that differ from their defaults", () => {
    expect(setup).toEqual({
      from: { lat: 40, lon: -30 },
      dest: { lat: 35, lon: -20 },
      days: "max",
      boat: { ...defaultBoat },
      steps: "progressive",
      staminaOff: false,
      departure: null,
      via: [{ lat: 38, lon: -25, gate: 4, passed: true }],
      box: 40,
      night: { from: 1380, to: 420, orders: null },
    });
  });
  it("saves the record and the answer together, newest first, and deletes both", async () => {
    closeDb();
    const factory = new IDBFactory();
    const a = recordOf(answer, "a", 1000, "#4cc9f0", setup);
    const b = recordOf(answer, "b", 2000, "#f72585", setup);
    expect(a).toMatchObject({ name: "", distance: 512.3, cycle: "2026092912", model: "gfs", hours: 42, status: "arrived" });
    await saveRoute(a, answer, factory);
    await saveRoute(b, { ...answer, hours: 1 }, factory);
    expect((await listRoutes(factory)).map((r) => r.id)).toEqual(["b", "a"]);
    expect(await readRouteData("a", factory)).toEqual(answer);
    await deleteRoute("b", factory);
    expect((await listRoutes(factory)).map((r) => r.id)).toEqual(["a"]);
    expect(await readRouteData("b", factory)).toBeUndefined();
    closeDb();
  });
  it("a stopped route of one point is not kept", () => {
    expect(worthKeeping({ status: "stopped", points: [{}] })).toBe(false);
    expect(worthKeeping({ status: "stopped", points: [{}, {}] })).toBe(true);
    expect(worthKeeping({ status: "arrived", points: [{}] })).toBe(true);
  });
  it("eight routes in a row get eight colours", () => {
    const made: { color: string }[] = [];
    for (let i = 0; i < 8; i++) made.unshift({ color: routeColour(made) });
    expect(new Set(made.map((r) => r.color)).size).toBe(8);
    expect(routeColour(made)).toBe(made[7].color);
  });
});
