// The route under way: its progress answers, the go bar's live text, and the errors' texts.
import { translate } from "../i18n/messages";
import { span } from "../units/formats";
import { showDistance } from "../units/show";
import type { Units } from "../units/units";

export interface Isochrone {
  hours: number;
  lines: [number, number][][];
}

export interface Progress {
  search: number;
  from: number;
  isochrones: Isochrone[];
  path: [number, number][];
  hours: number;
  toGo: number | null;
  phase: string;
}

export interface LiveRoute {
  name: string;
  color: string;
  search: number | null;
  isochrones: Isochrone[];
  path: [number, number][];
  hours: number;
  toGo: number;
  phase: string;
  stopping: boolean;
}

export const newLive = (name: string, color: string): LiveRoute => ({
  name,
  color,
  search: null,
  isochrones: [],
  path: [],
  hours: 0,
  toGo: Number.NaN,
  phase: "route",
  stopping: false,
});

// An answer whose `from` is 0 starts the list again (a new search); any other adds to it.
export function applyProgress(live: LiveRoute, p: Progress): LiveRoute {
  return {
    ...live,
    search: p.search,
    isochrones: p.from === 0 ? p.isochrones : [...live.isochrones, ...p.isochrones],
    path: p.path,
    hours: p.hours,
    toGo: p.toGo ?? Number.NaN,
    phase: p.phase,
  };
}

// The next poll's query: the isochrones already held and, once known, the search counter.
export function pollQuery(live: LiveRoute): string {
  const q = `from=${live.isochrones.length}`;
  return live.search === null ? q : `${q}&search=${live.search}`;
}

export function distanceText(nm: number, units: Units): string {
  const metres = nm * 1852;
  const shown = showDistance(metres, units.distance, 1);
  const value = Number.parseFloat(shown);
  return value < 100 ? shown : showDistance(metres, units.distance, 0);
}

export function liveText(live: LiveRoute, units: Units): string {
  if (live.stopping) return translate("router.stopping");
  if (live.phase === "night") return translate("router.comparing");
  if (live.search === null || !Number.isFinite(live.toGo)) return translate("router.routing");
  const values = { span: span(live.hours * 60), dist: distanceText(live.toGo, units), n: live.search };
  return translate(live.search > 1 ? "router.routingSearch" : "router.routingToGo", values);
}

// An API error as the player reads it: an older API's missing field or endpoint said plainly.
export function routeErrorText(message: string): string {
  const field = /unknown field[^`]*`([^`]+)`/.exec(message);
  if (field) return translate("router.olderField", { field: field[1] });
  if (/^40[45]\b/.test(message)) return translate("router.olderApi");
  return message;
}

// A name for the route under way: a random UUID, or the time and random characters.
export { newId as liveName } from "../storage/ids";
