// The base data, loaded at start in parallel: the world at 1:110m and 1:50m from two page modules,
// the cities and the country label points from data/.
import { feature, mesh } from "topojson-client";
import type { GeometryCollection, Topology } from "topojson-specification";
import { getJson } from "../api/http";
import { polygonFeatures, type PolygonFeature, type Ring } from "./antimeridian";
import { drawableLines, type Lines } from "./lines";
export interface Scale {
  land: { type: "FeatureCollection"; features: PolygonFeature[] };
  coast: Lines;
  borders: Lines;
}
export type Points = {
  type: "FeatureCollection";
  features: { type: "Feature"; geometry: { type: "Point"; coordinates: [number, number] }; properties: Record<string, unknown> }[];
};

export interface BaseData {
  s110: Scale;
  // Made on first use: nothing at the opening zoom draws it, and making it held the map's creation
  // back by a few hundred milliseconds of the main thread.
  s50: () => Scale;
  cities: Points;
  countries: Points;
}

export type WorldTopology = Topology<{ countries: GeometryCollection; land: GeometryCollection }>;

export function landPolygons(topology: Topology, object: GeometryCollection): Scale["land"] {
  const land = feature(topology, object) as { features: { geometry: { type: string; coordinates: unknown } | null }[] };
  const geometries = land.features.map((f) => f.geometry);
  return {
    type: "FeatureCollection",
    features: polygonFeatures(geometries.filter((g) => g !== null) as { type: string; coordinates: unknown }[]),
  };
}

export function scaleOf(topology: WorldTopology): Scale {
  return {
    land: landPolygons(topology, topology.objects.land),
    coast: drawableLines(mesh(topology, topology.objects.land).coordinates as Ring[]),
    borders: drawableLines(mesh(topology, topology.objects.countries, (a, b) => a !== b).coordinates as Ring[]),
  };
}

export async function loadBaseData(): Promise<BaseData> {
  const [t110, t50, cities, countries] = await Promise.all([
    import("world-atlas/countries-110m.json").then((m) => m.default as unknown as WorldTopology),
    import("world-atlas/countries-50m.json").then((m) => m.default as unknown as WorldTopology),
    getJson<Points>("/data/cities.json"),
    getJson<Points>("/data/countries.json"),
  ]);
  let s50: Scale | null = null;
  return { s110: scaleOf(t110), s50: () => (s50 ??= scaleOf(t50)), cities, countries };
}
