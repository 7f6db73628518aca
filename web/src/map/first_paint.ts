// The map's first paint, held until every source has its first tiles. Each frame before that draws
// the whole globe again for one more source's tiles, and in software rendering such a frame costs
// as much as the complete one (the sky, the atmosphere, the sphere and a clipping mask per tile):
// the first settle paid a dozen of them, and while each was drawn the main thread waited on the
// GPU and could not answer the map's worker (glyphs, the next tiles). The map still runs its frames
// meanwhile (camera, tile requests, placement); only the drawing waits, and at most `limitMs`, so
// that a source that never ends loading does not leave the map blank.
import type { Map as MapLibreMap } from "maplibre-gl";

export const limitMs = 10_000;

// The library's painter; its `render` draws one frame of the style (not public).
interface Painter {
  render(...args: unknown[]): void;
}

export function holdFirstPaint(map: MapLibreMap): void {
  const painter = (map as unknown as { painter?: Painter }).painter;
  if (!painter) return;
  const render = painter.render;
  const until = performance.now() + limitMs;
  // Tiles arriving ask for frames; past the limit, one more frame is asked for.
  const late = setTimeout(() => map.triggerRepaint(), limitMs);
  map.once("remove", () => clearTimeout(late));
  painter.render = function (this: Painter, ...args: unknown[]): void {
    if (map.isStyleLoaded() !== true && performance.now() < until) return;
    clearTimeout(late);
    painter.render = render;
    render.apply(this, args);
  };
}
