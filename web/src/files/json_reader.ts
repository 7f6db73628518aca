// JSON files: GeoJSON of every geometry type, or else the game's track somewhere inside.
import { translate } from "../i18n/messages";
import { type LonLat, type ReadRoute, hasLine } from "./read_lines";

const geoJsonTypes = new Set(["FeatureCollection", "Feature", "LineString", "MultiLineString", "Point", "Polygon", "GeometryCollection"]);

type Json = unknown;
const isObject = (v: Json): v is Record<string, Json> => typeof v === "object" && v !== null && !Array.isArray(v);
const positions = (v: Json): LonLat[] => (Array.isArray(v) ? v.map(position) : []);
const position = (v: Json): LonLat => (Array.isArray(v) ? [v[0] as number, v[1] as number] : [Number.NaN, Number.NaN]);

function readGeoJson(top: Record<string, Json>): ReadRoute {
  const lines: LonLat[][] = [];
  const points: LonLat[] = [];
  const geometry = (g: Json): void => {
    if (!isObject(g)) return;
    if (g.type === "LineString") lines.push(positions(g.coordinates));
    else if (g.type === "MultiLineString" || g.type === "Polygon") {
      if (Array.isArray(g.coordinates)) for (const member of g.coordinates) lines.push(positions(member));
    } else if (g.type === "GeometryCollection") {
      if (Array.isArray(g.geometries)) for (const member of g.geometries) geometry(member);
    } else if (g.type === "Point") points.push(position(g.coordinates));
  };
  const features = top.type === "FeatureCollection" && Array.isArray(top.features) ? top.features : [];
  if (top.type === "FeatureCollection") for (const f of features) geometry(isObject(f) ? f.geometry : null);
  else if (top.type === "Feature") geometry(top.geometry);
  else geometry(top);
  const first = top.type === "Feature" ? top : features[0];
  const properties = isObject(first) && isObject(first.properties) ? first.properties : {};
  const name = typeof top.name === "string" ? top.name : typeof properties.name === "string" ? properties.name : "";
  return { name, kind: "route", lines: hasLine(lines) ? lines : [points] };
}

interface GamePoint {
  lat: number;
  lon: number;
  ts?: unknown;
}
const isGamePoint = (v: Json): v is GamePoint => isObject(v) && typeof v.lat === "number" && typeof v.lon === "number";

// Depth first, at most 8 levels, each object once: the first array whose entries are mostly
// positions ({lat, lon}), at least two of them.
export function findGameTrack(root: Json): GamePoint[] | null {
  const seen = new Set<object>();
  const visit = (v: Json, depth: number): GamePoint[] | null => {
    if (typeof v !== "object" || v === null || depth > 8 || seen.has(v)) return null;
    seen.add(v);
    const members = Array.isArray(v) ? v : Object.values(v);
    if (Array.isArray(v)) {
      const found = v.filter(isGamePoint);
      if (found.length >= 2 && found.length * 2 >= v.length) return found;
    }
    for (const m of members) {
      const found = visit(m, depth + 1);
      if (found) return found;
    }
    return null;
  };
  return visit(root, 1);
}

// A text that is no JSON at all is none of the files the import reads, rather than a parser's message.
function parse(text: string): Json {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(translate("files.unknown"));
  }
}

export function readJson(text: string): ReadRoute {
  const top = parse(text);
  if (isObject(top) && typeof top.type === "string" && geoJsonTypes.has(top.type)) return readGeoJson(top);
  const found = findGameTrack(top);
  if (!found) throw new Error(translate("files.noLine"));
  const sorted = found.every((p) => typeof p.ts === "number") ? [...found].sort((a, b) => (a.ts as number) - (b.ts as number)) : found;
  return { name: "", kind: "track", lines: [sorted.map((p) => [p.lon, p.lat])] };
}
