// The base style: its sources and the layer stack, bottom to top, painted with the current palette.
import type { LayerSpecification, SkySpecification, SourceSpecification, StyleSpecification } from "maplibre-gl";
import { graticuleLevels, graticuleLines, parallelLines } from "./graticule";
import { palette } from "./palette";
import type { BaseData } from "./base_data";
import { dueAt, type LateSource } from "./late_sources";

export const styleName = "seawend-router earth look";
export const fontStack = ["Noto Sans Regular"];
export const coverZoom = 7;
export const fullFrom = 7.000001;

const empty = { type: "FeatureCollection", features: [] } as const;

export function sky(): SkySpecification {
  return {
    "sky-color": palette.space,
    "fog-color": palette.space,
    "horizon-color": palette.horizon,
    "sky-horizon-blend": 0.9,
    "horizon-fog-blend": 0.3,
    "fog-ground-blend": 0.6,
    "atmosphere-blend": ["interpolate", ["linear"], ["zoom"], 4, 0.6, 7, 0],
  };
}

const byZoom = (z0: number, v0: number, z1: number, v1: number): ["interpolate", ["linear"], ["zoom"], number, number, number, number] => [
  "interpolate",
  ["linear"],
  ["zoom"],
  z0,
  v0,
  z1,
  v1,
];

export const cityTiers = [
  { tier: 0, ranks: [0, 1], minzoom: 0 },
  { tier: 1, ranks: [2, 3], minzoom: 2.5 },
  { tier: 2, ranks: [4, 6], minzoom: 4 },
  { tier: 3, ranks: [7, 99], minzoom: 5.5 },
];

export const countryRanks = [
  { rank: 0, minzoom: 0, size: [10, 16] },
  { rank: 1, minzoom: 1.5, size: [9, 14] },
  { rank: 2, minzoom: 2.75, size: [9, 13] },
  { rank: 3, minzoom: 4, size: [9, 12] },
];

// The layer groups that the user switches.
export const layerGroups = {
  graticule: [...graticuleLevels.flatMap((l) => [l.layer, `${l.layer}-casing`]), "parallels-casing", "equator", "tropics"],
  cities: [...cityTiers.map((t) => `city-dots-${t.tier}`), ...cityTiers.map((t) => `city-labels-${t.tier}`)],
  countries: ["borders-110", "borders-50", "borders-10", ...countryRanks.map((r) => `country-labels-${r.rank}`)],
};
export type LayerGroup = keyof typeof layerGroups;

export interface StyleOptions {
  origin: string;
  projection: "globe" | "mercator";
  base: BaseData;
  archive: string | null; // the shown coast archive's pmtiles:// address
  visible: Record<LayerGroup, boolean>;
  zoom: number; // the opening zoom
}

// The land's edge lies under the coast line at every zoom, so the fill draws no antialiased outline
// of its own: a second pass over every ring in each frame, which software rendering pays in full.
const landPaint = () => ({ "fill-color": palette.land, "fill-antialias": false });

function landLayers(archive: boolean): LayerSpecification[] {
  const fill = (id: string, source: string, minzoom: number, maxzoom: number | undefined): LayerSpecification => ({
    id,
    type: "fill",
    source,
    minzoom,
    ...(maxzoom === undefined ? {} : { maxzoom }),
    paint: landPaint(),
  });
  const layers: LayerSpecification[] = [
    { id: "background", type: "background", paint: { "background-color": palette.sphere } },
    fill("land-110", "land110", 0, 3),
    fill("land-50", "land50", 3, archive ? coverZoom : undefined),
    fill("land-10", "land10", 5, archive ? coverZoom : undefined),
  ];
  if (archive) {
    layers.push({
      id: "land-full",
      type: "fill",
      source: "coast",
      "source-layer": "land",
      minzoom: fullFrom,
      paint: landPaint(),
    });
    layers.push({
      id: "land-cover",
      type: "fill",
      source: "coast",
      "source-layer": "land",
      minzoom: fullFrom,
      layout: { visibility: "none" },
      paint: { ...landPaint(), "fill-opacity": 0.999 },
    });
  }
  return layers;
}

function graticuleLayers(): LayerSpecification[] {
  const casing = (id: string, source: string, minzoom: number, opacity: number): LayerSpecification => ({
    id,
    type: "line",
    source,
    minzoom,
    paint: { "line-color": palette.halo, "line-width": byZoom(2, 2.6, 8, 3.4), "line-opacity": opacity, "line-blur": 1.2 },
  });
  const layers: LayerSpecification[] = graticuleLevels.map((l) => casing(`${l.layer}-casing`, l.id, l.minzoom, l.step === 10 ? 0.5 : 0.45));
  layers.push({
    id: "parallels-casing",
    type: "line",
    source: "parallels",
    paint: {
      "line-color": palette.halo,
      "line-width": ["case", ["==", ["get", "kind"], "equator"], 3.8, 3],
      "line-opacity": 0.5,
      "line-blur": 1.2,
    },
  });
  for (const l of graticuleLevels) {
    layers.push({
      id: l.layer,
      type: "line",
      source: l.id,
      minzoom: l.minzoom,
      paint: { "line-color": palette.graticule, "line-width": byZoom(2, 0.8, 8, 1.1), "line-opacity": l.step === 10 ? 0.85 : 0.8 },
    });
  }
  layers.push({
    id: "equator",
    type: "line",
    source: "parallels",
    filter: ["==", ["get", "kind"], "equator"],
    paint: { "line-color": palette.equator, "line-width": 1.5, "line-opacity": 0.9 },
  });
  layers.push({
    id: "tropics",
    type: "line",
    source: "parallels",
    filter: ["!=", ["get", "kind"], "equator"],
    paint: { "line-color": palette.tropics, "line-width": 1, "line-opacity": 0.85, "line-dasharray": [5, 4] },
  });
  return layers;
}

// A coast's joins up to a turn of 120 degrees are mitred rather than rounded: on a line 1.25 px
// wide the two differ by at most 0.6 px, and the rounded ones are half the coast's triangles.
const coastRoundLimit = 2;

function lineLayers(archive: boolean): LayerSpecification[] {
  const border = (id: string, source: string, width: number, minzoom: number, maxzoom?: number): LayerSpecification => ({
    id,
    type: "line",
    source,
    minzoom,
    ...(maxzoom === undefined ? {} : { maxzoom }),
    paint: { "line-color": palette.border, "line-width": width, "line-opacity": 0.8 },
  });
  const coast = (id: string, source: string, minzoom: number, maxzoom?: number, sourceLayer?: string): LayerSpecification => ({
    id,
    type: "line",
    source,
    ...(sourceLayer ? { "source-layer": sourceLayer } : {}),
    minzoom,
    ...(maxzoom === undefined ? {} : { maxzoom }),
    layout: { "line-cap": "round", "line-join": "round", "line-round-limit": coastRoundLimit },
    paint: { "line-color": palette.coast, "line-width": 1.25 },
  });
  const layers: LayerSpecification[] = [
    border("borders-110", "borders110", 0.7, 0, 3),
    border("borders-50", "borders50", 0.8, 3),
    border("borders-10", "borders10", 0.9, 5),
    coast("coast-110", "coast110", 0, 3),
    coast("coast-50", "coast50", 3, archive ? coverZoom : undefined),
    coast("coast-10", "coast10", 5, archive ? coverZoom : undefined),
  ];
  if (archive) layers.push(coast("coast-full", "coast", fullFrom, undefined, "coast"));
  return layers;
}

function labelLayers(): LayerSpecification[] {
  const layers: LayerSpecification[] = countryRanks.map((r) => ({
    id: `country-labels-${r.rank}`,
    type: "symbol",
    source: "countries",
    minzoom: r.minzoom,
    filter: ["==", ["get", "rank"], r.rank],
    layout: {
      "text-field": ["get", "name"],
      "text-font": fontStack,
      "text-size": byZoom(1, r.size[0], 6, r.size[1]),
      "text-transform": "uppercase",
      "text-letter-spacing": 0.15,
      "text-max-width": 6,
      "text-padding": 6,
      "symbol-sort-key": ["-", ["get", "km2"]],
    },
    paint: { "text-color": palette.country, "text-halo-color": palette.halo, "text-halo-width": 1.2, "text-opacity": 0.85 },
  }));
  const tierFilter = (t: (typeof cityTiers)[number]): ["all", [">=", ["get", "rank"], number], ["<=", ["get", "rank"], number]] => [
    "all",
    [">=", ["get", "rank"], t.ranks[0]],
    ["<=", ["get", "rank"], t.ranks[1]],
  ];
  for (const t of cityTiers) {
    layers.push({
      id: `city-dots-${t.tier}`,
      type: "circle",
      source: "cities",
      minzoom: t.minzoom,
      filter: tierFilter(t),
      paint: { "circle-radius": byZoom(1, 1.6, 6, 3), "circle-color": palette.city, "circle-opacity": 0.9 },
    });
  }
  for (const t of cityTiers) {
    layers.push({
      id: `city-labels-${t.tier}`,
      type: "symbol",
      source: "cities",
      minzoom: t.minzoom,
      filter: tierFilter(t),
      layout: {
        "text-field": ["get", "name"],
        "text-font": fontStack,
        "text-size": byZoom(1, 10, 6, 13),
        "text-anchor": "left",
        "text-offset": [0.5, 0],
        "text-max-width": 8,
        "text-padding": 4,
        "symbol-sort-key": ["get", "rank"],
      },
      paint: { "text-color": palette.label, "text-halo-color": palette.halo, "text-halo-width": 1.2, "text-opacity": 0.9 },
    });
  }
  return layers;
}

// The sources whose layers all start above zoom 0, with the lowest of their minimum zooms.
export function lateSources(base: BaseData): LateSource[] {
  return [
    { id: "land50", minzoom: 3, data: () => base.s50().land },
    { id: "coast50", minzoom: 3, data: () => base.s50().coast },
    { id: "borders50", minzoom: 3, data: () => base.s50().borders },
    ...graticuleLevels.filter((l) => l.minzoom > 0).map((l) => ({ id: l.id, minzoom: l.minzoom, data: () => graticuleLines(l) })),
  ];
}

// The style at the opening zoom: a late source not yet due there starts empty.
export function baseStyle(o: StyleOptions): StyleSpecification {
  const geojson = (data: unknown): SourceSpecification => ({ type: "geojson", data: data as never });
  const sources: Record<string, SourceSpecification> = {
    land110: geojson(o.base.s110.land),
    coast110: geojson(o.base.s110.coast),
    borders110: geojson(o.base.s110.borders),
    land10: geojson(empty),
    coast10: geojson(empty),
    borders10: geojson(empty),
    parallels: geojson(parallelLines()),
    cities: geojson(o.base.cities),
    countries: geojson(o.base.countries),
  };
  for (const l of graticuleLevels) if (l.minzoom === 0) sources[l.id] = geojson(graticuleLines(l));
  for (const s of lateSources(o.base)) sources[s.id] = geojson(dueAt(s, o.zoom) ? s.data() : empty);
  if (o.archive) sources.coast = { type: "vector", url: o.archive };
  const layers = [...landLayers(o.archive !== null), ...graticuleLayers(), ...lineLayers(o.archive !== null), ...labelLayers()];
  const groupOf = new Map<string, LayerGroup>();
  for (const [group, ids] of Object.entries(layerGroups) as [LayerGroup, string[]][]) for (const id of ids) groupOf.set(id, group);
  for (const layer of layers) {
    const group = groupOf.get(layer.id);
    if (group && !o.visible[group]) layer.layout = { ...(layer.layout ?? {}), visibility: "none" } as never;
  }
  return {
    version: 8,
    name: styleName,
    glyphs: `${o.origin}/fonts/{fontstack}/{range}.pbf`,
    projection: { type: o.projection },
    sky: sky(),
    sources,
    layers,
  };
}
