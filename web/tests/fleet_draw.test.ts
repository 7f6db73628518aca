import { describe, expect, it } from "vitest";
import type { FleetBoat } from "../src/game/fleet";
import { findBoats, folded, indexFleet, searchFleet } from "../src/game/fleet_finder";
import { distanceOf, hullBox, hullDistances, hullTexels } from "../src/game/fleet_hull";
import { fleetMarks, markAt, markData, markFloats } from "../src/game/fleet_marks";

const fb = (userId: string, more: Partial<FleetBoat> = {}): FleetBoat => ({ userId, lat: 45, lon: -20, heading: 90, ...more });

describe("the fleet's marks on the map", () => {
  const fleet = [
    fb("plain"),
    fb("gone", { state: "arrived", kind: "real" }),
    fb("real", { kind: "real" }),
    fb("top", { kind: "top" }),
    fb("mate", { team: true }),
    fb("pilot", { kind: "pilotBoat" }),
    fb("other"),
  ];

  it.each([
    ["none found", null, ["gone", "plain", "other", "top", "mate", "pilot", "real"]],
    ["the found boat last, above the real ones", "plain", ["gone", "other", "top", "mate", "pilot", "real", "plain"]],
    ["an arrived boat found drawn on top too", "gone", ["plain", "other", "top", "mate", "pilot", "real", "gone"]],
  ])("in drawing order, %s", (_name, found, order) => {
    const marks = fleetMarks(fleet, found);
    expect(marks.map((m) => m.id)).toEqual(order);
    expect(marks.filter((m) => m.found).map((m) => m.id)).toEqual(found === null ? [] : [found]);
  });

  it("packs each mark's place, heading, found flag, colour and opacity", () => {
    const marks = fleetMarks(
      [
        fb("a", { lat: 0, lon: -180, heading: 270, kind: "top" }),
        fb("b", { lat: 85.051129, lon: 90, heading: undefined, state: "arrived" }),
        fb("c", { lat: -45, lon: 0, heading: 10, kind: "real" }),
      ],
      "c",
    );
    const data = markData(marks);
    expect(data.length).toBe(3 * markFloats);
    const at = (i: number) => Array.from(data.slice(i * markFloats, (i + 1) * markFloats));
    // Arrived first, then the top boat, then the one found.
    expect(at(0)).toEqual(
      [0.75, expect.closeTo(0, 6), 0, 0, 200 / 255, 200 / 255, 204 / 255, 0.35].map((v) => (typeof v === "number" ? Math.fround(v) : v)),
    );
    expect(at(1)).toEqual([0, 0.5, 270, 0, 250 / 255, 178 / 255, 25 / 255, 1].map(Math.fround));
    // 45° south: y = 0.5 + ln(tan(67.5°)) / 2π.
    expect(at(2)[1]).toBeCloseTo(0.5 + Math.log(Math.tan((67.5 * Math.PI) / 180)) / (2 * Math.PI), 6);
    expect(at(2).slice(2)).toEqual([10, 1, 1, 77 / 255, 77 / 255, 1].map(Math.fround));
  });

  it("finds the mark under the pointer: the upper layer first, then the nearest, within the hull's reach", () => {
    const marks = fleetMarks([fb("low", { state: "arrived" }), fb("near"), fb("far"), fb("found")], null);
    const place: Record<string, [number, number]> = { low: [100, 100], near: [103, 100], far: [110, 100], found: [300, 300] };
    const places = marks.flatMap((m) => place[m.id]);
    expect(markAt(marks, places, 100, 100)?.id).toBe("near");
    expect(markAt(marks, places, 112, 100)?.id).toBe("far");
    // 16 px reach for a plain hull: past it, nothing.
    expect(markAt(marks, places, 103, 116)?.id).toBe("near");
    expect(markAt(marks, places, 103, 120)).toBeNull();
    // The found hull is larger: its reach too.
    const found = fleetMarks([fb("found")], "found");
    expect(markAt(found, [300, 300], 300, 321)?.id).toBe("found");
    expect(markAt(fleetMarks([fb("found")], null), [300, 300], 300, 321)).toBeNull();
    // A mark not on the screen (behind the globe) is never under the pointer.
    expect(markAt(found, [Number.NaN, Number.NaN], 300, 300)).toBeNull();
  });
});

describe("the hull's distance field", () => {
  const { width, height, texels } = hullDistances();
  // The distance held for a texel's centre, given in image pixels around the boat's place.
  const at = (x: number, y: number) => {
    const [c, r] = [(x + hullBox.width / 2) * hullTexels - 0.5, (y + hullBox.height / 2) * hullTexels - 0.5];
    if (!Number.isInteger(c) || !Number.isInteger(r)) throw new Error(`(${x}, ${y}) is no texel's centre`);
    return distanceOf(texels[r * width + c]);
  };

  it("covers the image's box", () => {
    expect([width, height]).toEqual([hullBox.width * hullTexels, hullBox.height * hullTexels]);
  });

  // Within a byte's step (16 px over 255) and the outline's straight pieces.
  it.each([
    ["the middle, 4.19 px wide to starboard there", 0.25, 0.25, -3.94, 0.05],
    ["by the bow's tip", 0.25, -12.25, Math.hypot(0.25, 0.25), 0.05],
    ["ahead of the bow", 0.25, -14.25, Math.hypot(0.25, 2.25), 0.05],
    ["behind the flat stern", 0.25, 13.25, 2.25, 0.04],
    ["inside the stern", 0.25, 10.25, -0.75, 0.04],
    ["far outside, held at the field's edge", -11.75, 15.75, 8, 0.01],
  ])("%s", (_name, x, y, d, within) => {
    expect(Math.abs(at(x, y) - d)).toBeLessThanOrEqual(within);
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
