// The view that shows a whole race: its points on the start's side of the antimeridian, a small
// race widened, kept clear of the page's panels.
import type { Map as MapLibreMap, PaddingOptions } from "maplibre-gl";
import { near } from "./geometry";
import type { Race, RacePoint } from "./types";

export function raceBounds(r: Race, marks: RacePoint[]): [[number, number], [number, number]] {
  const all = [r.start, ...marks, ...r.course, r.finish];
  const lons = all.map((p) => near(r.start.lon, p.lon));
  const lats = all.map((p) => p.lat);
  let [w, e, s, n] = [Math.min(...lons), Math.max(...lons), Math.min(...lats), Math.max(...lats)];
  const cx = (w + e) / 2;
  const cy = (s + n) / 2;
  w = Math.min(w, cx - 1.5);
  e = Math.max(e, cx + 1.5);
  s = Math.max(-85, Math.min(s, cy - 1.5));
  n = Math.min(85, Math.max(n, cy + 1.5));
  return [
    [w, s],
    [e, n],
  ];
}

// Room kept for the panels: each one's edge + 30 px, within its share of the window.
export function panelPadding(): PaddingOptions {
  const W = window.innerWidth;
  const H = window.innerHeight;
  const box = (sel: string): DOMRect | null => {
    const el = document.querySelector(sel);
    const r = el?.getBoundingClientRect();
    return r && r.width > 0 && r.height > 0 ? r : null;
  };
  const main = box(".main-panel.open");
  const bar = box(".toolbar");
  const dock = box(".dock");
  const side = box(".side-panel");
  return {
    left: main ? Math.min(main.right + 30, 0.45 * W) : 60,
    top: bar ? Math.min(bar.bottom + 30, 0.35 * H) : 60,
    bottom: dock ? Math.min(H - dock.top + 30, 0.4 * H) : 60,
    right: side ? Math.min(W - side.left + 30, 0.45 * W) : 70,
  };
}

export function fitRace(map: MapLibreMap, r: Race, marks: RacePoint[]): void {
  const camera = map.cameraForBounds(raceBounds(r, marks), { padding: panelPadding() });
  if (!camera || camera.zoom === undefined) return;
  map.easeTo({ center: camera.center, zoom: Math.min(8, camera.zoom - 0.4), duration: 800 });
}
