import type { GeoJSONSourceDiff } from "maplibre-gl";
import { describe, expect, it } from "vitest";
import type { FleetBoat } from "../src/game/fleet";
import { findBoats, folded, indexFleet, searchFleet } from "../src/game/fleet_finder";
import { FleetMarks, type Mark, type MarkChanges } from "../src/game/fleet_marks";

const fb = (userId: string, more: Partial<FleetBoat> = {}): FleetBoat => ({ userId, lat: 45, lon: -20, heading: 90, ...more });
// Boats that stay as they are, so that a few changes are sent as changes.
const still = Array.from({ length: 30 }, (_, i) => fb(`still${i}`, { lat: -i }));

// The map source's side, as its documentation gives a diff's meaning: removed ids, then added
// features, then per feature a new geometry and properties added or updated.
function apply(held: Map<number, Mark>, c: MarkChanges): void {
  if (c.kind === "none") return;
  if (c.kind === "all") {
    held.clear();
    for (const f of c.data.features) held.set(f.id as number, f as Mark);
    return;
  }
  const d: GeoJSONSourceDiff = c.diff;
  for (const id of d.remove ?? []) held.delete(id as number);
  for (const f of d.add ?? []) held.set(f.id as number, f as Mark);
  for (const u of d.update ?? []) {
    const old = held.get(u.id as number);
    if (!old) throw new Error(`update of ${u.id}, which the source does not have`);
    const properties = { ...old.properties };
    for (const { key, value } of u.addOrUpdateProperties ?? []) (properties as Record<string, unknown>)[key] = value;
    held.set(u.id as number, { ...old, geometry: (u.newGeometry as Mark["geometry"]) ?? old.geometry, properties });
  }
}

// What the source shows, as the fresh drawing of every boat would give it.
const shown = (held: Map<number, Mark>) =>
  [...held.values()].map((f) => ({ ...f.properties, at: f.geometry.coordinates })).sort((x, y) => x.id.localeCompare(y.id));
const wanted = (marks: FleetMarks) => shown(new Map(marks.collection().features.map((f) => [f.id as number, f as Mark])));

describe("the fleet's marks on the map", () => {
  it("sends every boat once, then only what changed, with the ids the source knows them by", () => {
    const marks = new FleetMarks();
    const held = new Map<number, Mark>();
    const first = marks.changes([fb("a"), fb("b", { kind: "top" }), fb("c"), fb("d"), ...still], null);
    expect(first.kind).toBe("all");
    apply(held, first);
    expect(held.size).toBe(34);
    const idOf = (u: string) => [...held.values()].find((f) => f.properties.id === u)?.id;
    const [a, b, c, d] = ["a", "b", "c", "d"].map(idOf);

    expect(marks.changes([fb("a"), fb("b", { kind: "top" }), fb("c"), fb("d"), ...still], null)).toEqual({ kind: "none" });

    // a moved, b joined the team (no longer top: blue), c arrived and turned, d gone, e new.
    const next = [fb("a", { lat: 45.1 }), fb("b", { team: true }), fb("c", { state: "arrived", heading: 10 }), fb("e"), ...still];
    const changes = marks.changes(next, null);
    expect(changes).toEqual({
      kind: "diff",
      changed: 5,
      diff: {
        remove: [d],
        add: [expect.objectContaining({ properties: expect.objectContaining({ id: "e" }) })],
        update: [
          { id: a, newGeometry: { type: "Point", coordinates: [-20, 45.1] } },
          { id: b, addOrUpdateProperties: [{ key: "colour", value: "#4cc9f0" }] },
          {
            id: c,
            addOrUpdateProperties: [
              { key: "heading", value: 10 },
              { key: "arrived", value: true },
              { key: "layer", value: 0 },
            ],
          },
        ],
      },
    });
    // The new boat takes an id no boat had: the source would otherwise take it for the one gone.
    const e = (changes as { diff: GeoJSONSourceDiff }).diff.add?.[0].id;
    expect([a, b, c, d]).not.toContain(e);
    apply(held, changes);
    expect(shown(held)).toEqual(wanted(marks));
  });

  it("marks the found boat and unmarks it with two changes of properties", () => {
    const marks = new FleetMarks();
    const boats = [fb("a", { kind: "real" }), fb("b"), fb("c"), ...still];
    marks.changes(boats, null);
    const found = marks.changes(boats, "b");
    expect(found.kind === "diff" && found.diff).toEqual({
      update: [
        {
          id: expect.any(Number),
          addOrUpdateProperties: [
            { key: "layer", value: 4 },
            { key: "found", value: true },
          ],
        },
      ],
    });
    const lost = marks.changes(boats, null);
    expect(lost.kind === "diff" && lost.diff.update?.[0].addOrUpdateProperties).toEqual([
      { key: "layer", value: 1 },
      { key: "found", value: false },
    ]);
  });

  it.each([
    ["nothing drawn, nothing to draw", [], [], "none"],
    ["every boat gone: the source emptied in one", [fb("a"), fb("b")], [], "all"],
    ["a first fleet", [], [fb("a")], "all"],
  ])("%s", (_name, before, after, kind) => {
    const marks = new FleetMarks();
    marks.changes(before, null);
    const c = marks.changes(after, null);
    expect(c.kind).toBe(kind);
    if (c.kind === "all") expect(c.data.features.map((f) => f.properties.id)).toEqual(after.map((b) => b.userId));
  });

  it("keeps a boat the answer names twice as two marks, each changed on its own", () => {
    const marks = new FleetMarks();
    const held = new Map<number, Mark>();
    apply(held, marks.changes([fb("a"), fb("a", { lat: 10 }), fb("b"), ...still], null));
    expect(held.size).toBe(33);
    const c = marks.changes([fb("a"), fb("a", { lat: 11 }), fb("b"), ...still], null);
    expect(c.kind === "diff" && c.diff).toEqual({
      update: [{ id: expect.any(Number), newGeometry: { type: "Point", coordinates: [-20, 11] } }],
    });
    apply(held, c);
    expect(shown(held)).toEqual(wanted(marks));
  });

  it("sends the whole collection again when more than a quarter of the boats changed", () => {
    const marks = new FleetMarks();
    const boats = Array.from({ length: 8 }, (_, i) => fb(`u${i}`));
    marks.changes(boats, null);
    expect(
      marks.changes(
        boats.map((b, i) => (i < 2 ? { ...b, lat: 1 } : b)),
        null,
      ).kind,
    ).toBe("diff");
    const c = marks.changes(
      boats.map((b, i) => (i < 3 ? { ...b, lat: 2 } : b)),
      null,
    );
    expect(c.kind === "all" && c.data.features.map((f) => f.geometry.coordinates[1])).toEqual([2, 2, 2, 45, 45, 45, 45, 45]);
  });

  it("draws from a reset as from nothing", () => {
    const marks = new FleetMarks();
    marks.changes([fb("a")], null);
    marks.reset();
    expect(marks.changes([fb("a")], null).kind).toBe("all");
  });

  it("leaves the source as a fresh drawing would, over fleets that come, move, change and go", () => {
    // A small pseudo-random walk, the same at each run.
    let seed = 7;
    const rand = (n: number): number => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const kinds = ["normal", "top", "real", "sponsor", "pilotBoat"];
    const marks = new FleetMarks();
    const held = new Map<number, Mark>();
    let fleet = Array.from({ length: 40 }, (_, i) => fb(`u${i}`, { lat: i, lon: -i }));
    for (let step = 0; step < 30; step++) {
      fleet = fleet
        .filter(() => rand(10) > 0)
        .map((b) => (rand(3) === 0 ? { ...b, lat: b.lat + 0.1, heading: rand(360), kind: kinds[rand(kinds.length)] } : b));
      for (let k = rand(4); k > 0; k--)
        fleet.push(fb(`n${step}-${k}`, { lat: rand(80), lon: rand(180), state: rand(2) ? "arrived" : "racing" }));
      const found = rand(2) && fleet.length > 0 ? fleet[rand(fleet.length)].userId : null;
      apply(held, marks.changes(fleet, found));
      expect(shown(held)).toEqual(wanted(marks));
      expect(shown(held).map((m) => m.id)).toEqual(fleet.map((b) => b.userId).sort((x, y) => x.localeCompare(y)));
      expect(
        shown(held)
          .filter((m) => m.found)
          .map((m) => m.id),
      ).toEqual(found === null ? [] : [found]);
    }
  });
});

describe("the finder's index", () => {
  // The plain way: every name folded and every hit sorted, at each search.
  const plainSearch = (boats: FleetBoat[], text: string) => {
    const t = folded(text.trim());
    if (!t) return [];
    return boats
      .map((b, i) => ({ b, i, at: b.name ? folded(b.name).indexOf(t) : -1 }))
      .filter((h) => h.at >= 0)
      .sort(
        (x, y) =>
          Number(y.at === 0) - Number(x.at === 0) ||
          (x.b.rank ?? Number.POSITIVE_INFINITY) - (y.b.rank ?? Number.POSITIVE_INFINITY) ||
          (x.b.name ?? "").localeCompare(y.b.name ?? "") ||
          x.i - y.i,
      )
      .map((h) => h.b.userId);
  };

  const names = ["Éloïse", "Loïs", "LOUISE", "eloise", "Zoë", "İlker", "Ørjan", "Ana", "ana", "Anaïs", "Mañana", "Chloé", "O'Neil"];
  const fleet = Array.from({ length: 300 }, (_, i) =>
    fb(`u${i}`, {
      name: i % 17 === 0 ? undefined : `${names[i % names.length]}${i % 3 === 0 ? "" : ` ${i % 7}`}`,
      rank: i % 5 === 0 ? undefined : (i * 37) % 101,
    }),
  );
  const index = indexFleet(fleet);

  it.each(["lois", "LOÏS", "an", "ANA", "ñ", "zoe", "o", "e 3", "'n", "ilker", "orjan", "  ise ", "", "xyz", "a"])(
    "%j: the same first rows and count as sorting every hit",
    (text) => {
      const all = plainSearch(fleet, text);
      const found = searchFleet(index, text);
      expect(found.rows.map((b) => b.userId)).toEqual(all.slice(0, 8));
      expect(found.more).toBe(Math.max(0, all.length - 8));
    },
  );

  it("folds a name with accents as a plain one: case and marks aside", () => {
    const boats = [fb("1", { name: "ÉRIC" }), fb("2", { name: "Eric" }), fb("3", { name: "éric" })];
    // All three, then by name as ranks are missing.
    expect(findBoats(boats, "eric").rows.map((b) => b.userId)).toEqual(["2", "3", "1"]);
    expect(findBoats(boats, "ÉrIc").rows.map((b) => b.userId)).toEqual(["2", "3", "1"]);
  });
});
