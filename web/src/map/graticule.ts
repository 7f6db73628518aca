// The graticule: its line sources, built once, and the labels of its lines in the frame around the
// map, recomputed on every move.
import type { Units } from "../units/units";

export interface GraticuleLevel {
  id: string; // the source's id; the line layer is named after it
  layer: string;
  step: number;
  coarser: number | null;
  spacing: number;
  minzoom: number;
}

export const graticuleLevels: GraticuleLevel[] = [
  { id: "graticule", layer: "graticule", step: 10, coarser: null, spacing: 2, minzoom: 0 },
  { id: "graticule5", layer: "graticule-5", step: 5, coarser: 10, spacing: 2, minzoom: 4 },
  { id: "graticule1", layer: "graticule-1", step: 1, coarser: 5, spacing: 160, minzoom: 6.5 },
  { id: "graticule025", layer: "graticule-025", step: 0.25, coarser: 1, spacing: 160, minzoom: 8.5 },
  { id: "graticule005", layer: "graticule-005", step: 0.05, coarser: 0.25, spacing: 160, minzoom: 11 },
];

const r6 = (v: number): number => Math.round(v * 1e6) / 1e6;

// Multiples of a step on a coarser one, to a tolerance that floats need (0.05 steps).
const onStep = (v: number, step: number): boolean => Math.abs(v / step - Math.round(v / step)) < 1e-6;

// Points from a to b every spacing, the last at b.
function sample(a: number, b: number, spacing: number): number[] {
  const out: number[] = [];
  for (let v = a; v < b - 1e-9; v += spacing) out.push(v);
  out.push(b);
  return out;
}

type LineFeature = {
  type: "Feature";
  properties: Record<string, string>;
  geometry: { type: "LineString"; coordinates: [number, number][] };
};
export type Lines = { type: "FeatureCollection"; features: LineFeature[] };

export function graticuleLines(level: GraticuleLevel): Lines {
  const features: LineFeature[] = [];
  const count = Math.round(360 / level.step);
  const kept = (v: number): boolean => level.coarser === null || !onStep(v, level.coarser);
  for (let i = 0; i < count; i++) {
    const lon = r6(-180 + i * level.step);
    if (!kept(lon)) continue;
    const coordinates = sample(-80, 80, level.spacing).map((lat) => [lon, r6(lat)] as [number, number]);
    features.push({ type: "Feature", properties: {}, geometry: { type: "LineString", coordinates } });
  }
  const rows = Math.round(160 / level.step);
  for (let i = 0; i <= rows; i++) {
    const lat = r6(-80 + i * level.step);
    if (!kept(lat)) continue;
    const coordinates = sample(-180, 180, level.spacing).map((lon) => [r6(lon), lat] as [number, number]);
    features.push({ type: "Feature", properties: {}, geometry: { type: "LineString", coordinates } });
  }
  return { type: "FeatureCollection", features };
}

export const tropicLat = 23.4358;
export const polarLat = 66.5642;

// The equator, the tropics and the polar circles.
export function parallelLines(): Lines {
  const along = (lat: number): [number, number][] => Array.from({ length: 181 }, (_, i) => [r6(-180 + 2 * i), r6(lat)] as [number, number]);
  const line = (lat: number, kind: string): LineFeature => ({
    type: "Feature",
    properties: { kind },
    geometry: { type: "LineString", coordinates: along(lat) },
  });
  return {
    type: "FeatureCollection",
    features: [
      line(0, "equator"),
      line(tropicLat, "tropic"),
      line(-tropicLat, "tropic"),
      line(polarLat, "polar"),
      line(-polarLat, "polar"),
    ],
  };
}

// The step of the frame labels: that of the finest graticule the zoom shows.
export function labelStep(zoom: number): number {
  let step = graticuleLevels[0].step;
  for (const level of graticuleLevels) if (zoom >= level.minzoom) step = level.step;
  return step;
}

const pad2 = (n: number): string => String(n).padStart(2, "0");

export function frameLabelText(value: number, axis: "lat" | "lon", form: Units["position"]): string {
  const rounded = Math.round(value * 1e6) / 1e6;
  const letter = rounded === 0 ? "" : axis === "lat" ? (rounded < 0 ? "S" : "N") : rounded < 0 ? "W" : "E";
  const abs = Math.abs(rounded);
  if (form === "deg") return `${Math.round(abs * 100) / 100}°${letter}`;
  const totalMinutes = Math.round(abs * 60);
  const deg = Math.floor(totalMinutes / 60);
  const minutes = totalMinutes % 60;
  return `${deg}°${minutes ? `${pad2(minutes)}′` : ""}${letter}`;
}

// What the labels need of the map: its size, and its projection both ways. project answers null
// for a point that is not visible.
export interface FrameView {
  width: number;
  height: number;
  zoom: number;
  unproject(x: number, y: number): [number, number] | null;
  project(lon: number, lat: number): [number, number] | null;
}

export interface FrameLabel {
  text: string;
  at: number; // y on the left edge, x on the bottom edge
  value: number;
}

const scanPx = 6;
const charPx = 6.1;
const maxLat = 80;

const wrap = (lon: number): number => ((((lon + 180) % 360) + 360) % 360) - 180;

// The crossings of multiples of the step along one edge: [position, value].
function edgeCrossings(points: { at: number; value: number | null }[], step: number, longitudes: boolean): [number, number][] {
  const found: [number, number][] = [];
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1];
    const b = points[i];
    if (a.value === null || b.value === null) continue;
    let bv = b.value;
    if (longitudes) {
      if (bv - a.value > 180) bv -= 360;
      else if (bv - a.value < -180) bv += 360;
    }
    const lo = Math.min(a.value, bv);
    const hi = Math.max(a.value, bv);
    for (let k = Math.ceil(lo / step - 1e-9); k * step <= hi + 1e-9; k++) {
      const v = k * step;
      // A multiple exactly at a scan point counts once, as the start of the next interval.
      if (Math.abs(v - bv) < 1e-9 && i < points.length - 1) continue;
      const t = bv === a.value ? 0 : (v - a.value) / (bv - a.value);
      found.push([a.at + t * (b.at - a.at), longitudes ? wrap(v) : v]);
    }
  }
  return found;
}

// The extreme visible screen coordinate along a line of the graticule, refined by halving the
// sampling step 7 times around the best sample: pick chooses the better of two points.
function extremePoint(
  view: FrameView,
  point: (t: number) => [number, number],
  from: number,
  to: number,
  better: (a: [number, number], b: [number, number]) => boolean,
): { best: [number, number]; span: [number, number] | null } | null {
  let step = (to - from) / 72;
  let best: [number, number] | null = null;
  let bestT = 0;
  let minY = Infinity;
  let maxY = -Infinity;
  let minX = Infinity;
  let maxX = -Infinity;
  for (let t = from; t <= to + 1e-9; t += step) {
    const [lon, lat] = point(t);
    const p = view.project(lon, lat);
    if (!p) continue;
    minX = Math.min(minX, p[0]);
    maxX = Math.max(maxX, p[0]);
    minY = Math.min(minY, p[1]);
    maxY = Math.max(maxY, p[1]);
    if (!best || better(p, best)) {
      best = p;
      bestT = t;
    }
  }
  if (!best) return null;
  for (let i = 0; i < 7; i++) {
    step /= 2;
    for (const t of [bestT - step, bestT + step]) {
      if (t < from || t > to) continue;
      const [lon, lat] = point(t);
      const p = view.project(lon, lat);
      if (p && better(p, best)) {
        best = p;
        bestT = t;
      }
    }
  }
  return { best, span: [Math.max(maxX - minX, maxY - minY), maxY] };
}

// Drops labels that crowd the previous one kept, or that leave the edge.
function spaced(labels: FrameLabel[], lo: number, hi: number): FrameLabel[] {
  const sorted = [...labels].sort((a, b) => a.at - b.at);
  const kept: FrameLabel[] = [];
  for (const l of sorted) {
    if (l.at < lo || l.at > hi) continue;
    const previous = kept[kept.length - 1];
    const width = l.text.length * charPx;
    if (previous && l.at - previous.at < (previous.text.length * charPx) / 2 + width / 2 + 8) continue;
    kept.push(l);
  }
  return kept;
}

export function frameLabels(view: FrameView, form: Units["position"]): { left: FrameLabel[]; bottom: FrameLabel[] } {
  const step = labelStep(view.zoom);
  const { width, height } = view;
  const leftScan: { at: number; value: number | null }[] = [];
  for (let y = 0; y <= height; y += scanPx) leftScan.push({ at: y, value: view.unproject(0, y)?.[1] ?? null });
  const bottomScan: { at: number; value: number | null }[] = [];
  for (let x = 0; x <= width; x += scanPx) bottomScan.push({ at: x, value: view.unproject(x, height)?.[0] ?? null });

  const lats = new Map<number, number>();
  for (const [at, v] of edgeCrossings(leftScan, step, false)) if (Math.abs(v) <= maxLat + 1e-9 && !lats.has(key(v))) lats.set(key(v), at);
  const lons = new Map<number, number>();
  for (const [at, v] of edgeCrossings(bottomScan, step, true)) if (!lons.has(key(v))) lons.set(key(v), at);

  // The parallels and meridians that the edges miss (the globe's limb), within the visible range.
  const visible = visibleRange(view);
  if (visible) {
    const [latLo, latHi, lonLo, lonHi] = visible;
    for (let k = Math.ceil(Math.max(latLo, -maxLat) / step); k * step <= Math.min(latHi, maxLat); k++) {
      const lat = k * step;
      if (lats.has(key(lat))) continue;
      const found = extremePoint(
        view,
        (t) => [t, lat],
        lonLo,
        lonHi,
        (a, b) => a[0] < b[0],
      );
      if (found) lats.set(key(lat), found.best[1]);
    }
    // Not the meridians when the view spans the world: the bottom edge then meets them all.
    if (lonHi - lonLo <= 360) {
      for (let k = Math.ceil(lonLo / step); k * step <= lonHi; k++) {
        const lon = wrap(k * step);
        if (lons.has(key(lon))) continue;
        const found = extremePoint(
          view,
          (t) => [lon, t],
          -maxLat,
          maxLat,
          (a, b) => a[1] > b[1],
        );
        if (!found?.span) continue;
        if (found.best[1] >= height / 2 + 10 && found.span[0] >= 60) lons.set(key(lon), found.best[0]);
      }
    }
  }
  const left = spaced(
    [...lats].map(([k, at]) => ({ value: k / 1e6, at, text: frameLabelText(k / 1e6, "lat", form) })),
    0,
    height - 16,
  );
  const bottom = spaced(
    [...lons].map(([k, at]) => ({ value: k / 1e6, at, text: frameLabelText(k / 1e6, "lon", form) })),
    16,
    width,
  );
  return { left, bottom };
}

const key = (v: number): number => Math.round(v * 1e6);

// The latitudes and longitudes the screen shows, from a coarse grid of unprojected points.
function visibleRange(view: FrameView): [number, number, number, number] | null {
  let latLo = Infinity;
  let latHi = -Infinity;
  const lonsSeen: number[] = [];
  for (let i = 0; i <= 16; i++) {
    for (let j = 0; j <= 16; j++) {
      const p = view.unproject((view.width * i) / 16, (view.height * j) / 16);
      if (!p) continue;
      latLo = Math.min(latLo, p[1]);
      latHi = Math.max(latHi, p[1]);
      lonsSeen.push(p[0]);
    }
  }
  if (!lonsSeen.length) return null;
  const centre = view.unproject(view.width / 2, view.height / 2);
  const c = centre ? centre[0] : lonsSeen[0];
  let lonLo = Infinity;
  let lonHi = -Infinity;
  for (const lon of lonsSeen) {
    let d = lon - c;
    d = ((((d + 180) % 360) + 360) % 360) - 180;
    lonLo = Math.min(lonLo, c + d);
    lonHi = Math.max(lonHi, c + d);
  }
  const pad = labelStep(view.zoom) * 2;
  return [Math.max(-90, latLo - pad), Math.min(90, latHi + pad), lonLo - pad, lonHi + pad];
}
