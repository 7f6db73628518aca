// The routes list's texts: a route's outcome and title, and the run header.
import { translate } from "../i18n/messages";
import { dayHourUtc, hourUtc, span } from "../units/formats";
import { showDistance } from "../units/show";
import { convertDistance, type Units } from "../units/units";
import { parseCycle, shortName, type ModelInfo } from "../weather/runs";
import type { RouteRecord } from "./routes_store";

const metresPerNm = 1852;

// One decimal under 100 in the unit, else whole.
export function listDistance(nm: number, unit: Units["distance"]): string {
  const metres = nm * metresPerNm;
  return showDistance(metres, unit, convertDistance(metres, unit) < 100 ? 1 : 0);
}

export function outcomeText(r: RouteRecord, unit: Units["distance"]): string {
  const s = span(r.hours * 60);
  if (r.status === "arrived") return translate("routes.arrived", { span: s });
  const dist = listDistance(r.toGo, unit);
  return translate(r.status === "stopped" ? "routes.stoppedAt" : "routes.short", { span: s, dist });
}

export function rowTitle(r: RouteRecord, isOpen: boolean, unit: Units["distance"], models: ModelInfo[] | undefined): string {
  const cycle = parseCycle(r.cycle);
  return translate(isOpen ? "routes.closeTip" : "routes.openTip", {
    boat: r.boat,
    dist: listDistance(r.distance, unit),
    model: shortName(r.model || "gfs", models),
    cycle: Number.isNaN(cycle) ? r.cycle : hourUtc(cycle),
  });
}

// "16/12/26 06Z", then " · " and the model's name when it is not GFS.
export function runHeader(cycle: string, model: string, models: ModelInfo[] | undefined): string {
  const ms = parseCycle(cycle);
  const when = Number.isNaN(ms) ? cycle : dayHourUtc(ms).replace(/\/(\d\d)(\d\d) /, "/$2 ");
  return model === "gfs" ? when : `${when} · ${shortName(model, models)}`;
}
