import { afterEach, describe, expect, it } from "vitest";
import { boundsOf, importFiles } from "../src/files/import_files";
import { deleteImport, haversineNm, type ImportRecord, importColour, listImports, putImport } from "../src/files/imports_store";
import type { FileLike } from "../src/files/read_route_file";
import { closeDb } from "../src/storage/db";

afterEach(() => closeDb());

const file = (name: string, text: string): FileLike => ({
  name,
  text: async () => text,
  arrayBuffer: async () => new TextEncoder().encode(text).buffer as ArrayBuffer,
});

const gpx = (lat: number) =>
  `<gpx><trk><name>t${lat}</name><trkseg><trkpt lat="${lat}" lon="0"/><trkpt lat="${lat + 1}" lon="0"/></trkseg></trk></gpx>`;

describe("imports", () => {
  it("imports three files of which one fails: one error line, two records in new colours", async () => {
    let n = 0;
    const put: ImportRecord[] = [];
    const existing = [{ color: "#e0e0e0" }] as ImportRecord[];
    const out = await importFiles([file("a.gpx", gpx(10)), file("bad.csv", "x,y\n1,2\n"), file("b.gpx", gpx(20))], existing, {
      id: () => `id${++n}`,
      now: () => 1000 + n,
      put: async (r) => {
        put.push(r);
      },
    });
    expect(out.errors).toEqual(["bad.csv: the CSV has no lat and lon columns"]);
    expect(out.added.map((r) => [r.id, r.name, r.kind, r.color, r.drawn, r.points])).toEqual([
      ["id1", "t10", "track", "#80cbc4", true, 2],
      ["id2", "t20", "track", "#ff80ab", true, 2],
    ]);
    expect(put).toEqual(out.added);
    // One degree of latitude is 60 NM on the sphere of 3440.065 NM.
    expect(out.added[0].distance).toBeCloseTo((3440.065 * Math.PI) / 180, 6);
  });

  it("takes colours from the palette's end, skipping the 7 newest imports' colours", () => {
    expect(importColour([])).toBe("#e0e0e0");
    const seven = ["#e0e0e0", "#80cbc4", "#ff80ab", "#fff176", "#b388ff", "#c6ff00", "#f72585"].map((color) => ({ color }));
    expect(importColour(seven)).toBe("#4cc9f0");
    expect(importColour([...seven.slice(1), { color: "#4cc9f0" }, { color: "#e0e0e0" }])).toBe("#e0e0e0");
  });

  it("measures across the antimeridian the short way", () => {
    expect(haversineNm([179.5, 0], [180.5, 0])).toBeCloseTo(60.04, 1);
    expect(
      boundsOf([
        [
          [179, -1],
          [181, 2],
        ],
        [
          [180, 5],
          [180.5, 4],
        ],
      ]),
    ).toEqual([
      [179, -1],
      [181, 5],
    ]);
    expect(boundsOf([])).toBeNull();
  });

  it("keeps, lists newest first and deletes imports in the database", async () => {
    indexedDB.deleteDatabase("mrv");
    const record = (id: string, created: number): ImportRecord => ({
      id,
      name: id,
      kind: "route",
      created,
      color: "#e0e0e0",
      drawn: true,
      lines: [
        [
          [0, 0],
          [1, 1],
        ],
      ],
      points: 2,
      distance: 84.9,
    });
    await putImport(record("old", 1));
    await putImport(record("new", 2));
    await putImport({ ...record("old", 1), drawn: false });
    expect((await listImports()).map((r) => [r.id, r.drawn])).toEqual([
      ["new", true],
      ["old", false],
    ]);
    await deleteImport("new");
    expect((await listImports()).map((r) => r.id)).toEqual(["old"]);
  });
});
