// The map library, loaded beside the page's main module so that the first cards paint without
// waiting for it. Its worker is the module at the page's own origin; it is set before any map exists,
// and the workers start as soon as the library is in, so that they fetch and compile their module
// while the base data is still being read rather than after the map is made.
type MapLibrary = typeof import("maplibre-gl");

let loading: Promise<MapLibrary> | null = null;
let loaded: MapLibrary | null = null;

export function mapLibrary(): Promise<MapLibrary> {
  loading ??= import("maplibre-gl").then((library) => {
    library.setWorkerUrl(`${window.location.origin}/vendor/maplibre/maplibre-gl-worker.mjs`);
    library.prewarm();
    loaded = library;
    return library;
  });
  return loading;
}

// The library once it is in (always so once a map exists), for layers that join the map in the
// same turn as the others and so keep their place in the stack.
export function mapLibraryNow(): MapLibrary | null {
  return loaded;
}
