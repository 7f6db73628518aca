// Routes leaving the page as files through the shell's save dialog, else as downloads: one open
// route in a format of the export picker, or every saved route as the backup ("Export the routes…").
import { listRoutes, readRouteData } from "../router/routes_store";
import { saveFile } from "../shell/shell";
import type { Platform } from "../shell/types";
import { writeBackup } from "./backup";
import { type RouteFormat, writeRouteFile } from "./formats";
import type { RouteToWrite } from "./route";

// Where the file went: the saved path, the download's name, or null when the user cancelled.
// A writer's failure is a rejection, as the save's is.
export async function exportRoute(
  format: RouteFormat,
  route: RouteToWrite,
  platform: Platform | null | undefined,
  nowMs = Date.now(),
): Promise<string | null> {
  const file = writeRouteFile(format, route, nowMs);
  return saveFile(file.name, file.content, file.type, platform);
}

export async function exportAllRoutes(platform: Platform | null | undefined, factory?: IDBFactory): Promise<string | null> {
  const file = await writeBackup(await listRoutes(factory), (id) => readRouteData(id, factory), Date.now());
  return saveFile(file.name, file.content, file.type, platform);
}
