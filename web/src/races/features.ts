// The picked race as map features: zones, course, finish circle, gate lines, points and labels.
import type { LonLat } from "../hash/view";
import { courseLine, distanceNm, finishCircle, gateLines, near } from "./geometry";
import { groupName, raceMarks } from "./marks";
import type { Race } from "./types";

const sideWord = { port: " · to port", starboard: " · to starboard", any: "" } as const;

export function raceFeatures(r: Race | null, passed: ReadonlySet<number>, when: string): GeoJSON.FeatureCollection {
  const features: GeoJSON.Feature[] = [];
  if (!r) return { type: "FeatureCollection", features };
  const add = (properties: Record<string, unknown>, geometry: GeoJSON.Geometry): void => {
    features.push({ type: "Feature", properties, geometry });
  };
  for (const z of r.zones) {
    if (z.points.length < 3) continue;
    const ring: LonLat[] = z.points.map((p) => [near(z.points[0].lon, p.lon), p.lat]);
    ring.push(ring[0]);
    add({ kind: "zone", name: z.name }, { type: "Polygon", coordinates: [ring] });
  }
  const marks = raceMarks(r);
  const course = courseLine(r, marks.length > 0 ? marks.map((m) => m.mark) : r.waypoints);
  if (course) add({ kind: "course" }, { type: "LineString", coordinates: course });
  if (r.finish.radiusNm > 0) add({ kind: "circle" }, { type: "LineString", coordinates: finishCircle(r.finish, r.finish.radiusNm) });
  for (const line of gateLines(r, passed)) {
    add({ kind: line.style, group: line.group, passed: line.passed }, { type: "LineString", coordinates: line.coordinates });
  }
  // Points in label order: start, finish, marks.
  const together = distanceNm(r.start, r.finish) <= 0.5;
  const point = (p: { lat: number; lon: number }, properties: Record<string, unknown>): void =>
    add({ ...properties, rank: features.length }, { type: "Point", coordinates: [p.lon, p.lat] });
  point(r.start, { kind: "start", label: together ? `start · finish · ${when}` : `start · ${when}` });
  if (!together) point(r.finish, { kind: "finish", label: "finish" });
  r.waypoints.forEach((w, i) => {
    point(w, { kind: "mark", label: w.name?.trim() ? w.name : `mark ${i + 1}` });
  });
  const enforced = new Set(marks.map((m) => m.group));
  for (const g of r.gates) {
    if (g.display === "none") continue;
    const name = g.name.trim() ? g.name : groupName(r, g.group);
    if (!g.enforced) {
      if (enforced.has(g.group) && g.display !== "gate") continue;
      point(g.from, { kind: "mark-off", label: name });
      continue;
    }
    const done = passed.has(g.group);
    point(g.from, { kind: "gate-mark", group: g.group, passed: done, label: done ? `${name} · passed` : `${name}${sideWord[g.side]}` });
  }
  return { type: "FeatureCollection", features };
}
