// The open route on the map: its sources and layers, stacked with the route under way's, the pin
// icons drawn once on a canvas, and the boat at the displayed time.
import type { ExpressionSpecification, GeoJSONSource, Map as MapLibreMap } from "maplibre-gl";
import { fontStack } from "../map/style";
import { palette } from "../map/palette";

const empty: GeoJSON.FeatureCollection = { type: "FeatureCollection", features: [] };
export const heldSources = [
  "isochrones",
  "iso-path",
  "best-ways",
  "route-night",
  "route",
  "route-weather",
  "route-marks",
  "route-pins",
  "route-boat",
] as const;
export type HeldSource = (typeof heldSources)[number];
// The other drawn routes: kept apart, as they stay when the open route closes.
export const othersSource = "routes-other";

// Icons at twice their size on screen, for sharp edges.
const ratio = 2;

function icon(w: number, h: number, draw: (c: CanvasRenderingContext2D) => void): ImageData {
  const canvas = document.createElement("canvas");
  canvas.width = w * ratio;
  canvas.height = h * ratio;
  const c = canvas.getContext("2d") as CanvasRenderingContext2D;
  c.scale(ratio, ratio);
  draw(c);
  return c.getImageData(0, 0, w * ratio, h * ratio);
}

// A map pin (its tip at the bottom) around a small picture.
function pin(fill: string, inner: (c: CanvasRenderingContext2D) => void): ImageData {
  return icon(22, 30, (c) => {
    c.beginPath();
    c.moveTo(11, 29);
    c.bezierCurveTo(6, 21, 1.5, 16, 1.5, 10.5);
    c.arc(11, 10.5, 9.5, Math.PI, 0);
    c.bezierCurveTo(20.5, 16, 16, 21, 11, 29);
    c.closePath();
    c.fillStyle = fill;
    c.fill();
    c.lineWidth = 1.2;
    c.strokeStyle = "#1b1b1f";
    c.stroke();
    inner(c);
  });
}

const images: Record<string, () => ImageData> = {
  "pin-start": () =>
    pin("#ffffff", (c) => {
      c.beginPath();
      c.moveTo(11, 3.5);
      c.quadraticCurveTo(16, 10, 14, 17);
      c.lineTo(8, 17);
      c.quadraticCurveTo(6, 10, 11, 3.5);
      c.fillStyle = "#1b1b1f";
      c.fill();
    }),
  "pin-dest": () =>
    icon(22, 30, (c) => {
      c.fillStyle = "#1b1b1f";
      c.fillRect(4, 2, 2, 28);
      const cell = 3.5;
      for (let row = 0; row < 3; row++) {
        for (let col = 0; col < 4; col++) {
          c.fillStyle = (row + col) % 2 ? "#1b1b1f" : "#ffffff";
          c.fillRect(6 + col * cell, 2 + row * cell, cell, cell);
        }
      }
      c.strokeStyle = "#1b1b1f";
      c.lineWidth = 0.8;
      c.strokeRect(6, 2, 4 * cell, 3 * cell);
    }),
  // The player's own destination inside a race: the route stops there, short of the finish.
  "pin-stop": () =>
    pin("#d83a34", (c) => {
      c.fillStyle = "#ffffff";
      c.fillRect(6, 9, 10, 3);
    }),
  "pin-via": () =>
    icon(20, 20, (c) => {
      c.beginPath();
      c.arc(10, 10, 8.5, 0, 2 * Math.PI);
      c.fillStyle = "#ffffff";
      c.fill();
      c.lineWidth = 1.2;
      c.strokeStyle = "#1b1b1f";
      c.stroke();
    }),
  // A short upright bar, turned across the route; a dark edge makes it stand on any sail's colour.
  "route-tick": () =>
    icon(6, 16, (c) => {
      c.fillStyle = "#1b1b1f";
      c.fillRect(0, 0, 6, 16);
      c.fillStyle = "#ffffff";
      c.fillRect(1.5, 1, 3, 14);
    }),
  "route-boat": () =>
    icon(18, 30, (c) => {
      c.beginPath();
      c.moveTo(9, 1);
      c.quadraticCurveTo(17, 12, 15, 29);
      c.lineTo(3, 29);
      c.quadraticCurveTo(1, 12, 9, 1);
      c.closePath();
      c.fillStyle = "#ffffff";
      c.fill();
      c.lineWidth = 1.6;
      c.strokeStyle = "#1b1b1f";
      c.stroke();
    }),
};

export class HeldRouteLayer {
  private map: MapLibreMap | null = null;

  addTo(map: MapLibreMap): void {
    this.map = map;
    if (map.getSource("route")) return;
    for (const [id, make] of Object.entries(images)) if (!map.hasImage(id)) map.addImage(id, make(), { pixelRatio: ratio });
    for (const id of heldSources) map.addSource(id, { type: "geojson", data: empty });
    for (const id of [...heldSources, othersSource]) this.emptySources.add(id);
    // Below the route under way's isochrones and path when they are there; the marks and pins on top.
    const under = (id: string): string | undefined => (map.getLayer(id) ? id : undefined);
    const major: ExpressionSpecification = ["get", "major"];
    map.addLayer(
      {
        id: "isochrones",
        type: "line",
        source: "isochrones",
        paint: {
          "line-color": palette.isochrone,
          "line-width": ["case", major, 1.3, 0.6],
          "line-opacity": ["case", major, 0.75, 0.35],
        },
      },
      under("route-live-iso"),
    );
    map.addLayer(
      {
        id: "isochrones-labels",
        type: "symbol",
        source: "isochrones",
        filter: ["==", major, true],
        layout: {
          "symbol-placement": "line",
          "symbol-spacing": 350,
          "text-field": ["get", "label"],
          "text-size": 10,
          "text-font": fontStack,
        },
        paint: { "text-color": palette.label, "text-halo-color": palette.halo, "text-halo-width": 1.2 },
      },
      under("route-live-iso"),
    );
    map.addSource(othersSource, { type: "geojson", data: empty });
    map.addLayer(
      {
        id: "routes-other-casing",
        type: "line",
        source: othersSource,
        filter: ["==", ["get", "kind"], "line"],
        layout: { "line-join": "round" },
        paint: { "line-color": palette.halo, "line-width": 2.2, "line-opacity": 0.5 },
      },
      under("route-live-iso"),
    );
    map.addLayer(
      {
        id: "routes-other",
        type: "line",
        source: othersSource,
        filter: ["==", ["get", "kind"], "line"],
        layout: { "line-join": "round" },
        paint: { "line-color": ["get", "color"], "line-width": 1 },
      },
      under("route-live-iso"),
    );
    // Their boats, small ghosts in their colours.
    map.addLayer(
      {
        id: "routes-other-boats",
        type: "circle",
        source: othersSource,
        filter: ["==", ["get", "kind"], "boat"],
        paint: {
          "circle-radius": 3.5,
          "circle-color": ["get", "color"],
          "circle-opacity": 0.7,
          "circle-stroke-color": palette.halo,
          "circle-stroke-width": 1,
        },
      },
      under("route-live-iso"),
    );
    const line: ExpressionSpecification = ["==", ["get", "kind"], "line"];
    const end: ExpressionSpecification = ["==", ["get", "kind"], "end"];
    map.addLayer(
      {
        id: "iso-path-casing",
        type: "line",
        source: "iso-path",
        filter: line,
        paint: { "line-color": palette.halo, "line-width": 4, "line-opacity": 0.6 },
      },
      under("route-live-path"),
    );
    map.addLayer(
      {
        id: "iso-path",
        type: "line",
        source: "iso-path",
        filter: line,
        paint: { "line-color": ["get", "color"], "line-width": 1.8, "line-dasharray": [2.5, 2] },
      },
      under("route-live-path"),
    );
    map.addLayer(
      {
        id: "best-ways-casing",
        type: "line",
        source: "best-ways",
        filter: line,
        paint: { "line-color": palette.halo, "line-width": 2.8, "line-opacity": 0.5 },
      },
      under("route-live-path"),
    );
    map.addLayer(
      {
        id: "best-ways",
        type: "line",
        source: "best-ways",
        filter: line,
        paint: { "line-color": ["get", "color"], "line-width": 1.2, "line-dasharray": [3, 2] },
      },
      under("route-live-path"),
    );
    map.addLayer(
      {
        id: "route-night",
        type: "line",
        source: "route-night",
        layout: { "line-cap": "round" },
        paint: { "line-color": palette.night, "line-width": 7, "line-opacity": 0.4 },
      },
      under("route-live-path"),
    );
    map.addLayer(
      {
        id: "route",
        type: "line",
        source: "route",
        layout: { "line-cap": "round", "line-join": "round" },
        paint: { "line-color": ["get", "color"], "line-width": 2.4 },
      },
      under("route-live-path"),
    );
    map.addLayer({
      id: "route-weather",
      type: "symbol",
      source: "route-weather",
      layout: {
        "icon-image": "route-tick",
        "icon-rotate": ["get", "rotate"],
        "icon-rotation-alignment": "map",
        "icon-allow-overlap": true,
        "icon-ignore-placement": true,
      },
      paint: { "icon-opacity": 0.85 },
    });
    map.addLayer({
      id: "route-marks-hand",
      type: "circle",
      source: "route-marks",
      filter: ["==", ["get", "hand"], true],
      paint: { "circle-radius": 5, "circle-color": "rgba(0, 0, 0, 0)", "circle-stroke-color": "#fab219", "circle-stroke-width": 1.5 },
    });
    const turnMark: ExpressionSpecification = ["!=", ["get", "kind"], "sail"];
    map.addLayer({
      id: "route-marks",
      type: "circle",
      source: "route-marks",
      paint: {
        "circle-radius": ["case", turnMark, 2.8, 2.2],
        "circle-color": ["case", turnMark, "#ffffff", ["get", "color"]],
        "circle-stroke-color": "#1b1b1f",
        "circle-stroke-width": ["case", turnMark, 0.8, 0],
      },
    });
    map.addLayer({
      id: "best-ways-dots",
      type: "circle",
      source: "best-ways",
      filter: end,
      paint: { "circle-radius": 4, "circle-color": ["get", "color"], "circle-stroke-color": palette.halo, "circle-stroke-width": 1 },
    });
    map.addLayer({
      id: "best-ways-labels",
      type: "symbol",
      source: "best-ways",
      filter: end,
      layout: {
        "text-field": ["get", "label"],
        "text-font": fontStack,
        "text-size": 11,
        "text-anchor": "right",
        "text-offset": [-0.9, 0],
        "text-allow-overlap": true,
      },
      paint: { "text-color": ["get", "color"], "text-halo-color": palette.halo, "text-halo-width": 1.2 },
    });
    map.addLayer({
      id: "iso-path-end",
      type: "circle",
      source: "iso-path",
      filter: end,
      paint: { "circle-radius": 4, "circle-color": "#ffffff", "circle-stroke-color": palette.halo, "circle-stroke-width": 1 },
    });
    map.addLayer({
      id: "route-pins",
      type: "symbol",
      source: "route-pins",
      layout: {
        "icon-image": [
          "match",
          ["get", "kind"],
          "start",
          "pin-start",
          "dest",
          ["case", ["==", ["get", "own"], true], "pin-stop", "pin-dest"],
          "pin-via",
        ],
        "icon-anchor": "bottom",
        "icon-allow-overlap": true,
        "icon-ignore-placement": true,
        "text-field": ["coalesce", ["get", "n"], ""],
        "text-font": fontStack,
        "text-size": 11,
        "text-anchor": "bottom",
        "text-offset": [0, -0.35],
        "text-allow-overlap": true,
        "text-ignore-placement": true,
        "symbol-sort-key": ["match", ["get", "kind"], "start", 2, "dest", 1, 0],
      },
      paint: { "text-color": "#1b1b1f" },
    });
    // The boat the readout follows wears a ring.
    map.addLayer({
      id: "route-boat-following",
      type: "circle",
      source: "route-boat",
      filter: ["==", ["get", "following"], true],
      paint: {
        "circle-radius": 13,
        "circle-color": "rgba(0, 0, 0, 0)",
        "circle-stroke-color": palette.isochrone,
        "circle-stroke-width": 1.5,
        "circle-stroke-opacity": 0.8,
      },
    });
    map.addLayer({
      id: "route-boat",
      type: "symbol",
      source: "route-boat",
      layout: {
        "icon-image": "route-boat",
        "icon-rotate": ["get", "heading"],
        "icon-rotation-alignment": "map",
        "icon-allow-overlap": true,
        "icon-ignore-placement": true,
      },
      paint: { "icon-opacity": ["case", ["get", "stale"], 0.5, 1] },
    });
  }

  // Each new view of the address sets the route's sources again, empty in weather mode: setting an
  // empty source empty would have the map load all its tiles afresh and draw again for nothing.
  private readonly emptySources = new Set<string>([...heldSources, othersSource]);

  private write(source: string, data: GeoJSON.FeatureCollection): void {
    const none = data.features.length === 0;
    if (none && this.emptySources.has(source)) return;
    if (none) this.emptySources.add(source);
    else this.emptySources.delete(source);
    (this.map?.getSource(source) as GeoJSONSource | undefined)?.setData(data);
  }

  set(source: HeldSource, data: GeoJSON.FeatureCollection): void {
    this.write(source, data);
  }

  // A stale route's marks fade.
  setStale(on: boolean): void {
    const map = this.map;
    if (!map?.getLayer("route-marks")) return;
    const opacity = on ? 0.35 : 1;
    map.setPaintProperty("route-marks", "circle-opacity", opacity);
    map.setPaintProperty("route-marks", "circle-stroke-opacity", opacity);
    map.setPaintProperty("route-marks-hand", "circle-stroke-opacity", opacity);
  }

  // Outside VR the other routes are empty at every minute of the clock.
  setOthers(data: GeoJSON.FeatureCollection): void {
    this.write(othersSource, data);
  }

  clear(): void {
    for (const id of heldSources) this.set(id, empty);
  }
}
