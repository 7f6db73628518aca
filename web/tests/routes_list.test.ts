import { describe, expect, it } from "vitest";
import { defaultView } from "../src/hash/view";
import { setupOf, viewOfSetup, type SetupInputs } from "../src/router/record";
import { deselectAll, groupShown, groupsOf, knownIds, listed, listRows, selectAll, type ListRow } from "../src/router/routes_list";
import { outcomeText, rowTitle, runHeader } from "../src/router/routes_text";
import { routeColour, type RouteRecord } from "../src/router/routes_store";
import { defaultBoat } from "../src/storage/keys";

function rec(id: string, o: Partial<RouteRecord> & { race?: string; fleet?: boolean } = {}): RouteRecord {
  const setup: Record<string, unknown> = {};
  if (o.race) setup.race = o.race;
  if (o.fleet) setup.fleetBoat = { userId: "u", name: "Ann" };
  return {
    id,
    created: o.created ?? 0,
    name: "",
    color: "#4cc9f0",
    setup,
    start: "2026-12-16T06:00:00Z",
    end: "2026-12-17T06:00:00Z",
    hours: o.hours ?? 24,
    status: o.status ?? "arrived",
    toGo: o.toGo ?? 0,
    distance: 150,
    boat: "imoca",
    cycle: o.cycle ?? "2026121600",
    model: o.model ?? "gfs",
    ...(o.marked !== undefined ? { marked: o.marked } : {}),
  };
}

const shape = (rows: ListRow[]): string[] =>
  rows.map((r) => (r.kind === "race" ? `#${r.race}` : r.kind === "run" ? `@${r.cycle.slice(8)} ${r.model}` : r.record.id));

describe("the routes list's order and headers", () => {
  const cases: [string, RouteRecord[], string | null, string[]][] = [
    [
      "newer cycle first, GFS before other models, then model id, then newest first",
      [
        rec("a", { cycle: "2026121600", created: 5 }),
        rec("b", { cycle: "2026121606", model: "ifs", created: 1 }),
        rec("c", { cycle: "2026121606", created: 2 }),
        rec("d", { cycle: "2026121606", model: "aifs", created: 3 }),
        rec("e", { cycle: "2026121606", created: 4 }),
      ],
      null,
      ["#null", "@06 gfs", "e", "c", "@06 aifs", "d", "@06 ifs", "b", "@00 gfs", "a"],
    ],
    [
      "the picked race first, then the others by their newest route",
      [
        rec("x1", { race: "x", created: 1 }),
        rec("y1", { race: "y", created: 9 }),
        rec("n1", { created: 5 }),
        rec("p1", { race: "p", created: 2 }),
      ],
      "p",
      ["#p", "@00 gfs", "p1", "#y", "@00 gfs", "y1", "#null", "@00 gfs", "n1", "#x", "@00 gfs", "x1"],
    ],
    ["nothing listed, no header", [], null, []],
  ];
  it.each(cases)("%s", (_name, records, picked, expected) => {
    expect(shape(listRows(records, picked))).toEqual(expected);
  });
});

describe("what the list shows", () => {
  const records = [
    rec("r1", { race: "r" }),
    rec("r2", { race: "r", model: "ifs", marked: true }),
    rec("f1", { race: "r", fleet: true }),
    rec("n1", {}),
  ];
  const cases: [string, Parameters<typeof listed>[1], string[]][] = [
    ["this race, every group", { scope: "race", race: "r", group: "all", favorites: false }, ["r1", "r2", "f1"]],
    ["the race scope without a race: routes asked without one", { scope: "race", race: null, group: "all", favorites: false }, ["n1"]],
    ["all races", { scope: "all", race: "r", group: "all", favorites: false }, ["r1", "r2", "f1", "n1"]],
    ["the fleet group", { scope: "race", race: "r", group: "fleet", favorites: false }, ["f1"]],
    ["a model group", { scope: "race", race: "r", group: "ifs", favorites: false }, ["r2"]],
    ["a group that no longer exists counts as all", { scope: "race", race: "r", group: "icon", favorites: false }, ["r1", "r2", "f1"]],
    ["a single group is no choice", { scope: "race", race: null, group: "ifs", favorites: false }, ["n1"]],
    ["favourites", { scope: "all", race: "r", group: "all", favorites: true }, ["r2"]],
  ];
  it.each(cases)("%s", (_name, filter, ids) => {
    expect(listed(records, filter).map((r) => r.id)).toEqual(ids);
  });

  it("orders the groups: fleet, GFS, then the other models by id", () => {
    const g = groupsOf([rec("a", { model: "ifs" }), rec("b", { model: "aifs" }), rec("c"), rec("d", { fleet: true, model: "ifs" })]);
    expect(g).toEqual(["fleet", "gfs", "aifs", "ifs"]);
    expect(groupShown("gfs", g)).toBe("gfs");
    expect(groupShown("gdps", g)).toBe("all");
  });
});

describe("drawing many at once and the ids kept", () => {
  const records = [rec("a", { race: "r" }), rec("b", { race: "r" }), rec("c", { race: "s" }), rec("d")];
  const cases: [string, () => string[], string[]][] = [
    ["select all adds the listed routes of the picked race only", () => selectAll(["d"], records, "r"), ["d", "a", "b"]],
    ["select all keeps what is drawn once", () => selectAll(["a"], records, "r"), ["a", "b"]],
    ["deselect all undraws the picked race's routes", () => deselectAll(["a", "c", "d"], records, "r"), ["c", "d"]],
    ["deselect all without a race undraws the routes without one", () => deselectAll(["a", "d"], records, null), ["a"]],
    ["ids no record holds are dropped", () => knownIds(["a", "gone", "d"], records), ["a", "d"]],
  ];
  it.each(cases)("%s", (_name, run, expected) => expect(run()).toEqual(expected));
});

describe("a row's texts", () => {
  const cases: [string, RouteRecord, string][] = [
    ["arrived: its span", rec("a", { hours: 26.5 }), "1 d 2 h 30 min"],
    ["stopped", rec("a", { status: "stopped", hours: 5, toGo: 12.34 }), "stopped at 5 h 00 min, 12.3 nm short"],
    ["the run's end, whole above 100", rec("a", { status: "end", hours: 5, toGo: 123.4 }), "5 h 00 min, 123 nm short"],
  ];
  it.each(cases)("%s", (_name, r, text) => expect(outcomeText(r, "nm")).toBe(text));

  it("titles the row with the boat, the distance and the run, open or not", () => {
    expect(rowTitle(rec("a", { cycle: "2026121606" }), false, "nm", undefined)).toBe(
      "imoca · 150 nm sailed · GFS 2026-12-16 06Z: click to open it",
    );
    expect(rowTitle(rec("a"), true, "nm", undefined)).toMatch(/click to close it \(it stays drawn\)$/);
  });

  it.each([
    ["2026121606", "gfs", "16/12/26 06Z"],
    ["2026-12-16T12:00:00Z", "ifs", "16/12/26 12Z · ifs"],
  ])("run header of %s %s", (cycle, model, text) => expect(runHeader(cycle, model, undefined)).toBe(text));
});

describe("eight routes in a row get eight colours", () => {
  it("takes the first colour none of the 7 newest uses", () => {
    const made: { color: string }[] = [];
    for (let i = 0; i < 8; i++) made.unshift({ color: routeColour(made) });
    expect(new Set(made.map((m) => m.color)).size).toBe(8);
  });
});

describe("a saved setup put back into the panel", () => {
  const inputs: SetupInputs = {
    from: [-40, 40],
    dest: [-37.5, 41.5],
    days: "max",
    boat: { ...defaultBoat, stamina: 70 },
    steps: "fast",
    staminaOff: true,
    departure: Date.parse("2026-12-16T08:00:00Z"),
    via: [
      { lon: -40, lat: 41.5, gate: null },
      { lon: -39, lat: 41, gate: 2 },
    ],
    passed: new Set([2]),
    substep: 20,
    wstep: 1,
    box: 180,
    res: "xl",
    destAfter: 1,
    night: { from: "2300", to: "0700" },
    nightn: "any",
    race: "r1",
    model: "ifs",
  };
  const cases: [string, Partial<SetupInputs>][] = [
    ["every input set", {}],
    [
      "defaults left out",
      { substep: 60, wstep: 3, box: 20, res: "l", destAfter: null, night: null, race: null, model: "gfs", departure: null },
    ],
    ["a night with a number of orders", { night: { from: "2200", to: "0600" }, nightn: 2, days: 3 }],
  ];
  it.each(cases)("%s", (_name, change) => {
    const s = { ...inputs, ...change };
    const v = viewOfSetup({ ...defaultView(), night: { from: "0100", to: "0200" }, race: "other" }, setupOf(s));
    expect(v.from).toEqual(s.from);
    expect(v.dest).toEqual(s.dest);
    expect(v.days).toEqual(s.days);
    expect(v.boat).toEqual(s.boat);
    expect([v.steps, v.staminaOff, v.dep, v.substep, v.wstep, v.box, v.res, v.destat]).toEqual([
      s.steps,
      s.staminaOff,
      s.departure,
      s.substep,
      s.wstep,
      s.box,
      s.res,
      s.destAfter,
    ]);
    expect(v.via).toEqual(s.via);
    expect(v.night).toEqual(s.night);
    if (s.night) expect(v.nightn).toEqual(s.nightn);
    expect([v.race, v.model]).toEqual([s.race, s.model]);
  });
});
