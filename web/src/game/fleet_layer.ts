// The fleet on the map: hulls in their class colour along their heading (drawn in the fleet's order
// by layer), the found boat larger with a white halo, and the tracks asked for.
import type { GeoJSONSource, Map as MapLibreMap } from "maplibre-gl";
import { fleetTrackFeatures } from "./fleet";
import { FleetHulls } from "./fleet_hulls";
import { packMarks, unpackBoat, type FleetPack } from "./fleet_pack";

export const fleetLayer = "game-fleet-boats";
const tracksSource = "game-fleet-tracks";
const empty = { type: "FeatureCollection" as const, features: [] };

export function addFleetLayers(map: MapLibreMap): void {
  if (map.getSource(tracksSource)) return;
  // Under the followed boat's track, which may have joined the map in the same turn.
  const under = map.getLayer("game-track-halo") ? "game-track-halo" : undefined;
  map.addSource(tracksSource, { type: "geojson", data: empty });
  map.addLayer(
    {
      id: "game-fleet-tracks",
      type: "line",
      source: tracksSource,
      paint: { "line-color": ["get", "colour"], "line-width": 1.4, "line-opacity": 0.85 },
    },
    under,
  );
  map.addLayer(new FleetHulls(fleetLayer), under);
}

// The hulls' layer of the map's style, when it has one.
export function fleetHulls(map: MapLibreMap): FleetHulls | null {
  const layer = map.getLayer(fleetLayer) as { implementation?: unknown } | undefined;
  return layer?.implementation instanceof FleetHulls ? layer.implementation : null;
}

// What the layers were given, so that a draw for the tracks alone leaves the hulls as they are.
export class FleetDrawing {
  private hulls: FleetHulls | null = null;
  private boats: FleetPack | null = null;
  private found: string | null = null;
  private tracks = "";

  draw(map: MapLibreMap, boats: FleetPack, found: string | null, tracks: ReadonlySet<string>): void {
    const hulls = fleetHulls(map);
    // A layer made again (a new style) starts empty.
    if (hulls !== this.hulls) {
      this.hulls = hulls;
      this.boats = null;
      this.tracks = "";
    }
    if (!hulls) return;
    if (boats !== this.boats || found !== this.found) {
      this.boats = boats;
      this.found = found;
      hulls.setMarks(packMarks(boats, found));
    }
    // Only the boats whose tracks are shown are made again, in the fleet's order.
    const withTracks = [];
    if (tracks.size > 0) for (let i = 0; i < boats.ids.length; i++) if (tracks.has(boats.ids[i])) withTracks.push(unpackBoat(boats, i));
    const lines = fleetTrackFeatures(withTracks, tracks);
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
  return fleetHulls(map)?.markAt(x, y)?.id ?? null;
}
