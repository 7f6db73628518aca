// The route under way on the map: its isochrones (thicker and stronger every 6 h) and the dashed
// way to the front's point nearest the next mark, in the route's colour.
import type { GeoJSONSource, Map as MapLibreMap } from "maplibre-gl";
import type { LiveRoute } from "./live";

export const liveSource = "route-live";
const empty = { type: "FeatureCollection" as const, features: [] };

export function liveFeatures(live: LiveRoute | null): GeoJSON.FeatureCollection {
  if (!live) return empty;
  const features: GeoJSON.Feature[] = live.isochrones.map((iso) => ({
    type: "Feature",
    properties: { kind: "iso", six: Math.round(iso.hours) % 6 === 0 },
    geometry: { type: "MultiLineString", coordinates: iso.lines },
  }));
  if (live.path.length > 1) {
    features.push({ type: "Feature", properties: { kind: "path" }, geometry: { type: "LineString", coordinates: live.path } });
  }
  return { type: "FeatureCollection", features };
}

export class RouteLiveLayer {
  private map: MapLibreMap | null = null;

  addTo(map: MapLibreMap): void {
    this.map = map;
    if (map.getSource(liveSource)) return;
    map.addSource(liveSource, { type: "geojson", data: empty });
    map.addLayer({
      id: "route-live-iso",
      type: "line",
      source: liveSource,
      filter: ["==", ["get", "kind"], "iso"],
      paint: {
        "line-color": ["case", ["get", "six"], "#9ad0ff", "#6a8fb0"],
        "line-width": ["case", ["get", "six"], 1.6, 0.8],
        "line-opacity": ["case", ["get", "six"], 0.9, 0.5],
      },
    });
    map.addLayer({
      id: "route-live-path",
      type: "line",
      source: liveSource,
      filter: ["==", ["get", "kind"], "path"],
      layout: { "line-cap": "butt" },
      paint: { "line-color": "#4cc9f0", "line-width": 2, "line-dasharray": [3, 2] },
    });
  }

  set(live: LiveRoute | null): void {
    const map = this.map;
    if (!map) return;
    (map.getSource(liveSource) as GeoJSONSource | undefined)?.setData(liveFeatures(live));
    if (live && map.getLayer("route-live-path")) map.setPaintProperty("route-live-path", "line-color", live.color);
  }
}
