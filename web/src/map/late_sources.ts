// Sources that nothing draws at the opening zoom: the 1:50m set (from zoom 3) and the finer
// graticules (from 4 and up). Cutting them into tiles kept the map's worker busy for seconds before
// the first tiles of what the opening view shows; they are given their data only when the zoom
// first comes within `leadZoom` of their layers, so that they are in before they draw.
import type { Map as MapLibreMap } from "maplibre-gl";

export const leadZoom = 1;

export interface LateSource {
  id: string;
  minzoom: number; // the lowest minimum zoom of the layers that draw it
  data: () => unknown;
}

// Whether a source's data is due at a zoom.
export const dueAt = (source: LateSource, zoom: number): boolean => zoom >= source.minzoom - leadZoom;

// Gives each source not yet due its data once the zoom comes near it, during a zoom as well as at
// its end, so that an animated zoom starts the loads early.
export function loadWhenNear(map: MapLibreMap, waiting: LateSource[]): void {
  let left = waiting;
  if (left.length === 0) return;
  const check = (): void => {
    const zoom = map.getZoom();
    const due = left.filter((s) => dueAt(s, zoom));
    if (due.length === 0) return;
    left = left.filter((s) => !due.includes(s));
    for (const s of due) (map.getSource(s.id) as { setData(d: unknown): void } | undefined)?.setData(s.data());
    if (left.length === 0) map.off("zoom", check);
  };
  map.on("zoom", check);
  check();
}
