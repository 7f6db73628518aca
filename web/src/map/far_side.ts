// Whether a place projected on the screen is drawn there: on the globe a place on the far side
// projects onto the near one, and its screen point does not come back to it.
import type { Map as MapLibreMap } from "maplibre-gl";

// Whether the place unprojected from a screen point (back) is the one projected there, within
// `tolerance` degrees each way, whole turns of longitude apart counting as none.
export function cameBack(backLon: number, backLat: number, lon: number, lat: number, tolerance: number): boolean {
  const dLon = ((((backLon - lon) % 360) + 540) % 360) - 180;
  return Math.abs(dLon) <= tolerance && Math.abs(backLat - lat) <= tolerance;
}

// On the map, within about a kilometre: far below a pixel at any zoom the globe is shown.
export function comesBack(map: MapLibreMap, at: { x: number; y: number }, lon: number, lat: number): boolean {
  const back = map.unproject([at.x, at.y]);
  return cameBack(back.lng, back.lat, lon, lat, 0.01);
}
