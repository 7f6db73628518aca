// The race's layers on the map (source "race"), beneath the routes.
import type { ExpressionSpecification, FilterSpecification, GeoJSONSource, Map as MapLibreMap } from "maplibre-gl";
import { fontStack } from "../map/style";

export const raceSource = "race";
const amber = "#fab219";
const green = "#3aff3a";
const empty: GeoJSON.FeatureCollection = { type: "FeatureCollection", features: [] };
const kind = (k: string | string[]): FilterSpecification =>
  typeof k === "string" ? ["==", ["get", "kind"], k] : ["in", ["get", "kind"], ["literal", k]];
const passedColour: ExpressionSpecification = ["case", ["get", "passed"], green, amber];

export function addRaceLayers(map: MapLibreMap): void {
  if (map.getSource(raceSource)) return;
  map.addSource(raceSource, { type: "geojson", data: empty });
  const layers: Parameters<MapLibreMap["addLayer"]>[0][] = [
    { id: "race-zones", type: "fill", source: raceSource, filter: kind("zone"), paint: { "fill-color": "#ff4136", "fill-opacity": 0.18 } },
    {
      id: "race-zones-line",
      type: "line",
      source: raceSource,
      filter: kind("zone"),
      paint: { "line-color": "#ff4136", "line-width": 1.2, "line-opacity": 0.8 },
    },
    {
      id: "race-course",
      type: "line",
      source: raceSource,
      filter: kind("course"),
      paint: { "line-color": amber, "line-width": 1.8, "line-dasharray": [2, 2.5], "line-opacity": 0.85 },
    },
    {
      id: "race-course-arrows",
      type: "symbol",
      source: raceSource,
      filter: kind("course"),
      layout: {
        "symbol-placement": "line",
        "symbol-spacing": 140,
        "text-field": "›",
        "text-font": fontStack,
        "text-size": 16,
        "text-keep-upright": false,
        "text-allow-overlap": true,
      },
      paint: { "text-color": amber, "text-opacity": 0.85 },
    },
    {
      id: "race-circle",
      type: "line",
      source: raceSource,
      filter: kind("circle"),
      paint: { "line-color": amber, "line-width": 1.3, "line-dasharray": [2, 2.5], "line-opacity": 0.85 },
    },
    {
      id: "race-gate",
      type: "line",
      source: raceSource,
      filter: kind("gate"),
      layout: { "line-cap": "round" },
      paint: { "line-color": passedColour, "line-width": 1.6, "line-dasharray": [0.1, 1.8] },
    },
    {
      id: "race-gate-hidden",
      type: "line",
      source: raceSource,
      filter: kind("gate-hidden"),
      layout: { "line-cap": "round" },
      paint: { "line-color": passedColour, "line-width": 1.1, "line-dasharray": [0.1, 3], "line-opacity": 0.9 },
    },
    {
      id: "race-gate-off",
      type: "line",
      source: raceSource,
      filter: kind("gate-off"),
      paint: { "line-color": "#8e8e9a", "line-width": 1, "line-dasharray": [3, 3], "line-opacity": 0.8 },
    },
    {
      id: "race-points",
      type: "circle",
      source: raceSource,
      filter: kind(["start", "finish", "mark", "gate-mark", "mark-off"]),
      paint: {
        "circle-radius": ["case", ["in", ["get", "kind"], ["literal", ["start", "finish"]]], 5.5, 4.2],
        "circle-color": [
          "match",
          ["get", "kind"],
          "start",
          green,
          "finish",
          "#ffffff",
          "mark-off",
          "#8e8e9a",
          "gate-mark",
          passedColour,
          amber,
        ],
        "circle-stroke-width": 1.5,
        "circle-stroke-color": "#101014",
      },
    },
    {
      id: "race-labels",
      type: "symbol",
      source: raceSource,
      filter: ["has", "label"],
      layout: {
        "text-field": ["get", "label"],
        "text-font": fontStack,
        "text-size": 11,
        "text-anchor": "top",
        "text-offset": [0, 0.8],
        "text-max-width": 20,
        "symbol-sort-key": ["get", "rank"],
      },
      paint: { "text-color": "#ffffff", "text-halo-color": "#101014", "text-halo-width": 1.2 },
    },
  ];
  for (const l of layers) map.addLayer(l);
}

// The maps whose race has gate marks: a pointer move over any other asks the map nothing (a
// rendered-features query costs a good share of a move).
const withGates = new WeakSet<MapLibreMap>();

export function setRaceData(map: MapLibreMap, data: GeoJSON.FeatureCollection): void {
  const source = map.getSource(raceSource) as GeoJSONSource | undefined;
  if (!source) return;
  source.setData(data);
  if (data.features.some((f) => f.properties?.kind === "gate-mark")) withGates.add(map);
  else withGates.delete(map);
}

// The gate group of the gate mark under the pointer (4 px, 10 px on a coarse pointer), or null.
export function gateAt(map: MapLibreMap, x: number, y: number): number | null {
  if (!withGates.has(map) || !map.getLayer("race-points")) return null;
  const r = window.matchMedia?.("(pointer: coarse)").matches ? 10 : 4;
  const hit = map.queryRenderedFeatures(
    [
      [x - r, y - r],
      [x + r, y + r],
    ],
    { layers: ["race-points"] },
  );
  const gate = hit.find((f) => f.properties?.kind === "gate-mark");
  return gate ? Number(gate.properties?.group) : null;
}
