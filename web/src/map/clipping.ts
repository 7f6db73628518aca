// Fewer tile clipping masks. Before a fill or line layer whose source differs from the previous
// one, the map library redraws a stencil mask of every visible tile (twice on the globe); in
// software rendering each such switch costs about as much as the layer itself, and a frame of the
// page's globe paid 22 of them. Two cases need no new mask:
// - a layer with no bucket in any visible tile draws nothing (most sources of the page, routes,
//   races, imports…, are empty at start and often all along), so the mask before it stays;
// - a mask depends only on the tiles it covers, so a source whose visible tiles are those of the
//   mask in place (every GeoJSON source at the same zoom) draws through that mask.
import type { Map as MapLibreMap } from "maplibre-gl";

// The parts of the library's layer, tile and tile manager that this reads (none are public).
export interface ClippedLayer {
  id: string;
  source: string;
  isTileClipped(): boolean;
}
interface TileManager {
  getVisibleCoordinates(symbolic: boolean): unknown[];
  getTile(id: unknown): { getBucket(layer: ClippedLayer): unknown } | undefined;
}
export interface ClippingStyle {
  _layers: Record<string, ClippedLayer>;
  tileManagers: Record<string, TileManager>;
}

// Whether any visible tile of the layer's source holds something the layer draws.
export function drawsInVisibleTiles(style: ClippingStyle, layer: ClippedLayer): boolean {
  const manager = style.tileManagers[layer.source];
  if (!manager) return true;
  for (const id of manager.getVisibleCoordinates(false)) {
    if (manager.getTile(id)?.getBucket(layer)) return true;
  }
  return false;
}

// The keys of the tiles that the mask in place covers, by tile key, and of the tiles a source shows.
export function sameTiles(masked: Record<string, number>, tiles: { key: string }[]): boolean {
  if (Object.keys(masked).length !== tiles.length) return false;
  return tiles.every((t) => masked[t.key] !== undefined);
}

// The parts of the library's per-frame render context that this reads and sets.
interface FrameContext {
  currentStencilSource: string | undefined;
  tileClippingMaskIDs: Record<string, number>;
  renderTileClippingMasks(layer: ClippedLayer, tileIDs: { key: string }[]): void;
}

const patched = new WeakSet<object>();

function reuseMasks(frame: FrameContext): void {
  const kind = Object.getPrototypeOf(frame) as FrameContext;
  if (patched.has(kind)) return;
  patched.add(kind);
  const render = kind.renderTileClippingMasks;
  kind.renderTileClippingMasks = function (this: FrameContext, layer, tileIDs): void {
    const current = this.currentStencilSource;
    if (
      current !== undefined &&
      current !== layer.source &&
      tileIDs?.length &&
      layer.isTileClipped() &&
      sameTiles(this.tileClippingMaskIDs, tileIDs)
    ) {
      this.currentStencilSource = layer.source;
      return;
    }
    render.call(this, layer, tileIDs);
  };
}
const styles = new Set<() => ClippingStyle | undefined>();

// Makes the clipped layer kinds of this map (fill and line) ask for a mask only when they draw.
// Called once the style is in; the kinds' shared behaviour is changed once for every map, each
// layer answered from the style that holds it.
export function clipOnlyWhatDraws(map: MapLibreMap, layerIds: string[]): void {
  const style = (): ClippingStyle | undefined => (map as unknown as { style?: ClippingStyle }).style;
  styles.add(style);
  map.once("remove", () => styles.delete(style));
  // The frame's render context is made anew for each frame: its kind is reached through the first
  // layer drawn.
  const painter = (map as unknown as { painter?: { renderLayer(...args: unknown[]): void } }).painter;
  if (painter) {
    const renderLayer = painter.renderLayer;
    painter.renderLayer = function (...args: unknown[]): void {
      reuseMasks(args[4] as FrameContext);
      renderLayer.apply(this, args);
    };
  }
  const layers = style()?._layers ?? {};
  for (const id of layerIds) {
    const layer = layers[id];
    if (!layer) continue;
    const kind = Object.getPrototypeOf(layer) as ClippedLayer;
    if (patched.has(kind)) continue;
    patched.add(kind);
    const clipped = kind.isTileClipped;
    kind.isTileClipped = function (this: ClippedLayer): boolean {
      if (!clipped.call(this)) return false;
      for (const get of styles) {
        const s = get();
        if (s?._layers[this.id] === this) return drawsInVisibleTiles(s, this);
      }
      return true;
    };
  }
}
