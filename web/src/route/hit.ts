// The nearest point of a line to the pointer, in screen space. Each segment is taken on the copy of
// the world (whole turns of 360°) nearest the pointer's longitude, so that a line across the
// antimeridian is found on the copy under the pointer; a point that does not come back to itself
// through the projection (the far side of the globe) is skipped.
import { cameBack } from "../map/far_side";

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

const copies = [0, -360, 360];
// The turns of the world a kept line holds its points' projections for.
const turns = 5;
const turnsTowards = (lon: number, towards: number): number => 360 * Math.round((towards - lon) / 360);

function projected(s: Screen, lon: number, lat: number): { x: number; y: number } | null {
  const p = s.project(lon, lat);
  if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) return null;
  const back = s.unproject(p.x, p.y);
  return cameBack(back.lon, back.lat, lon, lat, 0.05) ? p : null;
}

export function nearestOnLine(
  line: [number, number][],
  pointer: { x: number; y: number; lon: number },
  s: Screen,
  maxPx: number,
): Hit | null {
  return new ScreenLine(line).nearest(pointer, s, maxPx, null);
}

// A line kept with its points as last projected: while the map's view stays the same (the caller
// names it by `view`), a pointer move over it projects nothing again. The projections are those
// nearestOnLine would make, on the same longitudes, so the hits are the very same.
export class ScreenLine {
  // Per point and turn of the world (-2 to 2 whole turns from its own longitude): the longitude
  // last projected there, and where it landed (x NaN for a point skipped).
  private lon: Float64Array;
  private x: Float64Array;
  private y: Float64Array;
  private view: unknown = null;
  // Where a point off those turns landed, for the moment.
  private farX = Number.NaN;
  private farY = Number.NaN;

  constructor(readonly line: [number, number][]) {
    this.lon = new Float64Array(line.length * turns).fill(Number.NaN);
    this.x = new Float64Array(line.length * turns);
    this.y = new Float64Array(line.length * turns);
  }

  // view: anything equal (===) while the map's view is unchanged, or null for a view not known.
  nearest(pointer: { x: number; y: number; lon: number }, s: Screen, maxPx: number, view: unknown): Hit | null {
    const line = this.line;
    if (view === null || view !== this.view) {
      this.lon.fill(Number.NaN);
      this.view = view;
    }
    let best: Hit | null = null;
    const one = (index: number, ax: number, ay: number, bx: number, by: number): void => {
      const dx = bx - ax;
      const dy = by - ay;
      const len = dx * dx + dy * dy;
      const share = len === 0 ? 0 : Math.min(1, Math.max(0, ((pointer.x - ax) * dx + (pointer.y - ay) * dy) / len));
      const x = ax + share * dx;
      const y = ay + share * dy;
      const px = Math.hypot(pointer.x - x, pointer.y - y);
      if (px <= maxPx && (!best || px < best.px)) best = { index, share, x, y, px };
    };
    // Point i projected at lon: its slot, projected unless it stands there already; -1 for a
    // point skipped, -2 for one off the kept turns (then in farX, farY).
    const at = (i: number, lon: number): number => {
      const turn = Math.round((lon - line[i][0]) / 360);
      if (turn < -2 || turn > 2) {
        const p = projected(s, lon, line[i][1]);
        if (!p) return -1;
        this.farX = p.x;
        this.farY = p.y;
        return -2;
      }
      const j = i * turns + turn + 2;
      if (this.lon[j] !== lon) {
        this.lon[j] = lon;
        const p = projected(s, lon, line[i][1]);
        this.x[j] = p ? p.x : Number.NaN;
        this.y[j] = p ? p.y : Number.NaN;
      }
      return Number.isNaN(this.x[j]) ? -1 : j;
    };
    if (line.length === 1) {
      const lon = line[0][0] + turnsTowards(line[0][0], pointer.lon);
      for (const k of copies) {
        const j = at(0, lon + k);
        if (j === -2) one(0, this.farX, this.farY, this.farX, this.farY);
        else if (j >= 0) one(0, this.x[j], this.y[j], this.x[j], this.y[j]);
      }
      return best;
    }
    for (let i = 0; i + 1 < line.length; i++) {
      const lon1 = line[i][0];
      let lon2 = line[i + 1][0];
      // The segment's short way round, then the whole of it moved towards the pointer.
      if (lon2 - lon1 > 180) lon2 -= 360;
      else if (lon2 - lon1 < -180) lon2 += 360;
      // The neighbouring turns too: a pointer's longitude may come wrapped into -180..180.
      const shift = turnsTowards((lon1 + lon2) / 2, pointer.lon);
      for (const k of copies) {
        const a = at(i, lon1 + shift + k);
        if (a === -1) continue;
        let ax = 0;
        let ay = 0;
        if (a === -2) {
          ax = this.farX;
          ay = this.farY;
        } else {
          ax = this.x[a];
          ay = this.y[a];
        }
        const b = at(i + 1, lon2 + shift + k);
        if (b === -1) continue;
        if (b === -2) one(i, ax, ay, this.farX, this.farY);
        else one(i, ax, ay, this.x[b], this.y[b]);
      }
    }
    return best;
  }
}
