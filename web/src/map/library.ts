// The map library, loaded beside the page's main module so that the first cards paint without
// waiting for it. Its worker is the module at the page's own origin; it is set before any map exists,
// and the workers start as soon as the library is in, so that they fetch and compile their module
// while the base data is still being read rather than after the map is made.
type MapLibrary = typeof import("maplibre-gl");

let loading: Promise<MapLibrary> | null = null;

export function mapLibrary(): Promise<MapLibrary> {
  loading ??= import("maplibre-gl").then((library) => {
    library.setWorkerUrl(`${window.location.origin}/vendor/maplibre/maplibre-gl-worker.mjs`);
    library.prewarm();
    return library;
  });
  return loading;
}
