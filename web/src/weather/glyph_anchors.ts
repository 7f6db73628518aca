// Where the wind's barbs and arrows stand: a grid of about 46 CSS px at the glyph zoom, rows at whole
// multiples of the step in latitude, points along each row spaced for the row's latitude. The anchors
// are rebuilt only when the half-step zoom, the area to 0.01° or the mode change.
import type { Box } from "./particle_plan";

export const glyphCell = 46;
export const maxAnchors = 20_000;

export function glyphZoom(zoom: number, globe: boolean, centreLat: number): number {
  const z = globe ? zoom - Math.log2(Math.max(Math.cos((centreLat * Math.PI) / 180), 0.5)) : zoom;
  return Math.floor(z * 2) / 2;
}

export const glyphStep = (glyphZoomLevel: number): number => (360 * glyphCell) / (512 * 2 ** glyphZoomLevel);

export function glyphArea(zoom: number, globe: boolean, bounds: Box): Box {
  if (globe && zoom < 3) return { west: -180, east: 180, south: -84, north: 84 };
  const lonSpan = bounds.east - bounds.west;
  const latSpan = bounds.north - bounds.south;
  const wide = lonSpan * 1.2 > 360;
  return {
    west: wide ? -180 : bounds.west - 0.1 * lonSpan,
    east: wide ? 180 : bounds.east + 0.1 * lonSpan,
    south: Math.max(-84, bounds.south - 0.1 * latSpan),
    north: Math.min(84, bounds.north + 0.1 * latSpan),
  };
}

const wrap = (lon: number): number => ((((lon + 180) % 360) + 360) % 360) - 180;

// The anchors as longitude, latitude pairs, at most maxAnchors.
export function glyphAnchors(area: Box, step: number): Float32Array {
  const out: number[] = [];
  for (let row = Math.ceil(area.south / step); row * step <= area.north; row++) {
    const lat = row * step;
    const along = step / Math.max(Math.cos((lat * Math.PI) / 180), 0.05);
    const span = Math.min(360, area.east - area.west);
    for (let col = Math.ceil(area.west / along); col * along <= area.west + span; col++) {
      if (out.length / 2 >= maxAnchors) return new Float32Array(out);
      out.push(wrap(col * along), lat);
    }
  }
  return new Float32Array(out);
}

// The key that decides whether the anchors must be rebuilt.
export const anchorKey = (z: number, area: Box, mode: string): string =>
  [z, area.west.toFixed(2), area.east.toFixed(2), area.south.toFixed(2), area.north.toFixed(2), mode].join("|");
