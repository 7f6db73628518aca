// The nearest point of a line to the pointer, in screen space. Each segment is taken on the copy of
// the world (whole turns of 360°) nearest the pointer's longitude, so that a line across the
// antimeridian is found on the copy under the pointer; a point that does not come back to itself
// through the projection (the far side of the globe) is skipped.
export interface Screen {
  project(lon: number, lat: number): { x: number; y: number };
  unproject(x: number, y: number): { lon: number; lat: number };
}

export interface Hit {
  // The segment's first index and the share of the way to the next point.
  index: number;
  share: number;
  x: number;
  y: number;
  px: number;
}

const turnsTowards = (lon: number, towards: number): number => 360 * Math.round((towards - lon) / 360);

function projected(s: Screen, lon: number, lat: number): { x: number; y: number } | null {
  const p = s.project(lon, lat);
  if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) return null;
  const back = s.unproject(p.x, p.y);
  const dLon = Math.abs(((((back.lon - lon) % 360) + 540) % 360) - 180);
  return dLon <= 0.05 && Math.abs(back.lat - lat) <= 0.05 ? p : null;
}

export function nearestOnLine(
  line: [number, number][],
  pointer: { x: number; y: number; lon: number },
  s: Screen,
  maxPx: number,
): Hit | null {
  let best: Hit | null = null;
  const one = (index: number, a: { x: number; y: number }, b: { x: number; y: number }): void => {
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const len = dx * dx + dy * dy;
    const share = len === 0 ? 0 : Math.min(1, Math.max(0, ((pointer.x - a.x) * dx + (pointer.y - a.y) * dy) / len));
    const x = a.x + share * dx;
    const y = a.y + share * dy;
    const px = Math.hypot(pointer.x - x, pointer.y - y);
    if (px <= maxPx && (!best || px < best.px)) best = { index, share, x, y, px };
  };
  if (line.length === 1) {
    const p = line[0];
    for (const k of [0, -360, 360]) {
      const a = projected(s, p[0] + turnsTowards(p[0], pointer.lon) + k, p[1]);
      if (a) one(0, a, a);
    }
    return best;
  }
  for (let i = 0; i + 1 < line.length; i++) {
    const [lon1, lat1] = line[i];
    let lon2 = line[i + 1][0];
    // The segment's short way round, then the whole of it moved towards the pointer.
    if (lon2 - lon1 > 180) lon2 -= 360;
    else if (lon2 - lon1 < -180) lon2 += 360;
    // The neighbouring turns too: a pointer's longitude may come wrapped into -180..180.
    const shift = turnsTowards((lon1 + lon2) / 2, pointer.lon);
    for (const k of [0, -360, 360]) {
      const a = projected(s, lon1 + shift + k, lat1);
      const b = projected(s, lon2 + shift + k, line[i + 1][1]);
      if (a && b) one(i, a, b);
    }
  }
  return best;
}
