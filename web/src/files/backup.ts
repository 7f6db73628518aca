// The backup of every saved route: the records with their answers, in one JSON document.
import { answerOf, type RouteRecord } from "../router/routes_store";
import { backupFileName } from "./names";
import type { RouteFile } from "./formats";

export interface RoutesBackup {
  format: "marovane-routes";
  version: 1;
  exported: string;
  routes: (RouteRecord & { route: unknown })[];
}

// Each record gets its answer from the route-data store (null when the store has none), as an
// object whether the store kept the API's text or, from earlier versions, the parsed answer.
export async function writeBackup(records: RouteRecord[], readAnswer: (id: string) => Promise<unknown>, nowMs: number): Promise<RouteFile> {
  const routes: RoutesBackup["routes"] = [];
  for (const record of records) routes.push({ ...record, route: answerOf(await readAnswer(record.id)) ?? null });
  const backup: RoutesBackup = { format: "marovane-routes", version: 1, exported: new Date(nowMs).toISOString(), routes };
  return { name: backupFileName(nowMs), type: "application/json", content: JSON.stringify(backup) };
}
