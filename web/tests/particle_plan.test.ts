import { describe, expect, test } from "vitest";
import {
  capacityFor,
  cutToGrid,
  dropChance,
  fadeFor,
  initialParticles,
  minCount,
  moveScale,
  particleCount,
  spawnBox,
  stepsSince,
  substepsFor,
  worldBox,
} from "../src/weather/particle_plan";

describe("particle capacity", () => {
  test.each([
    [1440, 262_144],
    [700, 262_144],
    [699, 65_536],
    [600, 65_536],
  ])("%i px wide holds %i", (width, capacity) => expect(capacityFor(width)).toBe(capacity));
});

describe("particle count", () => {
  const base = { ratio: 1, globe: false, bufferWidth: 1280, bufferHeight: 800, density: 1, share: 1, capacity: 262_144 };
  test.each([
    // Mercator at zoom 5: the buffer's area × 1.69 × 0.03.
    [{ zoom: 5 }, Math.round(1280 * 800 * 1.69 * 0.03)],
    // Below zoom 3 the world's area: (512 × 4)² / π × 0.03.
    [{ zoom: 2 }, Math.round(((2048 * 2048) / Math.PI) * 0.03)],
    // The globe's visible half.
    [{ zoom: 2, globe: true }, Math.round(((2048 * 2048) / (2 * Math.PI)) * 0.03)],
    // Twice the density, half the share.
    [{ zoom: 5, density: 2, share: 0.5 }, Math.round(1280 * 800 * 1.69 * 0.03 * 2) * 0.5],
    // The device pixel ratio does not change the density on screen.
    [{ zoom: 5, ratio: 2, bufferWidth: 2560, bufferHeight: 1600 }, Math.round(1280 * 800 * 1.69 * 0.03)],
    // Clamps: at least 2 048, at most the capacity.
    [{ zoom: 0, density: 0.5 }, minCount],
    [{ zoom: 5, share: 0 }, minCount],
    [{ zoom: 9, globe: true, capacity: 65_536 }, 65_536],
    [{ zoom: 5, bufferWidth: 8000, bufferHeight: 8000 }, 262_144],
  ])("%o gives %i", (change, want) => expect(particleCount({ ...base, ...change })).toBe(want));
});

describe("spawn box and a regional grid's share", () => {
  test("the world below zoom 3 or when the view spans 300° or more", () => {
    expect(spawnBox(2, { west: -10, east: 10, south: 0, north: 10 })).toEqual(worldBox);
    expect(spawnBox(4, { west: -150, east: 150, south: 0, north: 10 })).toEqual(worldBox);
  });
  test("else the bounds widened by 15 %, latitudes within ±80", () => {
    const b = spawnBox(5, { west: -10, east: 10, south: 70, north: 78 });
    expect(spawnBox(5, { west: -10, east: 10, south: 70, north: 79.5 }).north).toBe(80);
    const want = { west: -13, east: 13, south: 68.8, north: 79.2 };
    for (const k of ["west", "east", "south", "north"] as const) expect(b[k]).toBeCloseTo(want[k], 9);
  });
  test.each([
    ["no grid", null, 1],
    ["inside", { west: -50, east: 50, south: -50, north: 50 }, 1],
    ["half in longitude", { west: 0, east: 50, south: -50, north: 50 }, 0.5],
    ["shifted a turn", { west: 360, east: 400, south: -50, north: 50 }, 0.5],
  ])("%s", (_, grid, share) => {
    const got = cutToGrid({ west: -10, east: 10, south: -10, north: 10 }, grid);
    expect(got.share).toBeCloseTo(share, 6);
  });
  test("no overlap keeps the grid's box with no share", () => {
    const grid = { west: -20, east: 40, south: 30, north: 70 };
    expect(cutToGrid({ west: 100, east: 120, south: -10, north: 10 }, grid)).toEqual({ box: grid, share: 0 });
  });
});

describe("steps, substeps, move, drop and fade", () => {
  test.each([
    [null, 1000, 1],
    [1000, 1000 + 1000 / 120, 1],
    [1000, 1000 + 1000 / 30, 4],
    [1000, 1000 + 1000 / 60, 2],
    [1000, 1000.1, 0.1],
    [1000, 2000, 8],
  ])("last %s now %s: %s reference frames", (last, now, want) => expect(stepsSince(now, last)).toBeCloseTo(want, 9));
  test.each([
    [0.1, 1],
    [1, 2],
    [4, 8],
    [8, 16],
    [7.6, 16],
  ])("%s steps move in %i substeps", (steps, want) => expect(substepsFor(steps)).toBe(want));
  test("a frame at 30 moves as far as two at 60", () => {
    expect(moveScale(1.5, 5, 1, 4)).toBeCloseTo(2 * moveScale(1.5, 5, 1, 2), 15);
    expect(1 - (1 - dropChance(0.5, 2)) ** 2).toBeCloseTo(dropChance(0.5, 4), 12);
    expect(fadeFor(4)).toBeCloseTo(fadeFor(2) ** 2, 12);
  });
  test("the move scale and drop chance by their formulas", () => {
    expect(moveScale(1.5, 2, 1, 1)).toBeCloseTo((0.01 * 1.5) / 2048, 15);
    expect(dropChance(0, 1)).toBeCloseTo(0.01, 12);
    expect(dropChance(1, 1)).toBeCloseTo(0.03, 12);
  });
  test("trails fade over about 300 reference frames", () => {
    expect(fadeFor(300)).toBeLessThan(0.011);
  });
});

test("initial particles are uniform on the sphere", () => {
  const n = 20_000;
  const p = initialParticles(n);
  let north = 0;
  let tropics = 0;
  for (let i = 0; i < n; i++) {
    const x = p[i * 4] as number;
    const y = p[i * 4 + 1] as number;
    expect(x >= 0 && x < 1 && y >= 0 && y <= 1).toBe(true);
    expect(p[i * 4 + 2]).toBe(0);
    const lat = (Math.atan(Math.sinh(Math.PI * (1 - 2 * y))) * 180) / Math.PI;
    if (lat > 0) north++;
    if (Math.abs(lat) < 30) tropics++;
  }
  expect(north / n).toBeCloseTo(0.5, 1);
  // sin 30° = 0.5: half the sphere lies within 30° of the equator.
  expect(tropics / n).toBeCloseTo(0.5, 1);
});
