// Distances and bearings on the sphere in nautical miles, and the flat local frame used for short
// distances (60 NM a degree of latitude, 60 × cos(latitude) a degree of longitude).
import { turn } from "./answer";

export const earthNm = 3440.065;
const rad = Math.PI / 180;

export function distanceNm(lat1: number, lon1: number, lat2: number, lon2: number): number {
  const dLat = (lat2 - lat1) * rad;
  const dLon = (lon2 - lon1) * rad;
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(lat1 * rad) * Math.cos(lat2 * rad) * Math.sin(dLon / 2) ** 2;
  return 2 * earthNm * Math.asin(Math.min(1, Math.sqrt(h)));
}

// Initial bearing, radians in [0, 2π).
export function bearing(lat1: number, lon1: number, lat2: number, lon2: number): number {
  const p1 = lat1 * rad;
  const p2 = lat2 * rad;
  const dl = (lon2 - lon1) * rad;
  const y = Math.sin(dl) * Math.cos(p2);
  const x = Math.cos(p1) * Math.sin(p2) - Math.sin(p1) * Math.cos(p2) * Math.cos(dl);
  return (Math.atan2(y, x) + 2 * Math.PI) % (2 * Math.PI);
}

// The distance from p to the segment ab in the flat frame around p.
export function segmentNm(p: [number, number], a: [number, number], b: [number, number]): number {
  const k = 60 * Math.cos(p[1] * rad);
  const ax = turn(p[0], a[0]) * k;
  const ay = (a[1] - p[1]) * 60;
  const bx = turn(p[0], b[0]) * k;
  const by = (b[1] - p[1]) * 60;
  const dx = bx - ax;
  const dy = by - ay;
  const len = dx * dx + dy * dy;
  const s = len === 0 ? 0 : Math.min(1, Math.max(0, -(ax * dx + ay * dy) / len));
  return Math.hypot(ax + s * dx, ay + s * dy);
}

// The flat frame's coordinates of a point, in NM, for grid cells.
export const flatX = (lon: number, lat: number): number => (((lon + 540) % 360) - 180) * 60 * Math.cos(lat * rad);
export const flatY = (lat: number): number => lat * 60;
