// The projection lines on the map: each a line over a darker halo, and its hourly capsules.
import type { GeoJSONSource, Map as MapLibreMap } from "maplibre-gl";
import { projectionColours } from "./projections";

const empty: GeoJSON.FeatureCollection = { type: "FeatureCollection", features: [] };
const source = "projections";
const ratio = 2;

// A capsule w × h px in a colour, drawn at twice its size for sharp edges, ringed dark.
function capsule(w: number, h: number, fill: string): ImageData {
  const canvas = document.createElement("canvas");
  canvas.width = Math.ceil((w + 2) * ratio);
  canvas.height = Math.ceil((h + 2) * ratio);
  const c = canvas.getContext("2d") as CanvasRenderingContext2D;
  c.scale(ratio, ratio);
  c.beginPath();
  c.roundRect(1, 1, w, h, w / 2);
  c.fillStyle = fill;
  c.fill();
  c.lineWidth = 0.8;
  c.strokeStyle = "rgba(0, 0, 0, 0.75)";
  c.stroke();
  return c.getImageData(0, 0, canvas.width, canvas.height);
}

export class ProjectionsLayer {
  private map: MapLibreMap | null = null;

  addTo(map: MapLibreMap): void {
    this.map = map;
    if (map.getSource(source)) return;
    for (const [kind, colour] of Object.entries(projectionColours)) {
      if (!map.hasImage(`proj-${kind}`)) map.addImage(`proj-${kind}`, capsule(3.4, 7, colour), { pixelRatio: ratio });
      if (!map.hasImage(`proj-${kind}-big`)) map.addImage(`proj-${kind}-big`, capsule(4.4, 13, colour), { pixelRatio: ratio });
    }
    map.addSource(source, { type: "geojson", data: empty });
    const lines = ["==", ["geometry-type"], "LineString"] as ["==", ["geometry-type"], string];
    map.addLayer({
      id: "projections-halo",
      type: "line",
      source,
      filter: lines,
      layout: { "line-cap": "round", "line-join": "round" },
      paint: { "line-color": "#000000", "line-width": 3, "line-opacity": 0.75 },
    });
    map.addLayer({
      id: "projections",
      type: "line",
      source,
      filter: lines,
      layout: { "line-cap": "round", "line-join": "round" },
      paint: { "line-color": ["get", "colour"], "line-width": 1.25 },
    });
    map.addLayer({
      id: "projections-marks",
      type: "symbol",
      source,
      filter: ["==", ["geometry-type"], "Point"],
      layout: {
        "icon-image": ["case", ["get", "big"], ["concat", "proj-", ["get", "kind"], "-big"], ["concat", "proj-", ["get", "kind"]]],
        "icon-rotate": ["get", "rotate"],
        "icon-rotation-alignment": "map",
        "icon-allow-overlap": true,
        "icon-ignore-placement": true,
      },
    });
  }

  set(data: GeoJSON.FeatureCollection | null): void {
    (this.map?.getSource(source) as GeoJSONSource | undefined)?.setData(data ?? empty);
  }
}
