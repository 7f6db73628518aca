import type { Map as MapLibreMap } from "maplibre-gl";
import { describe, expect, it } from "vitest";
import { clipOnlyWhatDraws } from "../src/map/clipping";

// Stand-ins for the library's layer kinds, tiles and per-frame render context, with the library's
// own rule: a clipped layer whose source is not the one masked draws its source's tile masks.
class FillKind {
  constructor(
    readonly id: string,
    readonly source: string,
  ) {}
  isTileClipped(): boolean {
    return true;
  }
}
class SymbolKind extends FillKind {
  override isTileClipped(): boolean {
    return false;
  }
}
type Layer = FillKind;
interface Tile {
  key: string;
}

class Frame {
  currentStencilSource: string | undefined = undefined;
  tileClippingMaskIDs: Record<string, number> = {};
  masksDrawn: string[] = [];
  private next = 1;
  renderTileClippingMasks(layer: Layer, tileIDs: Tile[]): void {
    if (this.currentStencilSource === layer.source || !layer.isTileClipped() || !tileIDs?.length) return;
    this.currentStencilSource = layer.source;
    this.tileClippingMaskIDs = Object.fromEntries(tileIDs.map((t) => [t.key, this.next++]));
    this.masksDrawn.push(layer.source);
  }
  clearStencil(): void {
    this.currentStencilSource = undefined;
  }
}

// A map whose sources show the given tiles, each tile holding buckets for the named layers.
function fakeMap(layers: Layer[], tiles: Record<string, { key: string; buckets: string[] }[]>) {
  const managers = Object.fromEntries(
    Object.entries(tiles).map(([source, list]) => [
      source,
      {
        getVisibleCoordinates: () => list.map((t) => ({ key: t.key })),
        getTile: (id: Tile) => {
          const t = list.find((x) => x.key === id.key);
          return t && { getBucket: (l: Layer) => (t.buckets.includes(l.id) ? {} : undefined) };
        },
      },
    ]),
  );
  const painter = { renderLayer: (..._args: unknown[]) => undefined };
  const map = {
    style: { _layers: Object.fromEntries(layers.map((l) => [l.id, l])), tileManagers: managers },
    painter,
    once: () => map,
  };
  // One frame: each layer's masks, then the layer drawn; the answer is the sources masked, in order.
  const frame = (): string[] => {
    const f = new Frame();
    for (const l of layers) {
      f.renderTileClippingMasks(
        l,
        managers[l.source].getVisibleCoordinates().map((c) => c as Tile),
      );
      painter.renderLayer(painter, managers[l.source], l, [], f);
    }
    return f.masksDrawn;
  };
  return { map: map as unknown as MapLibreMap, frame };
}

const four = (buckets: (key: string) => string[]) => ["0/0/0", "1/0/0", "1/1/0", "1/0/1"].map((key) => ({ key, buckets: buckets(key) }));

type Case = { what: string; layers: Layer[]; tiles: Record<string, { key: string; buckets: string[] }[]>; masked: string[] };

describe("tile clipping masks", () => {
  it.each<Case>([
    {
      what: "sources with the same tiles share the first mask; empty layers and symbols ask none",
      layers: [
        new FillKind("land", "land"),
        new FillKind("route", "route"),
        new FillKind("coast", "coast"),
        new SymbolKind("labels", "labels"),
      ],
      tiles: {
        land: four(() => ["land"]),
        route: four(() => []),
        coast: four(() => ["coast"]),
        labels: four(() => ["labels"]),
      },
      masked: ["land"],
    },
    {
      what: "a source whose tiles differ draws its own masks",
      layers: [new FillKind("land", "land"), new FillKind("coast", "coast"), new FillKind("grid", "grid")],
      tiles: {
        land: four(() => ["land"]),
        coast: [{ key: "0/0/0", buckets: ["coast"] }],
        grid: four(() => ["grid"]),
      },
      masked: ["land", "coast", "grid"],
    },
    {
      what: "an empty layer over other tiles leaves the mask in place",
      layers: [new FillKind("land", "land"), new FillKind("race", "race"), new FillKind("coast", "coast")],
      tiles: {
        land: four(() => ["land"]),
        race: [{ key: "0/0/0", buckets: [] }],
        coast: four(() => ["coast"]),
      },
      masked: ["land"],
    },
    {
      what: "a layer with something in one tile only is masked",
      layers: [new FillKind("route", "route")],
      tiles: { route: four((k) => (k === "1/1/0" ? ["route"] : [])) },
      masked: ["route"],
    },
  ])("$what", ({ layers, tiles, masked }) => {
    const { map, frame } = fakeMap(layers, tiles);
    clipOnlyWhatDraws(map, [layers[0].id]);
    frame(); // the first frame meets the render context's kind
    expect(frame()).toEqual(masked);
  });
});
