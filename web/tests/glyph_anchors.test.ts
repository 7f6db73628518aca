import { describe, expect, test } from "vitest";
import { anchorKey, glyphAnchors, glyphArea, glyphStep, glyphZoom, maxAnchors } from "../src/weather/glyph_anchors";

describe("glyph grid", () => {
  test.each([
    [4.3, false, 60, 4],
    [4.6, false, 0, 4.5],
    // On the globe at 60° the zoom gains one: log2(1 / 0.5).
    [4.3, true, 60, 5],
    [4.3, true, 80, 5],
    [4.3, true, 0, 4],
  ])("zoom %s globe %s at %s° gives %s", (zoom, globe, lat, want) => expect(glyphZoom(zoom, globe, lat)).toBeCloseTo(want, 9));
  test("the step is 46 px at the glyph zoom", () => {
    expect(glyphStep(0)).toBeCloseTo((360 * 46) / 512, 9);
    expect(glyphStep(3)).toBeCloseTo(glyphStep(0) / 8, 9);
  });
  test("the area: the world on the globe when zoomed out, else widened by 10 %", () => {
    const b = { west: -40, east: -20, south: 10, north: 30 };
    expect(glyphArea(2, true, b)).toEqual({ west: -180, east: 180, south: -84, north: 84 });
    expect(glyphArea(5, false, b)).toEqual({ west: -42, east: -18, south: 8, north: 32 });
    expect(glyphArea(5, false, { west: -200, east: 150, south: -89, north: 89 })).toEqual({ west: -180, east: 180, south: -84, north: 84 });
  });
});

describe("anchors", () => {
  test("rows at whole steps, spaced by the row's latitude, wrapped", () => {
    const a = glyphAnchors({ west: 170, east: 190, south: 0, north: 60 }, 10);
    const rows = new Map<number, number[]>();
    for (let i = 0; i < a.length; i += 2) rows.set(a[i + 1] as number, [...(rows.get(a[i + 1] as number) ?? []), a[i] as number]);
    expect([...rows.keys()]).toEqual([0, 10, 20, 30, 40, 50, 60]);
    expect(rows.get(0)).toEqual([170, -180, -170]);
    // At 60° the spacing doubles: 20°.
    expect(rows.get(60)).toEqual([-180]);
    for (const lon of a.filter((_, i) => i % 2 === 0)) expect(lon >= -180 && lon < 180).toBe(true);
  });
  test("at most 20 000", () => {
    expect(glyphAnchors({ west: -180, east: 180, south: -84, north: 84 }, 0.5).length / 2).toBe(maxAnchors);
  });
  test("the key changes with the area to 0.01°, not below", () => {
    const a = { west: 1, east: 2, south: 3, north: 4 };
    expect(anchorKey(4, a, "barbs")).toBe(anchorKey(4, { ...a, west: 1.001 }, "barbs"));
    expect(anchorKey(4, a, "barbs")).not.toBe(anchorKey(4, { ...a, west: 1.01 }, "barbs"));
    expect(anchorKey(4, a, "barbs")).not.toBe(anchorKey(4, a, "arrows"));
  });
});
