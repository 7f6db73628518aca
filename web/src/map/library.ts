// The map library, loaded beside the page's main module so that the first cards paint without
// waiting for it. Its worker is the module at the page's own origin; it is set before any map exists.
type MapLibrary = typeof import("maplibre-gl");

let loading: Promise<MapLibrary> | null = null;

export function mapLibrary(): Promise<MapLibrary> {
  loading ??= import("maplibre-gl").then((library) => {
    library.setWorkerUrl(`${window.location.origin}/vendor/maplibre/maplibre-gl-worker.mjs`);
    return library;
  });
  return loading;
}
