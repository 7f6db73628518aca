// "Export the routes…": every saved route with its answer, saved as one backup file.
import { listRoutes, readRouteData } from "../router/routes_store";
import { saveFile } from "../shell/shell";
import type { Platform } from "../shell/types";
import { writeBackup } from "./backup";

export async function exportAllRoutes(platform: Platform | null | undefined, factory?: IDBFactory): Promise<string | null> {
  const file = await writeBackup(await listRoutes(factory), (id) => readRouteData(id, factory), Date.now());
  return saveFile(file.name, file.content, file.type, platform);
}
