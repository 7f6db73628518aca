// GeoJSON for web maps and QGIS: the track first (split at the antimeridian, since GeoJSON
// readers draw a segment from 179 to −179 across the whole world), then a feature per point.
import type { RouteToWrite } from "./route";
import { instant, modelOf, normalLon, rounded, routeName, sailLabel, utcTime } from "./values";

type Position = [number, number];

const band = (lon: number): number => Math.floor((lon + 180) / 360);

// The lines of the track in raw longitudes, cut where consecutive points lie in different 360°
// bands: the line ends at ±180 on the side it leaves and the next begins on the other side.
export function splitAtAntimeridian(points: { lat: number; lon: number }[]): Position[][] {
  const lines: Position[][] = [];
  let line: Position[] = [];
  points.forEach((p, i) => {
    if (i > 0) {
      const q = points[i - 1];
      const from = band(q.lon);
      const to = band(p.lon);
      if (from !== to) {
        // The edge between the bands nearest the earlier point, in its raw longitude.
        const edge = to > from ? (from + 1) * 360 - 180 : from * 360 - 180;
        const f = p.lon === q.lon ? 0 : (edge - q.lon) / (p.lon - q.lon);
        const lat = rounded(q.lat + f * (p.lat - q.lat), 5);
        const leaving = to > from ? 180 : -180;
        line.push([leaving, lat]);
        lines.push(line);
        line = [[-leaving, lat]];
      }
    }
    line.push([rounded(p.lon - 360 * band(p.lon), 5), rounded(p.lat, 5)]);
  });
  if (line.length) lines.push(line);
  return lines;
}

export function writeGeoJson(route: RouteToWrite): string {
  const a = route.answer;
  const lines = splitAtAntimeridian(a.points);
  const track = {
    type: "Feature",
    properties: {
      name: routeName(route),
      boat: a.boat,
      options: a.options ?? "",
      start: utcTime(instant(a.start)),
      end: utcTime(instant(a.end)),
      status: a.status,
      model: modelOf(route),
      run: a.run?.cycle ? utcTime(instant(a.run.cycle)) : null,
    },
    geometry: lines.length > 1 ? { type: "MultiLineString", coordinates: lines } : { type: "LineString", coordinates: lines[0] ?? [] },
  };
  const steps = a.points.map((p) => ({
    type: "Feature",
    properties: {
      time: utcTime(instant(p.t)),
      heading: rounded(p.heading, 1),
      twa: rounded(p.twa, 1),
      tack: p.tack,
      sail: sailLabel(p.sail),
      speedKt: rounded(p.speed, 2),
      twsKt: rounded(p.tws, 2),
      twd: rounded(p.twd, 1),
      stamina: rounded(p.stamina, 1),
      penaltySeconds: rounded(p.penalty, 0),
      maneuvers: p.maneuvers ?? [],
    },
    geometry: { type: "Point", coordinates: [rounded(normalLon(p.lon), 5), rounded(p.lat, 5)] },
  }));
  return `${JSON.stringify({ type: "FeatureCollection", features: [track, ...steps] }, null, 1)}\n`;
}
