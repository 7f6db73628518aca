// The open route's drawing as GeoJSON: the line cut where the sail changes, the maneuver marks,
// the night stretches, the pins and the isochrones. Lines are unwrapped so that a route across the
// antimeridian is drawn across it, not around the world.
import { unwrap } from "../map/antimeridian";
import { pointTimes, sailColour, stateAt, type RouteAnswer, type RoutePoint } from "./answer";
import { isMajor } from "./iso_modes";
import type { TimedLines } from "./thin";

type Features = GeoJSON.FeatureCollection;
const collection = (features: GeoJSON.Feature[]): Features => ({ type: "FeatureCollection", features });
const line = (coordinates: [number, number][], properties: Record<string, unknown>): GeoJSON.Feature => ({
  type: "Feature",
  properties,
  geometry: { type: "LineString", coordinates },
});
const point = (lon: number, lat: number, properties: Record<string, unknown>): GeoJSON.Feature => ({
  type: "Feature",
  properties,
  geometry: { type: "Point", coordinates: [lon, lat] },
});

export function routeLines(points: RoutePoint[]): Features {
  const coords = unwrap(points.map((p) => [p.lon, p.lat]));
  const out: GeoJSON.Feature[] = [];
  let from = 0;
  for (let i = 1; i <= points.length; i++) {
    if (i < points.length && points[i].sail === points[from].sail) continue;
    // The run holds the leg that leaves its last point, so it ends at the next run's first point.
    const end = Math.min(i, points.length - 1);
    if (end > from) out.push(line(coords.slice(from, end + 1), { sail: points[from].sail, color: sailColour(points[from].sail) }));
    from = i;
  }
  return collection(out);
}

export type MarkKind = "tack" | "gybe" | "sail";

// A mark per maneuver point; a sail change by hand when the route counted on autosail that the
// followed boat lacks.
export function routeMarks(points: RoutePoint[], byHand: boolean): Features {
  const out: GeoJSON.Feature[] = [];
  for (const p of points) {
    const m = p.maneuvers ?? [];
    if (m.length === 0) continue;
    const kind: MarkKind = m.includes("tack") ? "tack" : m.includes("gybe") ? "gybe" : "sail";
    const hand = byHand && m.includes("sailChange");
    out.push(point(p.lon, p.lat, { kind, hand, color: sailColour(p.sail) }));
  }
  return collection(out);
}

// The route's points inside each night window, closed by its positions at the window's ends.
export function nightStretches(answer: RouteAnswer): Features {
  const points = answer.points;
  const at = pointTimes(points);
  if (points.length < 2) return collection([]);
  const first = at[0];
  const last = at[at.length - 1];
  const out: GeoJSON.Feature[] = [];
  for (const w of answer.night?.windows ?? []) {
    const from = Math.max(first, Date.parse(w.from));
    const to = Math.min(last, Date.parse(w.to));
    if (!(to > from)) continue;
    const a = stateAt(points, from);
    const b = stateAt(points, to);
    if (!a || !b) continue;
    const coords: [number, number][] = [[a.lon, a.lat]];
    for (let i = 0; i < points.length; i++) if (at[i] > from && at[i] < to) coords.push([points[i].lon, points[i].lat]);
    coords.push([b.lon, b.lat]);
    out.push(line(unwrap(coords), {}));
  }
  return collection(out);
}

export function isochroneFeatures(shown: TimedLines[], label: (t: number) => string): Features {
  return collection(
    shown.map((iso) => {
      const major = isMajor(iso.t);
      return {
        type: "Feature",
        properties: { major, label: major ? label(iso.t) : "", t: iso.t },
        geometry: { type: "MultiLineString", coordinates: iso.lines.map((l) => unwrap(l)) },
      };
    }),
  );
}

// The other drawn routes: one thin line each in its own colour, and its boat at the displayed time
// (clamped to the route's end, none before its start).
export function otherRouteLines(routes: { id: string; color: string; points: RoutePoint[] }[], time: number | null = null): Features {
  const out: GeoJSON.Feature[] = [];
  for (const r of routes) {
    if (r.points.length < 2) continue;
    out.push(line(unwrap(r.points.map((p) => [p.lon, p.lat])), { kind: "line", id: r.id, color: r.color }));
    if (time === null) continue;
    const at = pointTimes(r.points);
    const s = stateAt(r.points, Math.min(time, at[at.length - 1]));
    if (s) out.push(point(s.lon, s.lat, { kind: "boat", id: r.id, color: r.color, heading: s.heading }));
  }
  return collection(out);
}
