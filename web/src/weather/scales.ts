// The colour scales of the weather overlays: the stops of each field, the extended sinebow of the
// wind, their opacities, and the legends' ranges and ticks. The shaders take the same stops.

export type Rgb = [number, number, number];
export type Stop = [number, Rgb];
export type ScalarKind = "pressure" | "temp" | "rain" | "clouds" | "diff";

export const stops: Record<ScalarKind, Stop[]> = {
  pressure: [
    [920, [40, 0, 0]],
    [950, [187, 60, 31]],
    [965, [137, 32, 30]],
    [980, [16, 1, 43]],
    [1005, [36, 1, 93]],
    [1013, [241, 254, 18]],
    [1030, [228, 246, 223]],
    [1050, [255, 255, 255]],
  ],
  temp: [
    [-80.15, [37, 4, 42]],
    [-67.15, [41, 10, 130]],
    [-54.15, [81, 40, 40]],
    [-40, [192, 37, 149]],
    [-17.78, [70, 215, 215]],
    [0, [21, 84, 187]],
    [2, [24, 132, 14]],
    [17.85, [247, 251, 59]],
    [24.85, [235, 167, 21]],
    [37.85, [230, 71, 39]],
    [54.85, [88, 27, 67]],
  ],
  // On log10 of the value in mm/h.
  rain: [
    [Math.log10(0.1), [130, 190, 255]],
    [Math.log10(0.6), [50, 110, 245]],
    [Math.log10(2.5), [245, 225, 50]],
    [Math.log10(10), [240, 70, 40]],
    [Math.log10(30), [225, 60, 225]],
  ],
  clouds: [[0, [255, 255, 255]]],
  diff: [
    [-15, [33, 102, 172]],
    [-7.5, [103, 169, 207]],
    [-2.5, [209, 229, 240]],
    [0, [247, 247, 247]],
    [2.5, [253, 219, 199]],
    [7.5, [239, 138, 98]],
    [15, [178, 24, 43]],
  ],
};

export const maxStops = 11;

// Mixed linearly between stops; the end colours hold beyond the ends.
export function colourAt(scale: Stop[], value: number): Rgb {
  if (value <= scale[0][0]) return scale[0][1];
  const last = scale[scale.length - 1];
  if (value >= last[0]) return last[1];
  let i = 0;
  while (value > scale[i + 1][0]) i++;
  const [v0, c0] = scale[i];
  const [v1, c1] = scale[i + 1];
  const f = (value - v0) / (v1 - v0);
  return [0, 1, 2].map((k) => c0[k] + (c1[k] - c0[k]) * f) as Rgb;
}

// The sinebow of h in 0..1, components 0..1.
export function sinebow(h: number): Rgb {
  const r = h * 2 * Math.PI * (5 / 6) * 0.75;
  return [Math.max(0, -Math.cos(r)), Math.max(0, Math.sin(r)), Math.max(Math.cos(r), 0, -Math.sin(r))];
}

// The wind's colour of a speed in m/s, components 0..255.
export function windColour(speedMs: number): Rgb {
  const i = Math.min(speedMs / 100, 1);
  if (i <= 0.45) return sinebow(i / 0.45).map((c) => c * 255) as Rgb;
  const f = (i - 0.45) / 0.55;
  return sinebow(1).map((c) => (c + (1 - c) * f) * 255) as Rgb;
}

const clamp01 = (x: number): number => Math.min(1, Math.max(0, x));
export function smoothstep(a: number, b: number, x: number): number {
  const t = clamp01((x - a) / (b - a));
  return t * t * (3 - 2 * t);
}

export type OverlayKind = "wind" | ScalarKind;

// The opacity of a value of a field.
export function opacityOf(kind: OverlayKind, v: number): number {
  if (kind === "rain") {
    if (v <= 0) return 0;
    return (0.4 + 0.45 * clamp01((Math.log10(v) + 1) / 2.5)) * smoothstep(0.05, 0.1, v);
  }
  if (kind === "clouds") return 0.8 * clamp01(v / 100) ** 1.3;
  if (kind === "diff") return 0.4 * smoothstep(0.5, 4, Math.abs(v));
  return 0.4;
}

// The colour (0..255) and opacity of a value, as the overlay draws it.
export function paint(kind: OverlayKind, v: number): { rgb: Rgb; alpha: number } {
  if (kind === "wind") return { rgb: windColour(v), alpha: 0.4 };
  const rgb = colourAt(stops[kind], kind === "rain" ? Math.log10(Math.max(v, 1e-9)) : v);
  return { rgb, alpha: opacityOf(kind, v) };
}

export const knotMs = 1852 / 3600;
