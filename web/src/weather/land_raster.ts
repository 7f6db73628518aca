// Land as a raster at 8 pixels a degree, filled by the even-odd rule from the land's rings, for the
// sea-only tests of the isobars' labels and the pressure centres. Built once, by scanlines: each
// row takes the crossings of the edges at its centre and fills between them in pairs.

export const rasterPerDegree = 8;

export interface LandRaster {
  width: number;
  height: number;
  cells: Uint8Array;
}

export function rasterise(rings: [number, number][][], perDegree = rasterPerDegree): LandRaster {
  const width = 360 * perDegree;
  const height = 180 * perDegree;
  const rows: number[][] = Array.from({ length: height }, () => []);
  for (const ring of rings) {
    for (let i = 0; i < ring.length; i++) {
      const [x0, y0] = ring[i] as [number, number];
      const [x1, y1] = ring[(i + 1) % ring.length] as [number, number];
      if (y0 === y1) continue;
      // Rows whose centre latitude lies in [min, max) of the edge.
      const top = Math.min(y0, y1);
      const bottom = Math.max(y0, y1);
      const first = Math.max(0, Math.ceil((90 - bottom) * perDegree - 0.5));
      const last = Math.min(height - 1, Math.floor((90 - top) * perDegree - 0.5));
      for (let r = first; r <= last; r++) {
        const lat = 90 - (r + 0.5) / perDegree;
        if (lat < top || lat >= bottom) continue;
        const lon = x0 + ((lat - y0) / (y1 - y0)) * (x1 - x0);
        (rows[r] as number[]).push((lon + 180) * perDegree);
      }
    }
  }
  const cells = new Uint8Array(width * height);
  rows.forEach((xs, r) => {
    xs.sort((a, b) => a - b);
    for (let k = 0; k + 1 < xs.length; k += 2) {
      const from = Math.max(0, Math.ceil((xs[k] as number) - 0.5));
      const to = Math.min(width - 1, Math.floor((xs[k + 1] as number) - 0.5));
      if (to >= from) cells.fill(1, r * width + from, r * width + to + 1);
    }
  });
  return { width, height, cells };
}

export function onLand(raster: LandRaster, lon: number, lat: number): boolean {
  const per = raster.width / 360;
  const wrapped = ((((lon + 180) % 360) + 360) % 360) - 180;
  const c = Math.min(raster.width - 1, Math.floor((wrapped + 180) * per));
  const r = Math.min(raster.height - 1, Math.max(0, Math.floor((90 - lat) * per)));
  return raster.cells[r * raster.width + c] === 1;
}

let shared: Promise<LandRaster> | null = null;

// The 1:50m land, loaded and rasterised once.
export function landRaster(): Promise<LandRaster> {
  shared ??= Promise.all([import("world-atlas/countries-50m.json"), import("../map/base_data")]).then(([atlas, base]) => {
    const topology = atlas.default as unknown as import("../map/base_data").WorldTopology;
    const land = base.landPolygons(topology, topology.objects.land);
    return rasterise(land.features.flatMap((f) => f.geometry.coordinates as [number, number][][]));
  });
  return shared;
}
