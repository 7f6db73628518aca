// The module that each of the map library's workers imports: it registers the mrv scheme, whose
// detail addresses answer with the 1:10m land, coast and borders as GeoJSON.
import { detailHandler } from "./detail_record";

interface WorkerScope {
  addProtocol(scheme: string, load: (params: { url: string }, abort: AbortController) => Promise<{ data: unknown }>): void;
  location: { origin: string };
}

const scope = self as unknown as WorkerScope;
const answer = detailHandler(scope.location.origin);
scope.addProtocol("mrv", async (params) => ({ data: await answer(params.url) }));
