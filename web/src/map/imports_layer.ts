// The drawn imports on the map: a halo under a line in the import's colour, dashed long for a
// route and short for a trace.
import type { GeoJSONSource, Map as MapLibreMap } from "maplibre-gl";
import type { ImportRecord } from "../files/imports_store";
import { palette } from "./palette";

export const importsSource = "imports";

export function importFeatures(imports: ImportRecord[]): GeoJSON.FeatureCollection {
  return {
    type: "FeatureCollection",
    features: imports
      .filter((i) => i.drawn)
      .map((i) => ({
        type: "Feature",
        properties: { id: i.id, color: i.color, kind: i.kind },
        geometry: { type: "MultiLineString", coordinates: i.lines },
      })),
  };
}

export class ImportsLayer {
  private map: MapLibreMap | null = null;

  addTo(map: MapLibreMap, imports: ImportRecord[]): void {
    this.map = map;
    if (map.getSource(importsSource)) return;
    map.addSource(importsSource, { type: "geojson", data: importFeatures(imports) });
    // Imported routes go under the page's own routes where those are on the map already; traces,
    // like the game's track, stay on top.
    const under = ["routes-other-casing", "route-live-iso"].find((id) => map.getLayer(id));
    for (const [kind, dash] of [
      ["route", [4, 2]],
      ["track", [2, 1]],
    ] as const) {
      const before = kind === "route" ? under : undefined;
      const filter: ["==", ["get", string], string] = ["==", ["get", "kind"], kind];
      map.addLayer(
        {
          id: `imports-${kind}-casing`,
          type: "line",
          source: importsSource,
          filter,
          layout: { "line-join": "round" },
          paint: { "line-color": palette.halo, "line-width": 4, "line-opacity": 0.6 },
        },
        before,
      );
      map.addLayer(
        {
          id: `imports-${kind}`,
          type: "line",
          source: importsSource,
          filter,
          paint: { "line-color": ["get", "color"], "line-width": 2, "line-dasharray": [...dash] },
        },
        before,
      );
    }
  }

  set(imports: ImportRecord[]): void {
    (this.map?.getSource(importsSource) as GeoJSONSource | undefined)?.setData(importFeatures(imports));
  }
}
