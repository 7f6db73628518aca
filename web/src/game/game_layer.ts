// The game's boat on the map (a green hull along its heading) and, on request, its track as the
// game keeps it, with the game's orders marked.
import type { FilterSpecification, GeoJSONSource, Map as MapLibreMap, Marker } from "maplibre-gl";
import type { GameBoat } from "./link";
import type { TrackPoint } from "./use_game";

export const gameGreen = "#3aff3a";
export const trackSource = "game-track";
const orderTags = ["twa", "hdg", "twa-prg", "hdg-prg", "wp"];
const empty = { type: "FeatureCollection" as const, features: [] };

// One line through the points in order, longitudes unwrapped, with the boat appended when its
// calculation is later than the last point; the game's orders as points.
export function trackFeatures(points: TrackPoint[] | null, boat: GameBoat | null): GeoJSON.FeatureCollection {
  if (!points || points.length === 0) return empty;
  const line: [number, number][] = [];
  const features: GeoJSON.Feature[] = [];
  let previous: number | null = null;
  const put = (lon: number, lat: number): [number, number] => {
    let x = lon;
    if (previous !== null) x += Math.round((previous - x) / 360) * 360;
    previous = x;
    line.push([x, lat]);
    return [x, lat];
  };
  for (const p of points) {
    const at = put(p.lon, p.lat);
    if (p.tag && orderTags.includes(p.tag))
      features.push({ type: "Feature", properties: { kind: "order" }, geometry: { type: "Point", coordinates: at } });
  }
  const last = points[points.length - 1];
  if (boat && Date.parse(boat.calcTime) > last.ts) put(boat.lon, boat.lat);
  if (line.length > 1)
    features.unshift({ type: "Feature", properties: { kind: "line" }, geometry: { type: "LineString", coordinates: line } });
  return { type: "FeatureCollection", features };
}

const hull =
  '<svg viewBox="-10 -14 20 28" width="20" height="28" aria-hidden="true"><path d="M0,-13 C6,-5 6,6 4,12 L-4,12 C-6,6 -6,-5 0,-13 Z" fill="#3aff3a" stroke="#0b2a0b" stroke-width="1.4"/></svg>';

export class GameLayer {
  private map: MapLibreMap | null = null;
  private marker: Marker | null = null;
  readonly element: HTMLButtonElement;

  constructor(
    onClick: () => void,
    private readonly MarkerClass: typeof Marker,
  ) {
    this.element = document.createElement("button");
    this.element.type = "button";
    this.element.className = "game-boat";
    this.element.innerHTML = hull;
    this.element.addEventListener("click", (e) => {
      e.stopPropagation();
      onClick();
    });
  }

  addTo(map: MapLibreMap): void {
    this.map = map;
    if (map.getSource(trackSource)) return;
    map.addSource(trackSource, { type: "geojson", data: empty });
    const line = ["==", ["get", "kind"], "line"] as FilterSpecification;
    map.addLayer({
      id: "game-track-halo",
      type: "line",
      source: trackSource,
      filter: line,
      paint: { "line-color": gameGreen, "line-width": 3.2, "line-opacity": 0.7 },
    });
    map.addLayer({
      id: "game-track-line",
      type: "line",
      source: trackSource,
      filter: line,
      paint: { "line-color": gameGreen, "line-width": 1.4, "line-opacity": 0.9 },
    });
    map.addLayer({
      id: "game-track-orders",
      type: "circle",
      source: trackSource,
      filter: ["==", ["get", "kind"], "order"],
      paint: { "circle-radius": 2.6, "circle-color": gameGreen },
    });
  }

  setBoat(boat: GameBoat | null, title: string): void {
    if (!this.map) return;
    if (!boat) {
      this.marker?.remove();
      this.marker = null;
      return;
    }
    if (!this.marker) this.marker = new this.MarkerClass({ element: this.element, rotationAlignment: "map" });
    this.marker
      .setLngLat([boat.lon, boat.lat])
      .setRotation(boat.heading ?? 0)
      .addTo(this.map);
    this.element.title = title;
    this.element.setAttribute("aria-label", title);
  }

  setTrack(points: TrackPoint[] | null, boat: GameBoat | null): void {
    (this.map?.getSource(trackSource) as GeoJSONSource | undefined)?.setData(trackFeatures(points, boat));
  }
}
