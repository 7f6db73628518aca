// The sky of a point from its cloud cover, rain and snow, and whether the sun is down there.

export type Sky = "clear" | "partly" | "cloudy" | "overcast" | "drizzle" | "rain" | "heavy" | "snow";

export function skyOf(
  cloudPct: number | null | undefined,
  rainMmH: number | null | undefined,
  snow: number | null | undefined,
): Sky | null {
  const c = cloudPct ?? null;
  const r = rainMmH ?? null;
  if (c === null && r === null) return null;
  if (r !== null && r >= 0.1) {
    if ((snow ?? 0) >= 0.5) return "snow";
    return r < 1 ? "drizzle" : r < 4 ? "rain" : "heavy";
  }
  if (c === null) return "clear";
  return c < 20 ? "clear" : c < 60 ? "partly" : c < 90 ? "cloudy" : "overcast";
}

export const skyIcons: Record<Sky, string> = {
  clear: "☀",
  partly: "⛅",
  cloudy: "☁",
  overcast: "☁",
  drizzle: "🌦",
  rain: "🌧",
  heavy: "⛈",
  snow: "❄",
};
export const nightIcon = "☾";

const rad = Math.PI / 180;
const epoch2000 = Date.UTC(2000, 0, 1, 12);

// The sun's elevation in degrees at a place and instant, from the low-precision solar formulas
// (good to a few hundredths of a degree, plenty to tell day from night).
export function sunElevation(lat: number, lon: number, ms: number): number {
  const d = (ms - epoch2000) / 86_400_000;
  const g = (357.529 + 0.98560028 * d) * rad;
  const q = 280.459 + 0.98564736 * d;
  const lambda = (q + 1.915 * Math.sin(g) + 0.02 * Math.sin(2 * g)) * rad;
  const eps = (23.439 - 0.00000036 * d) * rad;
  const ra = Math.atan2(Math.cos(eps) * Math.sin(lambda), Math.cos(lambda));
  const dec = Math.asin(Math.sin(eps) * Math.sin(lambda));
  const gmstHours = 18.697374558 + 24.06570982441908 * d;
  const hourAngle = ((gmstHours * 15 + lon) * rad - ra) % (2 * Math.PI);
  const sinAlt = Math.sin(lat * rad) * Math.sin(dec) + Math.cos(lat * rad) * Math.cos(dec) * Math.cos(hourAngle);
  return Math.asin(Math.max(-1, Math.min(1, sinAlt))) / rad;
}

// Below −0.833° the sun's upper edge is under the horizon, refraction counted.
export const isNight = (lat: number, lon: number, ms: number): boolean => sunElevation(lat, lon, ms) < -0.833;
