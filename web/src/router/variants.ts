// The routes the map's menu starts: from a point (of the open route, an isochrone, a way or the map),
// and "sail this route" along a best way or an alternative, with or without routing on from there.
import type { LonLat, Waypoint } from "../hash/view";
import type { PointState, RouteAnswer } from "../route/answer";
import { sailKeys, type BoatChoice } from "../storage/keys";
import { parseCycle } from "../weather/runs";
import type { Days } from "./length";
import { insertAt, passedBy } from "./via";

export { passedBy };

export type PointKind = "route" | "best" | "alt" | "iso" | "map";

// A point the menu was opened on: where, the time it stands for (none on the bare map), and on the
// open route the boat's state there.
export interface MenuPoint {
  kind: PointKind;
  lon: number;
  lat: number;
  t: number | null;
  state: PointState | null;
}

const sailKeyOf = (id: number): string => sailKeys[Math.min(7, Math.max(1, Math.round(id))) - 1];

// The boat setup of a route from a point: the open route's sail, tack and stamina there when the
// point lies on it and the panel's boat and options are the route's; else the choice is the router's.
export function fromPointBoat(panel: BoatChoice, answer: RouteAnswer | null, p: MenuPoint): { boat: BoatChoice; routeState: boolean } {
  if (p.kind === "route" && p.state && answer && panel.boat === answer.boat && panel.opt === answer.options) {
    return {
      boat: { ...panel, sail: sailKeyOf(p.state.sail), tack: p.state.tack, stamina: Math.round(p.state.stamina) },
      routeState: true,
    };
  }
  return { boat: { ...panel, sail: "auto", tack: "auto" }, routeState: false };
}

// The route's length when it was asked: its days, or for "max" the run it read from its start on.
export function daysOfRoute(days: Days | undefined, answer: RouteAnswer): number {
  if (typeof days === "number") return days;
  const end = answer.run?.end ? Date.parse(answer.run.end) : Number.NaN;
  const start = Date.parse(answer.start);
  if (Number.isFinite(end) && end > start) return (end - start) / 86_400_000;
  return Math.max(answer.hours / 24, 0.01);
}

export interface SailThis {
  dest: LonLat;
  via: Waypoint[];
  destAfter: number | null;
  departure: number;
  days: number;
  cycle: string | null;
  name: string;
}

// "sail this route": the way's end becomes the destination, after the via entries passed by then;
// "… and route from here": it goes into via at that index and the route goes on to the destination.
export function sailThisRoute(
  sequence: { via: Waypoint[]; destAfter: number | null; dest: LonLat },
  days: Days | undefined,
  answer: RouteAnswer,
  routeName: string,
  p: { lon: number; lat: number; t: number },
  andOn: boolean,
): SailThis {
  const start = Date.parse(answer.start);
  const index = passedBy(answer, p.t, sequence.via.length);
  const hours = Math.round((p.t - start) / 3_600_000);
  const label = `${andOn ? "via" : "to"} +${hours} h`;
  const cycle = answer.run?.cycle ? parseCycle(answer.run.cycle) : Number.NaN;
  const common = {
    departure: start,
    days: daysOfRoute(days, answer),
    cycle: Number.isNaN(cycle)
      ? null
      : new Date(cycle)
          .toISOString()
          .replace(/[^0-9]/g, "")
          .slice(0, 10),
    name: routeName ? `${routeName} · ${label}` : label,
  };
  if (!andOn) return { dest: [p.lon, p.lat], via: sequence.via, destAfter: index, ...common };
  const next = insertAt({ via: sequence.via, destAfter: sequence.destAfter }, index, { lon: p.lon, lat: p.lat, gate: null });
  return { dest: sequence.dest, via: next.via, destAfter: next.destAfter, ...common };
}

// A point on a way's line stands for the way's end time less an hour per path point after it, never
// before the route's start.
export function wayPointTime(end: number, pointsAfter: number, start: number): number {
  return Math.max(start, end - pointsAfter * 3_600_000);
}
