// The land mask's worker: projects, triangulates and subdivides the land of one level, and hands the
// vertices back without copying.
import type { PolygonRings } from "./antimeridian";
import { detailLand, fetchDetailTopology } from "./detail_record";
import { maskMesh, type MaskLevel } from "./mask_mesh";

type Request = { level: MaskLevel; polygons: PolygonRings[] } | { level: MaskLevel; url: string };

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<Request>) => void) | null;
  postMessage(m: unknown, transfer: Transferable[]): void;
};

scope.onmessage = (event) => {
  const request = event.data;
  void (async () => {
    try {
      const polygons =
        "url" in request
          ? detailLand(await fetchDetailTopology(request.url)).features.map((f) => f.geometry.coordinates)
          : request.polygons;
      const mesh = maskMesh(polygons, request.level);
      scope.postMessage({ level: request.level, vertices: mesh.vertices, triangles: mesh.triangles }, [mesh.vertices.buffer]);
    } catch (e) {
      scope.postMessage({ level: request.level, error: e instanceof Error ? e.message : String(e) }, []);
    }
  })();
};
