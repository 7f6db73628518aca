// The isochrones to draw: where the front did not move (at a coast, against the wind) its points
// would be drawn over the previous ones, so they are hidden; lines break there and across gaps.
// A 10-day route holds some 450 000 isochrone points. Each front is read once into flat arrays
// with its cosines and flat-frame places, so no point is projected twice; the lookups keep small
// integer cell keys in typed arrays; the points of the last 6 hours sit in two small tables (the
// fronts of at most 6 hours each), which stay in the processor's cache.
import { earthNm } from "./geo";

export interface TimedLines {
  t: number;
  lines: [number, number][][];
}

type Line = [number, number][];

const sixHours = 6 * 3_600_000;
const rad = Math.PI / 180;
const tau = 2 * Math.PI;
// Cell indexes stay within ±16 384 (1 NM cells span ±10 800 east–west): one small integer a cell.
const key = (ix: number, iy: number): number => (ix + 16_384) * 32_768 + (iy + 16_384);
// A degree of latitude is at least this many NM on the sphere: a bound that needs no trigonometry.
const nmPerDegree = 60;

// The haversine of 1 NM, less and more a margin far above its rounding.
const oneNmHaversine = Math.sin(1 / (2 * earthNm)) ** 2;
const oneNmInside = oneNmHaversine * (1 - 1e-9);
const oneNmOutside = oneNmHaversine * (1 + 1e-9);

// The k-th smallest of a[lo..hi] (Hoare's selection), the array reordered around it.
function select(a: Float64Array, k: number): number {
  let lo = 0;
  let hi = a.length - 1;
  while (lo < hi) {
    const pivot = a[(lo + hi) >> 1];
    let i = lo;
    let j = hi;
    while (i <= j) {
      while (a[i] < pivot) i++;
      while (a[j] > pivot) j--;
      if (i <= j) {
        const t = a[i];
        a[i] = a[j];
        a[j] = t;
        i++;
        j--;
      }
    }
    if (k <= j) hi = j;
    else if (k >= i) lo = i;
    else return a[k];
  }
  return a[k];
}

// The median of lengths (no NaN among them), without sorting them all.
function median(values: Float64Array): number {
  const n = values.length;
  if (n === 0) return 0;
  const s = values.slice();
  const m = n >> 1;
  const upper = select(s, m);
  if (n % 2) return upper;
  // The largest of those left below the upper middle.
  let lower = s[0];
  for (let i = 1; i < m; i++) if (s[i] > lower) lower = s[i];
  return (lower + upper) / 2;
}

const breakOf = (lengths: Float64Array): number => Math.max(5, 4 * median(lengths));

// Twice the room, the numbers kept.
function grown(a: Float64Array<ArrayBuffer>): Float64Array<ArrayBuffer> {
  const b = new Float64Array(2 * a.length);
  b.set(a);
  return b;
}

// Room for n numbers, the old ones not kept: the array itself, or a larger one.
const room = (a: Float64Array<ArrayBuffer>, n: number): Float64Array<ArrayBuffer> =>
  a.length >= n ? a : new Float64Array(Math.max(n, 2 * a.length));

// One isochrone read flat: each point's place, cosine of latitude and flat-frame coordinates, the
// length of the segment that ends at it (NaN for a line's first point), and where its lines start.
class Front {
  lon = new Float64Array(4096);
  lat = new Float64Array(4096);
  cos = new Float64Array(4096);
  x = new Float64Array(4096);
  y = new Float64Array(4096);
  length = new Float64Array(4096);
  // The segments' lengths alone, line after line.
  segments = new Float64Array(4096);
  n = 0;
  segmentCount = 0;

  read(lines: Line[]): void {
    let n = 0;
    for (const line of lines) n += line.length;
    this.lon = room(this.lon, n);
    this.lat = room(this.lat, n);
    this.cos = room(this.cos, n);
    this.x = room(this.x, n);
    this.y = room(this.y, n);
    this.length = room(this.length, n);
    this.segments = room(this.segments, n);
    const { lon, lat, cos, x, y, length, segments } = this;
    let i = 0;
    let s = 0;
    for (const line of lines) {
      for (let j = 0; j < line.length; j++, i++) {
        const p = line[j];
        const lo = p[0];
        const la = p[1];
        const c = Math.cos(la * rad);
        lon[i] = lo;
        lat[i] = la;
        cos[i] = c;
        x[i] = (((lo + 540) % 360) - 180) * 60 * c;
        y[i] = la * 60;
        if (j === 0) length[i] = Number.NaN;
        else {
          // distance(), written out: a double returned from a call that is not inlined is boxed.
          const dLat = (la - lat[i - 1]) * rad;
          const dLon = (lo - lon[i - 1]) * rad;
          const h = Math.sin(dLat / 2) ** 2 + cos[i - 1] * c * Math.sin(dLon / 2) ** 2;
          segments[s++] = length[i] = 2 * earthNm * Math.asin(Math.min(1, Math.sqrt(h)));
        }
      }
    }
    this.n = n;
    this.segmentCount = s;
  }

  breakLength(): number {
    return breakOf(this.segments.subarray(0, this.segmentCount));
  }
}

export function breakLength(lines: Line[]): number {
  const f = new Front();
  f.read(lines);
  return f.breakLength();
}

// Lists of numbers by cell, in typed arrays: an open-addressed table of cell keys, each slot the
// head of a chain of entries, newest first. Nothing per cell for the garbage collector.
class CellChains {
  private keys: Int32Array;
  private heads: Int32Array;
  next: Int32Array;
  values: Int32Array;
  private used = 0;
  private shift: number;
  count = 0;

  constructor(slots: number, entries: number) {
    const size = 2 ** Math.ceil(Math.log2(Math.max(16, slots * 2)));
    this.shift = 32 - Math.log2(size);
    this.keys = new Int32Array(size).fill(-1);
    this.heads = new Int32Array(size);
    this.next = new Int32Array(Math.max(16, entries));
    this.values = new Int32Array(Math.max(16, entries));
  }

  clear(): void {
    if (this.used > 0) this.keys.fill(-1);
    this.used = 0;
    this.count = 0;
  }

  // The product's high bits: its low ones follow the key's low bits alone (the row of the cell).
  private slot(k: number): number {
    const mask = this.keys.length - 1;
    let i = Math.imul(k, 0x9e3779b1) >>> this.shift;
    while (this.keys[i] !== -1 && this.keys[i] !== k) i = (i + 1) & mask;
    return i;
  }

  add(k: number, value: number): void {
    if (this.count === this.next.length) {
      const next = new Int32Array(this.count * 2);
      next.set(this.next);
      this.next = next;
      const values = new Int32Array(this.count * 2);
      values.set(this.values);
      this.values = values;
    }
    let i = this.slot(k);
    if (this.keys[i] === -1) {
      if (2 * (this.used + 1) > this.keys.length) {
        this.grow();
        i = this.slot(k);
      }
      this.keys[i] = k;
      this.heads[i] = -1;
      this.used++;
    }
    this.next[this.count] = this.heads[i];
    this.values[this.count] = value;
    this.heads[i] = this.count++;
  }

  // The newest entry of the cell, or -1; then `next` of each entry.
  first(k: number): number {
    if (this.used === 0) return -1;
    const i = this.slot(k);
    return this.keys[i] === -1 ? -1 : this.heads[i];
  }

  private grow(): void {
    const keys = this.keys;
    const heads = this.heads;
    this.keys = new Int32Array(keys.length * 2).fill(-1);
    this.heads = new Int32Array(keys.length * 2);
    this.shift--;
    for (let j = 0; j < keys.length; j++) {
      if (keys[j] === -1) continue;
      const i = this.slot(keys[j]);
      this.keys[i] = keys[j];
      this.heads[i] = heads[j];
    }
  }
}

// The previous isochrone's segments no longer than its break length, each over the 2 NM cells its
// box (widened by the reach) covers. A point looks in its own cell. The cells are kept in buckets of
// 4 × 4 (8 NM), each segment filed once a bucket with its cell range: one entry where its cells
// would make several, then the exact range checked.
const segmentBucket = 2;
const reach = 0.4;
// The square of the reach less and more a margin far above the rounding of a sum of squares.
const reachInside = reach * reach * (1 - 1e-9);
const reachOutside = reach * reach * (1 + 1e-9);
class SegmentGrid {
  private cells = new CellChains(1 << 13, 1 << 15);
  private front: Front | null = null;
  private x0 = new Int32Array(4096);
  private x1 = new Int32Array(4096);
  private y0 = new Int32Array(4096);
  private y1 = new Int32Array(4096);

  fill(f: Front, limit: number): void {
    this.cells.clear();
    this.front = f;
    if (this.x0.length < f.n) {
      const n = Math.max(f.n, 2 * this.x0.length);
      this.x0 = new Int32Array(n);
      this.x1 = new Int32Array(n);
      this.y0 = new Int32Array(n);
      this.y1 = new Int32Array(n);
    }
    const { x, y, length } = f;
    for (let i = 1; i < f.n; i++) {
      // A line's first point ends no segment; a segment longer than the break length is not one.
      if (!(length[i] <= limit)) continue;
      const ax = x[i - 1];
      const bx = x[i];
      const ay = y[i - 1];
      const by = y[i];
      const x0 = Math.floor((Math.min(ax, bx) - reach) / 2);
      const x1 = Math.floor((Math.max(ax, bx) + reach) / 2);
      const y0 = Math.floor((Math.min(ay, by) - reach) / 2);
      const y1 = Math.floor((Math.max(ay, by) + reach) / 2);
      // A segment across the antimeridian spans the world in this frame: it is kept out of the cells.
      if (x1 - x0 > 200) continue;
      this.x0[i] = x0;
      this.x1[i] = x1;
      this.y0[i] = y0;
      this.y1[i] = y1;
      const bx1 = x1 >> segmentBucket;
      const by0 = y0 >> segmentBucket;
      const by1 = y1 >> segmentBucket;
      for (let ix = x0 >> segmentBucket; ix <= bx1; ix++) for (let iy = by0; iy <= by1; iy++) this.cells.add(key(ix, iy), i);
    }
  }

  // Whether point i of front p lies within 0.4 NM of a segment of its cell, in the flat frame
  // around it. (Points go by index: doubles passed to a call are boxed, one allocation each.)
  within(p: Front, i: number): boolean {
    const lon = p.lon[i];
    const lat = p.lat[i];
    const cx = Math.floor(p.x[i] / 2);
    const cy = Math.floor(p.y[i] / 2);
    const c = this.cells;
    let e = c.first(key(cx >> segmentBucket, cy >> segmentBucket));
    if (e < 0) return false;
    const f = this.front as Front;
    const flon = f.lon;
    const flat = f.lat;
    const k = 60 * p.cos[i];
    for (; e >= 0; e = c.next[e]) {
      const b = c.values[e];
      if (cx < this.x0[b] || cx > this.x1[b] || cy < this.y0[b] || cy > this.y1[b]) continue;
      // Each end's smallest turn from the point, (((d % 360) + 540) % 360) - 180 with 180 for -180,
      // written out (a double returned from a call is boxed): past the first remainder the value
      // lies in (180, 900), where taking 360 or 720 off is exact, as the remainder is.
      let ta = flon[b - 1] - lon;
      if (ta >= 360 || ta <= -360) ta %= 360;
      ta += 540;
      ta = (ta >= 720 ? ta - 720 : ta >= 360 ? ta - 360 : ta) - 180;
      if (ta === -180) ta = 180;
      let tb = flon[b] - lon;
      if (tb >= 360 || tb <= -360) tb %= 360;
      tb += 540;
      tb = (tb >= 720 ? tb - 720 : tb >= 360 ? tb - 360 : tb) - 180;
      if (tb === -180) tb = 180;
      const ax = ta * k;
      const ay = (flat[b - 1] - lat) * 60;
      const bx = tb * k;
      const by = (flat[b] - lat) * 60;
      const dx = bx - ax;
      const dy = by - ay;
      const len = dx * dx + dy * dy;
      const s = len === 0 ? 0 : Math.min(1, Math.max(0, -(ax * dx + ay * dy) / len));
      const u = ax + s * dx;
      const v = ay + s * dy;
      // The square first, with a margin far above its rounding; the exact length at the edge.
      const q = u * u + v * v;
      if (q < reachInside) return true;
      if (q <= reachOutside && Math.hypot(u, v) <= reach) return true;
    }
    return false;
  }
}

// Points with their times and 1 NM cells. A place looks at the points of its cell and the eight
// around it; the cells are kept in buckets of 8 × 8, each point filed once, and a bucket's points
// are told apart by their cells.
const pointBucket = 3;
class PointTable {
  cells = new CellChains(1 << 12, 1 << 14);
  lat = new Float64Array(1 << 14);
  lon = new Float64Array(1 << 14);
  cos = new Float64Array(1 << 14);
  t = new Float64Array(1 << 14);
  ix = new Int32Array(1 << 14);
  iy = new Int32Array(1 << 14);
  n = 0;

  clear(): void {
    this.cells.clear();
    this.n = 0;
  }

  // Every point of a front, at time t.
  add(f: Front, t: number): void {
    while (this.n + f.n > this.lat.length) {
      this.lat = grown(this.lat);
      this.lon = grown(this.lon);
      this.cos = grown(this.cos);
      this.t = grown(this.t);
      const ix = new Int32Array(this.lat.length);
      ix.set(this.ix);
      this.ix = ix;
      const iy = new Int32Array(this.lat.length);
      iy.set(this.iy);
      this.iy = iy;
    }
    for (let j = 0; j < f.n; j++) {
      const i = this.n++;
      this.lat[i] = f.lat[j];
      this.lon[i] = f.lon[j];
      this.cos[i] = f.cos[j];
      this.t[i] = t;
      const ix = Math.floor(f.x[j]);
      const iy = Math.floor(f.y[j]);
      this.ix[i] = ix;
      this.iy[i] = iy;
      this.cells.add(key(ix >> pointBucket, iy >> pointBucket), i);
    }
  }

  // Whether a point of the window [since, before) lies within 1 NM of point i of front p, whose
  // cell is (ix, iy).
  near(p: Front, i: number, ix: number, iy: number, ordered: boolean): boolean {
    if (this.n === 0) return false;
    const lat = p.lat[i];
    const lon = p.lon[i];
    const cosLat = p.cos[i];
    const since = this.since;
    const before = this.before;
    const c = this.cells;
    const bx1 = (ix + 1) >> pointBucket;
    const by0 = (iy - 1) >> pointBucket;
    const by1 = (iy + 1) >> pointBucket;
    for (let bx = (ix - 1) >> pointBucket; bx <= bx1; bx++) {
      for (let by = by0; by <= by1; by++) {
        for (let e = c.first(key(bx, by)); e >= 0; e = c.next[e]) {
          const k = c.values[e];
          const t = this.t[k];
          if (t < since) {
            if (ordered) break;
            continue;
          }
          if (t >= before) continue;
          const dx = this.ix[k] - ix;
          const dy = this.iy[k] - iy;
          if (dx < -1 || dx > 1 || dy < -1 || dy > 1) continue;
          const lat2 = this.lat[k];
          if (Math.abs(lat2 - lat) * nmPerDegree > 1) continue;
          // The haversine against that of 1 NM first, with a margin far above its rounding; the
          // distance itself only at the very edge.
          const dLat = (lat2 - lat) * rad;
          const dLon = (this.lon[k] - lon) * rad;
          const h = Math.sin(dLat / 2) ** 2 + cosLat * this.cos[k] * Math.sin(dLon / 2) ** 2;
          if (h < oneNmInside) return true;
          if (h <= oneNmOutside && 2 * earthNm * Math.asin(Math.min(1, Math.sqrt(h))) <= 1) return true;
        }
      }
    }
    return false;
  }

  // The window of times the next lookups take.
  since = 0;
  before = 0;
}

// The points seen so far. With the isochrones in time order, a table holds the fronts of at most
// 6 hours from its first; the one before it is kept, and older ones (all more than 6 hours before
// any front still to come) are dropped. Out of order, one table holds them all.
class SeenPoints {
  private older = new PointTable();
  private newer = new PointTable();
  private newerFrom = Number.NEGATIVE_INFINITY;

  constructor(private readonly ordered: boolean) {}

  add(f: Front, t: number): void {
    if (this.ordered && this.newer.n > 0 && t >= this.newerFrom + sixHours) {
      [this.older, this.newer] = [this.newer, this.older];
      this.newer.clear();
    }
    if (this.newer.n === 0) this.newerFrom = t;
    this.newer.add(f, t);
  }

  // The window of times the next lookups take: [since, before).
  window(since: number, before: number): void {
    this.older.since = this.newer.since = since;
    this.older.before = this.newer.before = before;
  }

  near(p: Front, i: number): boolean {
    const ix = Math.floor(p.x[i]);
    const iy = Math.floor(p.y[i]);
    return this.newer.near(p, i, ix, iy, this.ordered) || this.older.near(p, i, ix, iy, this.ordered);
  }
}

export function thinIsochrones(isochrones: TimedLines[], start: { lat: number; lon: number }): TimedLines[] {
  const out: TimedLines[] = [];
  const seen = new SeenPoints(isochrones.every((iso, i) => i === 0 || iso.t >= isochrones[i - 1].t));
  // The distance and bearing from the start, with the start's own terms worked out once.
  const p1 = start.lat * rad;
  const cosStart = Math.cos(p1);
  const sinStart = Math.sin(p1);
  // The previous isochrone's segments, and the grid filled next from this one's.
  let previous: SegmentGrid | null = null;
  let spare = new SegmentGrid();
  let front = new Front();
  let spareFront = new Front();
  for (const iso of isochrones) {
    front.read(iso.lines);
    const limit = front.breakLength();
    const { lon, lat, cos, length } = front;
    seen.window(iso.t - sixHours, iso.t);
    const kept: Line[] = [];
    let i = 0;
    for (const line of iso.lines) {
      // The visible run under way: from `from` to the point before j. The last visible point's
      // distance and bearing from the start are kept; it is always the one just before in the
      // line (a hidden point ends the run), so their gap is the segment's length.
      let from = 0;
      let lastD = 0;
      let lastB = 0;
      for (let j = 0; j < line.length; j++, i++) {
        const la = lat[i];
        const lo = lon[i];
        const c = cos[i];
        const hidden = previous?.within(front, i) || seen.near(front, i);
        if (hidden) {
          if (j - from >= 2) kept.push(line.slice(from, j));
          from = j + 1;
          continue;
        }
        // distance() from the start and bearing(), written out.
        const dLat = (la - start.lat) * rad;
        const dLon = (lo - start.lon) * rad;
        const h = Math.sin(dLat / 2) ** 2 + cosStart * c * Math.sin(dLon / 2) ** 2;
        const d = 2 * earthNm * Math.asin(Math.min(1, Math.sqrt(h)));
        const p2 = la * rad;
        const by = Math.sin(dLon) * c;
        const bx = cosStart * Math.sin(p2) - sinStart * c * Math.cos(dLon);
        const turned = Math.atan2(by, bx) + tau;
        const b = turned >= tau ? turned - tau : turned;
        if (j > from) {
          let db = Math.abs(b - lastB);
          if (db > Math.PI) db = tau - db;
          if (length[i] > limit || Math.abs(d - lastD) > 3 * Math.min(d, lastD) * db + 1) {
            if (j - from >= 2) kept.push(line.slice(from, j));
            from = j;
          }
        }
        lastD = d;
        lastB = b;
      }
      if (line.length - from >= 2) kept.push(line.slice(from));
    }
    seen.add(front, iso.t);
    spare.fill(front, limit);
    [previous, spare] = [spare, previous ?? new SegmentGrid()];
    [front, spareFront] = [spareFront, front];
    out.push({ t: iso.t, lines: kept });
  }
  return out;
}

// Thinned once per route: keyed by the answer's own list, which a route keeps for its life.
const cache = new WeakMap<object, TimedLines[]>();

export function thinnedOnce(isochrones: { t: string; lines: [number, number][][] }[], start: { lat: number; lon: number }): TimedLines[] {
  let out = cache.get(isochrones);
  if (!out) {
    out = thinIsochrones(
      isochrones.map((i) => ({ t: Date.parse(i.t), lines: i.lines })),
      start,
    );
    cache.set(isochrones, out);
  }
  return out;
}
