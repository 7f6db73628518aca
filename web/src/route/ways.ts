// The ways the held route's views draw: the alternative to a point of an isochrone (`near`) and the
// best ways (`best`): the nearest to the course's end and the farthest from the start at each mark.
import { unwrap } from "../map/antimeridian";
import { translate } from "../i18n/messages";
import { convertDistance, unitLabelKey, type Units } from "../units/units";
import { sailColour } from "./answer";

export interface NearAnswer {
  path: [number, number][];
  sails?: number[];
  t: string;
  lat: number;
  lon: number;
}

export interface BestMark {
  hours: number;
  t: string;
  route: { left: number; away: number };
  nearest?: { lat: number; lon: number; left: number; path: [number, number][] } | null;
  farthest?: { lat: number; lon: number; away: number; path: [number, number][] } | null;
}

export const nearestColour = "#18c7e0";
export const farthestColour = "#ff3fa4";
export const leastGainNm = 2;

// The query of `near`: the isochrone's time and the pointer's position to 5 decimals.
export function nearQuery(t: string, lat: number, lon: number): string {
  return `t=${encodeURIComponent(t)}&lat=${lat.toFixed(5)}&lon=${lon.toFixed(5)}`;
}

// Whole, with a thin space every three digits.
export function gainText(nm: number, units: Units): string {
  const whole = String(Math.round(convertDistance(nm * 1852, units.distance)));
  return `${whole.replace(/\B(?=(\d{3})+(?!\d))/g, "\u2009")} ${translate(unitLabelKey(units.distance))}`;
}

const feature = (geometry: GeoJSON.Geometry, properties: Record<string, unknown>): GeoJSON.Feature => ({
  type: "Feature",
  properties,
  geometry,
});

// The alternative: one dashed piece per leg in its sail's colour (white without sails), and its end.
export function alternativeFeatures(a: NearAnswer): GeoJSON.FeatureCollection {
  const path = unwrap(Array.isArray(a.path) ? a.path : []);
  const features: GeoJSON.Feature[] = [];
  for (let i = 0; i + 1 < path.length; i++) {
    const sail = a.sails?.[i];
    features.push(
      feature(
        { type: "LineString", coordinates: [path[i], path[i + 1]] },
        { kind: "line", color: sail === undefined ? "#ffffff" : sailColour(sail) },
      ),
    );
  }
  if (Number.isFinite(a.lat) && Number.isFinite(a.lon))
    features.push(feature({ type: "Point", coordinates: [a.lon, a.lat] }, { kind: "end" }));
  return { type: "FeatureCollection", features };
}

type Way = { lat: number; lon: number; left?: number; away?: number; path?: [number, number][] };
const isWay = (w: unknown): w is Way =>
  typeof w === "object" && w !== null && Number.isFinite((w as Way).lat) && Number.isFinite((w as Way).lon);

// A mark's parts may be missing (no farthest point at that time); this API names the nearest
// point `near`, the page's own description `nearest`: either is read.
export function bestFeatures(marks: BestMark[], units: Units): GeoJSON.FeatureCollection {
  const features: GeoJSON.Feature[] = [];
  const way = (w: Way, color: string, label: string, t: string): void => {
    const path = Array.isArray(w.path) ? w.path : [];
    if (path.length > 1) features.push(feature({ type: "LineString", coordinates: unwrap(path) }, { kind: "line", color, t }));
    features.push(feature({ type: "Point", coordinates: [w.lon, w.lat] }, { kind: "end", color, label, t }));
  };
  for (const m of marks) {
    const route = m.route;
    if (!route) continue;
    const nearest: unknown = m.nearest ?? (m as { near?: unknown }).near;
    if (isWay(nearest) && Number.isFinite(nearest.left)) {
      const closer = route.left - (nearest.left as number);
      if (closer >= leastGainNm)
        way(nearest, nearestColour, translate("held.closer", { hours: m.hours, gain: gainText(closer, units) }), m.t);
    }
    const farthest: unknown = m.farthest;
    if (isWay(farthest) && Number.isFinite(farthest.away)) {
      const farther = (farthest.away as number) - route.away;
      if (farther >= leastGainNm)
        way(farthest, farthestColour, translate("held.farther", { hours: m.hours, gain: gainText(farther, units) }), m.t);
    }
  }
  return { type: "FeatureCollection", features };
}
