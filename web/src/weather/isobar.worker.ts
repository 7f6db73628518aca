// The isobars' labels' worker: traces the lines of a mixed pressure grid, leaving out cells over land
// when sea only asks, off the main thread.
import type { ValuesAnswer } from "./grid_answer";
import { traceIsobars } from "./isobar_trace";
import { landRaster, onLand } from "./land_raster";

export interface TraceRequest {
  id: number;
  grid: ValuesAnswer;
  seaOnly: boolean;
}

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<TraceRequest>) => void) | null;
  postMessage(m: unknown): void;
};

scope.onmessage = (event) => {
  const { id, grid, seaOnly } = event.data;
  void (async () => {
    try {
      const land = seaOnly ? await landRaster() : null;
      const start = performance.now();
      const lines = traceIsobars(grid, land ? (lon, lat) => onLand(land, lon, lat) : undefined);
      scope.postMessage({ id, lines, ms: performance.now() - start });
    } catch (e) {
      scope.postMessage({ id, error: e instanceof Error ? e.message : String(e) });
    }
  })();
};
