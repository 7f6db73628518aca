// The particles' plan for a frame, worked out on the main thread: the capacity fixed at creation,
// the box new particles appear in, the share of it a regional grid covers, how many particles move
// and how many reference frames (1/120 s) have passed.

export const fullCapacity = 262_144;
export const narrowCapacity = 65_536;
export const minCount = 2_048;
export const referenceMs = 1000 / 120;
export const maxSubsteps = 16;

export const particleSettings = {
  fadeOpacity: 0.985,
  speedFactor: 0.01,
  dropRate: 0.01,
  dropRateBump: 0.02,
  pointSize: 1.4,
  maxSpeed: 25,
};

export const capacityFor = (windowWidth: number): number => (windowWidth < 700 ? narrowCapacity : fullCapacity);

// Longitudes west to east (east may pass 180), latitudes south to north.
export interface Box {
  west: number;
  east: number;
  south: number;
  north: number;
}

export const worldBox: Box = { west: -180, east: 180, south: -80, north: 80 };

const clampLat = (v: number): number => Math.min(80, Math.max(-80, v));

// The view's box: the world when zoomed out or when the view spans most of the circle, else the
// bounds widened by 15 % of their span each way.
export function spawnBox(zoom: number, bounds: Box): Box {
  const lonSpan = bounds.east - bounds.west;
  if (zoom < 3 || lonSpan >= 300) return worldBox;
  const latSpan = bounds.north - bounds.south;
  return {
    west: bounds.west - 0.15 * lonSpan,
    east: bounds.east + 0.15 * lonSpan,
    south: clampLat(bounds.south - 0.15 * latSpan),
    north: clampLat(bounds.north + 0.15 * latSpan),
  };
}

const rad = Math.PI / 180;
export const boxArea = (b: Box): number => Math.max(0, b.east - b.west) * Math.max(0, Math.sin(b.north * rad) - Math.sin(b.south * rad));

// A regional grid cuts the box to its own, trying the grid shifted by a turn either way; no overlap
// keeps the grid's box with no share.
export function cutToGrid(view: Box, grid: Box | null): { box: Box; share: number } {
  if (!grid) return { box: view, share: 1 };
  const whole = boxArea(view);
  for (const shift of [0, -360, 360]) {
    const cut: Box = {
      west: Math.max(view.west, grid.west + shift),
      east: Math.min(view.east, grid.east + shift),
      south: Math.max(view.south, grid.south),
      north: Math.min(view.north, grid.north),
    };
    if (cut.east > cut.west && cut.north > cut.south) return { box: cut, share: whole > 0 ? boxArea(cut) / whole : 0 };
  }
  return { box: grid, share: 0 };
}

export interface CountInput {
  zoom: number;
  ratio: number;
  globe: boolean;
  bufferWidth: number;
  bufferHeight: number;
  density: number;
  share: number;
  capacity: number;
}

const clamp = (v: number, lo: number, hi: number): number => Math.min(hi, Math.max(lo, v));

// The particles that move this frame: the screen's area at a constant density, times the grid's share.
export function particleCount(c: CountInput): number {
  const p = 512 * 2 ** c.zoom * c.ratio;
  const area = c.globe ? (p * p) / (2 * Math.PI) : c.zoom < 3 ? (p * p) / Math.PI : c.bufferWidth * c.bufferHeight * 1.69;
  const target = clamp(Math.round((area * 0.03 * c.density) / (c.ratio * c.ratio)), minCount, c.capacity);
  return clamp(Math.round(target * c.share), minCount, c.capacity);
}

// Reference frames since the last frame; the first frame counts one.
export function stepsSince(now: number, last: number | null): number {
  if (last === null) return 1;
  return clamp((now - last) / referenceMs, 0.1, 8);
}

export const substepsFor = (steps: number): number => Math.min(maxSubsteps, Math.ceil(2 * steps));

// The move per unit of wind (m/s) in Mercator units for the whole frame, before the latitude's stretch.
export function moveScale(velocity: number, zoom: number, ratio: number, steps: number): number {
  return (particleSettings.speedFactor * velocity * 2 ** (0.25 * (zoom - 2)) * ratio * steps) / (512 * 2 ** zoom);
}

// The chance that a particle is dropped this frame, by its normalised speed.
export function dropChance(speed: number, steps: number): number {
  const rate = clamp(particleSettings.dropRate + speed * particleSettings.dropRateBump, 0, 1);
  return 1 - (1 - rate) ** steps;
}

// The trails' opacity after this frame's fade.
export const fadeFor = (steps: number): number => particleSettings.fadeOpacity ** steps;

// The starting particles: uniform on the sphere, state 0, a random seed; four floats each.
export function initialParticles(capacity: number, random: () => number = Math.random): Float32Array {
  const out = new Float32Array(capacity * 4);
  for (let i = 0; i < capacity; i++) {
    const lat = Math.asin(2 * random() - 1);
    const y = 0.5 - Math.log(Math.tan(Math.PI / 4 + lat / 2)) / (2 * Math.PI);
    out[i * 4] = random();
    out[i * 4 + 1] = Math.min(1, Math.max(0, y));
    out[i * 4 + 2] = 0;
    out[i * 4 + 3] = random();
  }
  return out;
}
