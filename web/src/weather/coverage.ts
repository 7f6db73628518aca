// The outline of a regional model's box: its four sides sampled every 0.5° or less, the east side
// taken as east + 360 when the box crosses the antimeridian.
import type { Coverage } from "./runs";

export function coverageRing(c: Coverage): [number, number][] {
  const east = c.east < c.west ? c.east + 360 : c.east;
  const side = (a: [number, number], b: [number, number]): [number, number][] => {
    const n = Math.max(1, Math.ceil(Math.max(Math.abs(b[0] - a[0]), Math.abs(b[1] - a[1])) / 0.5));
    return Array.from({ length: n }, (_, i) => [a[0] + ((b[0] - a[0]) * i) / n, a[1] + ((b[1] - a[1]) * i) / n] as [number, number]);
  };
  const corners: [number, number][] = [
    [c.west, c.north],
    [east, c.north],
    [east, c.south],
    [c.west, c.south],
  ];
  return [...corners.flatMap((p, i) => side(p, corners[(i + 1) % 4])), corners[0]];
}

export function coverageLines(boxes: Coverage[]): GeoJSON.FeatureCollection {
  return {
    type: "FeatureCollection",
    features: boxes.map((b) => ({ type: "Feature", properties: {}, geometry: { type: "LineString", coordinates: coverageRing(b) } })),
  };
}
