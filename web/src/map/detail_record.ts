// The 1:10m detail record, made from data/land-10m.json: the land as polygons within -180..180, the
// coast (every arc of the land) and the borders as lines without the world's frame edges.
import { feature, mesh } from "topojson-client";
import type { GeometryCollection, MultiLineString as TopoLines, Topology } from "topojson-specification";
import { polygonFeatures, type PolygonFeature, type Ring } from "./antimeridian";
import { drawableLines, type Lines } from "./lines";

export type DetailTopology = Topology<{ land: GeometryCollection; borders: TopoLines }>;

export interface DetailRecord {
  land: { type: "FeatureCollection"; features: PolygonFeature[] };
  coast: Lines;
  borders: Lines;
}

export const detailNames = ["land", "coast", "borders"] as const;
export type DetailName = (typeof detailNames)[number];

export function detailLand(topology: DetailTopology): DetailRecord["land"] {
  const land = feature(topology, topology.objects.land);
  return { type: "FeatureCollection", features: polygonFeatures(land.features.map((f) => f.geometry).filter((g) => g !== null) as never) };
}

export function detailRecord(topology: DetailTopology): DetailRecord {
  return {
    land: detailLand(topology),
    coast: drawableLines(mesh(topology, topology.objects.land).coordinates as Ring[]),
    borders: drawableLines(mesh(topology, topology.objects.borders).coordinates as Ring[]),
  };
}

// Fetches the detail's topology; a status other than 2xx fails with the address and the status.
export async function fetchDetailTopology(url: string, signal?: AbortSignal): Promise<DetailTopology> {
  const response = await fetch(url, { signal });
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return (await response.json()) as DetailTopology;
}

// The answer to an mrv://detail/{name} address, from a record made once (a failure is not kept).
export function detailHandler(origin: string): (address: string) => Promise<unknown> {
  let record: Promise<DetailRecord> | null = null;
  return async (address) => {
    const name =
      address
        .replace(/[?#].*$/, "")
        .split("/")
        .pop() ?? "";
    if (!address.startsWith("mrv://detail/") || !(detailNames as readonly string[]).includes(name))
      throw new Error(`unknown detail ${address}`);
    record ??= fetchDetailTopology(`${origin}/data/land-10m.json`).then(detailRecord);
    try {
      return (await record)[name as DetailName];
    } catch (e) {
      record = null;
      throw e;
    }
  };
}
