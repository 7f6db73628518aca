// Whether a place projected on the screen is drawn there: on the globe a place on the far side
// projects onto the near one, and its screen point does not come back to it.
import type { Map as MapLibreMap } from "maplibre-gl";

// Within about a kilometre, far below a pixel at any zoom the globe is shown.
const tolerance = 0.01;

export function comesBack(map: MapLibreMap, at: { x: number; y: number }, lon: number, lat: number): boolean {
  const back = map.unproject([at.x, at.y]);
  const dLon = ((((back.lng - lon) % 360) + 540) % 360) - 180;
  return Math.abs(back.lat - lat) < tolerance && Math.abs(dLon) < tolerance;
}
