// The fleet on the map: hulls in their class colour along their heading (one symbol layer, drawn
// in the fleet's order), the found boat larger with a white halo, and the tracks asked for.
import type { GeoJSONSource, Map as MapLibreMap } from "maplibre-gl";
import { fleetTrackFeatures, type FleetBoat } from "./fleet";
import { FleetMarks } from "./fleet_marks";

export const fleetSource = "game-fleet";
export const fleetLayer = "game-fleet-boats";
const tracksSource = "game-fleet-tracks";
const hullImage = "fleet-hull";
const empty = { type: "FeatureCollection" as const, features: [] };

// The hull as a signed-distance image, so that one image takes every class colour and a halo.
function hull(): ImageData | null {
  const w = 24;
  const h = 32;
  const canvas = document.createElement("canvas");
  canvas.width = w;
  canvas.height = h;
  const g = canvas.getContext("2d");
  if (!g) return null;
  g.translate(w / 2, h / 2);
  g.fillStyle = "#fff";
  g.fill(new Path2D("M0,-12 C5,-4 5,5 3.5,11 L-3.5,11 C-5,5 -5,-4 0,-12 Z"));
  return g.getImageData(0, 0, w, h);
}

export function addFleetLayers(map: MapLibreMap): void {
  if (map.getSource(fleetSource)) return;
  const image = hull();
  if (image && !map.hasImage(hullImage)) map.addImage(hullImage, image, { sdf: true, pixelRatio: 1.6 });
  map.addSource(tracksSource, { type: "geojson", data: empty });
  map.addLayer({
    id: "game-fleet-tracks",
    type: "line",
    source: tracksSource,
    paint: { "line-color": ["get", "colour"], "line-width": 1.4, "line-opacity": 0.85 },
  });
  map.addSource(fleetSource, { type: "geojson", data: empty });
  map.addLayer({
    id: fleetLayer,
    type: "symbol",
    source: fleetSource,
    layout: {
      "icon-image": hullImage,
      "icon-rotate": ["get", "heading"],
      "icon-rotation-alignment": "map",
      "icon-allow-overlap": true,
      "icon-ignore-placement": true,
      "icon-size": ["case", ["get", "found"], 1.7, 1],
      "symbol-sort-key": ["get", "layer"],
    },
    paint: {
      "icon-color": ["get", "colour"],
      "icon-opacity": ["case", ["get", "arrived"], 0.35, 1],
      "icon-halo-color": ["case", ["get", "found"], "#ffffff", "rgba(0,0,0,0.75)"],
      "icon-halo-width": ["case", ["get", "found"], 2.5, 1],
    },
  });
}

// What the fleet's sources hold, so that each draw sends only what changed.
export class FleetDrawing {
  private marks = new FleetMarks();
  private source: GeoJSONSource | undefined;
  private tracks = "";

  draw(map: MapLibreMap, boats: readonly FleetBoat[], found: string | null, tracks: ReadonlySet<string>): void {
    const source = map.getSource(fleetSource) as GeoJSONSource | undefined;
    // A source made again (a new style) starts empty.
    if (source !== this.source) {
      this.source = source;
      this.marks.reset();
      this.tracks = "";
    }
    if (!source) return;
    const changes = this.marks.changes(boats, found);
    if (changes.kind === "all") void source.setData(changes.data);
    else if (changes.kind === "diff") void source.updateData(changes.diff);
    const lines = fleetTrackFeatures(boats, tracks);
    // Few lines at most: their text tells whether the source has them already.
    const text = JSON.stringify(lines.features);
    if (text !== this.tracks) {
      this.tracks = text;
      (map.getSource(tracksSource) as GeoJSONSource | undefined)?.setData(lines);
    }
  }
}

// The fleet boat under a point of the map, by its id.
export function fleetBoatAt(map: MapLibreMap, x: number, y: number): string | null {
  if (!map.getLayer(fleetLayer)) return null;
  const hit = map.queryRenderedFeatures(
    [
      [x - 6, y - 6],
      [x + 6, y + 6],
    ],
    { layers: [fleetLayer] },
  );
  const top = hit.sort((a, b) => (b.properties?.layer ?? 0) - (a.properties?.layer ?? 0))[0];
  return (top?.properties?.id as string | undefined) ?? null;
}
