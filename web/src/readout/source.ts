// Where the readout reads: the boat on its route while the readout follows it, else the buoy,
// else the pointer's last place on the map.
import type { LonLat } from "../hash/view";
import { pointTimes, stateAt, type RoutePoint } from "../route/answer";

export type ReadoutSource = "boat" | "buoy" | "pointer";

export interface SourceInputs {
  // VR: the readout follows the boat (the route cursor), with the open route's points or the start.
  follow: { points: RoutePoint[] | null; start: LonLat | null } | null;
  buoy: LonLat | null;
  pointer: LonLat | null;
  time: number;
}

const wrapLon = (lon: number): number => ((((lon + 180) % 360) + 360) % 360) - 180;

// The route's place at the page's time, held at its ends.
function routePlace(points: RoutePoint[], time: number): LonLat | null {
  if (points.length === 0) return null;
  const at = pointTimes(points);
  const s = stateAt(points, Math.min(Math.max(time, at[0]), at[at.length - 1]));
  return s ? [wrapLon(s.lon), s.lat] : null;
}

export function readoutPoint(i: SourceInputs): { source: ReadoutSource; point: LonLat } | null {
  if (i.follow) {
    const place = i.follow.points ? routePlace(i.follow.points, i.time) : null;
    const point = place ?? i.follow.start;
    if (point) return { source: "boat", point: [wrapLon(point[0]), point[1]] };
  }
  if (i.buoy) return { source: "buoy", point: i.buoy };
  if (i.pointer) return { source: "pointer", point: i.pointer };
  return null;
}
