// The thinned isochrones of route-sized fronts, kept point for point: the digests below are of the
// output of the first, plain grid version of the thinning. A faster one must keep every point it
// kept and break every line where it broke them.
import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { thinIsochrones, thinnedOnce, type TimedLines } from "../src/route/thin";
import { frontHours, fronts, type FrontScene } from "./front_fixture";

const digest = (thinned: TimedLines[]): string => createHash("sha256").update(JSON.stringify(thinned)).digest("hex").slice(0, 16);
const count = (isochrones: TimedLines[]): number => isochrones.reduce((n, i) => n + i.lines.reduce((m, l) => m + l.length, 0), 0);

// Biscay: the coast of Spain south of 43.6° east of 9.3° W stops the boats; an island west of it
// takes points out of the fronts.
const biscay: FrontScene = {
  start: { lat: 47.5, lon: -6 },
  hours: frontHours(5),
  seed: 41,
  coast: (lon, lat) => lat < 43.6 && lon > -9.3,
  island: (lon, lat) => (lon + 12) ** 2 + ((lat - 45) * 1.4) ** 2 < 0.5,
  most: 2400,
};
// Across the antimeridian in the Pacific, longitudes kept in -180..180.
const pacific: FrontScene = {
  start: { lat: -20, lon: 178.5 },
  hours: frontHours(2),
  seed: 7,
  coast: (lon, lat) => lat > -17.5 && lon > 177 && lon < 179,
  wrap: true,
};

describe("thinning route-sized fronts", () => {
  const cases: [string, FrontScene, { points: number; kept: number; lines: number; digest: string }][] = [
    ["Biscay, a coast and an island", biscay, { points: 84_882, kept: 67_324, lines: 1103, digest: "b196107f172da6f4" }],
    ["the Pacific across 180°", pacific, { points: 33_286, kept: 28_635, lines: 309, digest: "12078d6117fce982" }],
  ];
  it.each(cases)("%s: the very points and lines of the plain version", (_name, scene, want) => {
    const isochrones = fronts(scene);
    const thinned = thinIsochrones(isochrones, scene.start);
    expect({
      points: count(isochrones),
      kept: count(thinned),
      lines: thinned.reduce((n, i) => n + i.lines.length, 0),
      digest: digest(thinned),
    }).toEqual(want);
  });

  it("thins the answer's own lists the same, with the times read from their texts", () => {
    const isochrones = fronts(biscay);
    const answer = isochrones.map((i) => ({ t: new Date(i.t).toISOString(), lines: i.lines }));
    const once = thinnedOnce(answer, biscay.start);
    expect(digest(once)).toBe(digest(thinIsochrones(isochrones, biscay.start)));
    expect(thinnedOnce(answer, biscay.start)).toBe(once);
  });
});
