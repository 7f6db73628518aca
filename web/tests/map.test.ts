import { describe, expect, it } from "vitest";
import countries50 from "world-atlas/countries-50m.json";
import { cutFrameEdges, splitAtJumps, treatPolygon, type Ring } from "../src/map/antimeridian";
import { landPolygons, type BaseData, type Points, type Scale, type WorldTopology } from "../src/map/base_data";
import { detailHandler, detailRecord, type DetailTopology } from "../src/map/detail_record";
import { frameLabelText, graticuleLevels, graticuleLines, labelStep } from "../src/map/graticule";
import { chooseMaskLevel } from "../src/map/mask";
import { edgeDegrees, latitudeOf, maskMesh, maxDepth } from "../src/map/mask_mesh";
import { palette, palettes, switchPalette, type PaintTarget } from "../src/map/palette";
import { roundDownNice, scaleBar } from "../src/map/scale";
import { shownArchive } from "../src/map/coast";
import { dueAt } from "../src/map/late_sources";
import { baseStyle, lateSources } from "../src/map/style";

const lons = (rings: Ring[]): number[] => rings.flatMap((r) => r.map((p) => p[0]));

describe("the antimeridian treatment", () => {
  it("a ring from 170 E to 170 W gives two polygons, one ending at 180 and one starting at -180", () => {
    const ring: Ring = [
      [170, 10],
      [-170, 10],
      [-170, 20],
      [170, 20],
      [170, 10],
    ];
    const out = treatPolygon([ring]);
    expect(out).toHaveLength(2);
    const [east, west] = [...out].sort((a, b) => Math.min(...lons(b)) - Math.min(...lons(a)));
    expect(Math.min(...lons(east))).toBe(170);
    expect(Math.max(...lons(east))).toBe(180);
    expect(Math.min(...lons(west))).toBe(-180);
    expect(Math.max(...lons(west))).toBe(-170);
    for (const [outer] of out) expect(outer[0]).toEqual(outer[outer.length - 1]);
  });

  it("an Antarctica-like ring closes along 90 S and yields no coast on its bottom edge or the antimeridian", () => {
    // The coast runs once round the pole, from -180 eastward to 180.
    const coast: Ring = [];
    for (let lon = -180; lon <= 180; lon += 30) coast.push([lon, -70 + 5 * Math.sin((lon * Math.PI) / 90)]);
    const ring: Ring = [...coast, coast[0]];
    const [polygon, ...rest] = treatPolygon([ring]);
    expect(rest).toHaveLength(0);
    const outer = polygon[0];
    expect(
      outer
        .filter((p) => p[1] === -90)
        .map((p) => p[0])
        .sort((a, b) => a - b),
    ).toEqual([-180, 180]);
    expect(Math.min(...lons([outer]))).toBe(-180);
    expect(Math.max(...lons([outer]))).toBe(180);
    // Its lines, as the detail draws them: the closing edges along the frame are cut away.
    const lines = cutFrameEdges(outer);
    for (const line of lines) {
      for (let i = 1; i < line.length; i++) {
        const [a, b] = [line[i - 1], line[i]];
        const bottom = a[1] < -89.999 && b[1] < -89.999;
        const side = Math.abs(a[0]) > 179.999 && Math.abs(b[0]) > 179.999;
        expect(bottom || side).toBe(false);
      }
    }
    expect(lines.flat().length).toBeGreaterThanOrEqual(coast.length);
  });

  it("a hole goes to the piece that holds it", () => {
    const outer: Ring = [
      [170, 0],
      [-170, 0],
      [-170, 20],
      [170, 20],
      [170, 0],
    ];
    const hole: Ring = [
      [-178, 5],
      [-175, 5],
      [-175, 8],
      [-178, 8],
      [-178, 5],
    ];
    const out = treatPolygon([outer, hole]);
    const west = out.find((p) => Math.min(...lons([p[0]])) === -180);
    const east = out.find((p) => Math.max(...lons([p[0]])) === 180);
    expect(west).toHaveLength(2);
    expect(east).toHaveLength(1);
  });

  const jumps: [string, Ring, Ring[]][] = [
    [
      "eastward over 180",
      [
        [170, 0],
        [-170, 10],
      ],
      [
        [
          [170, 0],
          [180, 5],
        ],
        [
          [-180, 5],
          [-170, 10],
        ],
      ],
    ],
    [
      "westward over -180, a quarter of the way",
      [
        [-175, 0],
        [165, -20],
      ],
      [
        [
          [-175, 0],
          [-180, -5],
        ],
        [
          [180, -5],
          [165, -20],
        ],
      ],
    ],
    [
      "no jump",
      [
        [10, 0],
        [20, 0],
      ],
      [
        [
          [10, 0],
          [20, 0],
        ],
      ],
    ],
  ];
  it.each(jumps)("a line %s is split at the interpolated latitude", (_name, line, pieces) => {
    const out = splitAtJumps(line);
    expect(out).toHaveLength(pieces.length);
    out.forEach((piece, i) => {
      piece.forEach((p, j) => {
        p.forEach((v, k) => {
          expect(v).toBeCloseTo(pieces[i][j][k], 9);
        });
      });
    });
  });
});

describe("the detail scheme", () => {
  // A quantised topology: one square of land at 170 E..170 W and one border arc.
  const topology = {
    type: "Topology",
    transform: { scale: [1, 1], translate: [0, 0] },
    objects: {
      land: { type: "GeometryCollection", geometries: [{ type: "Polygon", arcs: [[0]] }] },
      borders: { type: "MultiLineString", arcs: [[1]] },
    },
    arcs: [
      [
        [170, 0],
        [20, 0],
        [0, 10],
        [-20, 0],
        [0, -10],
      ],
      [
        [10, 10],
        [5, 5],
      ],
    ],
  } as unknown as DetailTopology;

  it("builds land within -180..180, the coast and the borders", () => {
    const record = detailRecord(topology);
    expect(record.land.features).toHaveLength(2);
    for (const f of record.land.features) for (const [lon] of f.geometry.coordinates[0]) expect(Math.abs(lon)).toBeLessThanOrEqual(180);
    expect(record.coast.type).toBe("MultiLineString");
    expect(record.coast.coordinates.length).toBeGreaterThanOrEqual(2);
    expect(record.borders.coordinates).toEqual([
      [
        [10, 10],
        [15, 15],
      ],
    ]);
  });

  it('fails "unknown detail " with the whole address for another name', async () => {
    const handler = detailHandler("http://127.0.0.1:9");
    await expect(handler("mrv://detail/rivers")).rejects.toThrow("unknown detail mrv://detail/rivers");
  });

  it("fails with the address and the status on a 404, and tries again on the next request", async () => {
    let calls = 0;
    const realFetch = globalThis.fetch;
    globalThis.fetch = (async () => {
      calls++;
      return calls === 1 ? new Response("no", { status: 404 }) : new Response(JSON.stringify(topology), { status: 200 });
    }) as typeof fetch;
    try {
      const handler = detailHandler("http://127.0.0.1:9");
      await expect(handler("mrv://detail/land")).rejects.toThrow("http://127.0.0.1:9/data/land-10m.json: 404");
      const land = (await handler("mrv://detail/land")) as { features: unknown[] };
      expect(land.features).toHaveLength(2);
      await handler("mrv://detail/coast");
      expect(calls).toBe(2);
    } finally {
      globalThis.fetch = realFetch;
    }
  });
});

describe("the land mask", () => {
  it("no 50m triangle edge is longer than 1°, unless 12 halvings deep", () => {
    const topology = countries50 as unknown as WorldTopology;
    const polygons = landPolygons(topology, topology.objects.land).features.map((f) => f.geometry.coordinates);
    const mesh = maskMesh(polygons, "50m");
    expect(mesh.triangles).toBeGreaterThan(10_000);
    let over = 0;
    const v = mesh.vertices;
    for (let i = 0; i < v.length; i += 6) {
      const edges = [
        edgeDegrees(v[i], v[i + 1], v[i + 2], v[i + 3]),
        edgeDegrees(v[i + 2], v[i + 3], v[i + 4], v[i + 5]),
        edgeDegrees(v[i + 4], v[i + 5], v[i], v[i + 1]),
      ];
      // Float32 vertices: a hair over the tolerance is rounding.
      if (Math.max(...edges) > 1 + 1e-3) over++;
    }
    // Only triangles that reached the depth limit may stay longer (those of the far south, where
    // a degree of latitude is long in projected units).
    expect(maxDepth).toBe(12);
    expect(over).toBeLessThanOrEqual(mesh.capped);
    expect(mesh.capped).toBeLessThan(mesh.triangles / 100);
  });

  it("projects latitudes to Web Mercator units and back", () => {
    for (const lat of [-80, -45, 0, 30, 60]) {
      const y = 0.5 - Math.log(Math.tan(Math.PI / 4 + (lat * Math.PI) / 360)) / (2 * Math.PI);
      expect(latitudeOf(y)).toBeCloseTo(lat, 9);
    }
  });

  const levels: [number, string[], boolean, string | null][] = [
    [2, ["110m", "50m"], false, "110m"],
    [2, ["50m"], false, "50m"],
    [4, ["110m", "50m", "10m"], true, "50m"],
    [6, ["110m", "50m", "10m"], false, "50m"],
    [6, ["110m", "50m", "10m"], true, "10m"],
    [6, ["110m"], true, "110m"],
    [6, [], true, null],
  ];
  it.each(levels)("at zoom %s with %j (detail %s) draws %s", (zoom, present, detail, level) => {
    expect(chooseMaskLevel(zoom, (l) => present.includes(l), detail)).toBe(level);
  });
});

describe("the scale bar", () => {
  const nice: [number, number][] = [
    [1, 1],
    [1.9, 1],
    [2, 2],
    [4.99, 2],
    [5, 5],
    [9.99, 5],
    [10, 10],
    [0.3, 0.2],
    [1234, 1000],
    [27_000, 20_000],
    [599, 500],
  ];
  it.each(nice)("%s rounds down to %s", (value, rounded) => expect(roundDownNice(value)).toBeCloseTo(rounded, 12));

  it("takes the width of the rounded value and blank-separated thousands", () => {
    // 110 px measure 2 500 km; 2 000 km are 88 px.
    expect(scaleBar(2_500_000, "km")).toEqual({ widthPx: 88, text: "2 000 km" });
    expect(scaleBar(0, "nm")).toBeNull();
  });
});

describe("the palette switch", () => {
  function style(layers: Record<string, Record<string, unknown>>): PaintTarget & { layers: typeof layers; sky: string[] } {
    const t = {
      layers,
      sky: [] as string[],
      layerIds: () => Object.keys(t.layers),
      getPaint: (layer: string, property: string) => t.layers[layer][property],
      setPaint: (layer: string, property: string, value: string) => {
        t.layers[layer][property] = value;
      },
      setSky: (space: string, horizon: string) => {
        t.sky = [space, horizon];
      },
    };
    return t;
  }

  it("rewrites only palette colours, in any case, also in layers added later, and back", () => {
    switchPalette("dark", null);
    const target = style({
      background: { "background-color": palette.sphere },
      "land-50": { "fill-color": "#404040", "fill-opacity": 0.5 },
      "city-labels-0": { "text-color": palette.label, "text-halo-color": palette.halo },
      "city-dots-0": { "circle-color": palette.city },
      // Added by another part of the page, in upper case, and a colour of its own.
      "race-zones": { "fill-color": "#404040".toUpperCase(), "line-color": "#ff0000" },
      expression: { "line-color": ["get", "colour"] },
    });
    switchPalette("light", target);
    expect(target.layers.background["background-color"]).toBe("#b4c0ca");
    expect(target.layers["land-50"]).toEqual({ "fill-color": "#e4e0d6", "fill-opacity": 0.5 });
    expect(target.layers["city-labels-0"]).toEqual({ "text-color": palettes.light.label, "text-halo-color": palettes.light.halo });
    expect(target.layers["city-dots-0"]["circle-color"]).toBe(palettes.light.city);
    expect(target.layers["race-zones"]).toEqual({ "fill-color": "#e4e0d6", "line-color": "#ff0000" });
    expect(target.layers.expression["line-color"]).toEqual(["get", "colour"]);
    expect(target.sky).toEqual(["#dfe5ea", "#c8d0d8"]);
    expect(palette.land).toBe("#e4e0d6");
    switchPalette("dark", target);
    expect(target.layers["land-50"]["fill-color"]).toBe("#404040");
    expect(target.layers["city-labels-0"]["text-halo-color"]).toBe("#000005");
  });
});

describe("the graticule", () => {
  it("leaves out the lines of a coarser step and samples each line to its end", () => {
    const five = graticuleLines(graticuleLevels[1]);
    const meridians = five.features.filter((f) => f.geometry.coordinates[0][0] === f.geometry.coordinates[1][0]);
    expect(meridians.map((f) => f.geometry.coordinates[0][0]).every((lon) => Math.abs(lon % 10) === 5)).toBe(true);
    expect(meridians).toHaveLength(36);
    const line = meridians[0].geometry.coordinates;
    expect(line[line.length - 1][1]).toBe(80);
    const fine = graticuleLines(graticuleLevels[4]);
    // Meridians from 80 S to 80 N, parallels every 160° to 180 E.
    expect(new Set(fine.features.map((f) => f.geometry.coordinates.length))).toEqual(new Set([2, 4]));
  });

  const steps: [number, number][] = [
    [1.8, 10],
    [4, 5],
    [6.5, 1],
    [8.5, 0.25],
    [12, 0.05],
  ];
  it.each(steps)("at zoom %s the labels step by %s°", (zoom, step) => expect(labelStep(zoom)).toBe(step));

  const texts: [number, "lat" | "lon", "deg" | "dms", string][] = [
    [0, "lat", "deg", "0°"],
    [30, "lat", "deg", "30°N"],
    [-12.25, "lon", "deg", "12.25°W"],
    [-12.25, "lon", "dms", "12°15′W"],
    [45, "lon", "dms", "45°E"],
  ];
  it.each(texts)("%s (%s, %s) reads %s", (v, axis, form, text) => expect(frameLabelText(v, axis, form)).toBe(text));
});

describe("the coast archive shown", () => {
  const cases: [Record<"osm" | "gshhg", boolean>, "osm" | "gshhg" | null, string | null][] = [
    [{ osm: true, gshhg: true }, "gshhg", "gshhg"],
    [{ osm: true, gshhg: false }, "gshhg", "osm"],
    [{ osm: false, gshhg: true }, "osm", "gshhg"],
    [{ osm: false, gshhg: false }, "osm", null],
  ];
  it.each(cases)("%j with %s stored shows %s", (present, stored, shown) => expect(shownArchive(present, stored)).toBe(shown));
});

describe("the sources given their data near their zooms", () => {
  const line = {
    type: "FeatureCollection",
    features: [
      {
        type: "Feature",
        properties: {},
        geometry: {
          type: "LineString",
          coordinates: [
            [0, 0],
            [1, 1],
          ],
        },
      },
    ],
  };
  const land = {
    type: "FeatureCollection",
    features: [
      {
        type: "Feature",
        properties: {},
        geometry: {
          type: "Polygon",
          coordinates: [
            [
              [0, 0],
              [1, 0],
              [1, 1],
              [0, 0],
            ],
          ],
        },
      },
    ],
  };
  const scale = { land, coast: line, borders: line } as unknown as Scale;
  const points = { type: "FeatureCollection", features: [] } as Points;
  const base: BaseData = { s110: scale, s50: () => scale, cities: points, countries: points };
  const style = (zoom: number) =>
    baseStyle({
      origin: "http://127.0.0.1",
      projection: "globe",
      base,
      archive: "pmtiles://x",
      visible: { graticule: true, cities: true, countries: true },
      zoom,
    });
  const featuresOf = (s: ReturnType<typeof style>, id: string): number =>
    ((s.sources[id] as { data: { features: unknown[] } }).data.features ?? []).length;

  it("starts each at the lowest zoom of the layers that draw it, and only those", () => {
    const layers = style(0).layers as { source?: string; minzoom?: number }[];
    const late = lateSources(base);
    for (const s of late) {
      const drawing = layers.filter((l) => l.source === s.id);
      expect(drawing.length).toBeGreaterThan(0);
      expect(Math.min(...drawing.map((l) => l.minzoom ?? 0))).toBe(s.minzoom);
    }
    // Every other GeoJSON source with data has a layer from zoom 0.
    for (const [id, source] of Object.entries(style(0).sources)) {
      if (source.type !== "geojson" || late.some((s) => s.id === id) || featuresOf(style(0), id) === 0) continue;
      expect(Math.min(...layers.filter((l) => l.source === id).map((l) => l.minzoom ?? 0)), id).toBe(0);
    }
  });

  const opening: [number, string[]][] = [
    [1.8, []],
    [2, ["land50", "coast50", "borders50"]],
    [5.5, ["land50", "coast50", "borders50", "graticule5", "graticule1"]],
    [10, ["land50", "coast50", "borders50", "graticule5", "graticule1", "graticule025", "graticule005"]],
  ];
  it.each(opening)("opened at zoom %s, has data in %j of them", (zoom, filled) => {
    const s = style(zoom);
    for (const late of lateSources(base)) expect(featuresOf(s, late.id) > 0, late.id).toBe(filled.includes(late.id));
    for (const late of lateSources(base)) expect(dueAt(late, zoom), late.id).toBe(filled.includes(late.id));
  });
});
