// Where a new waypoint goes in the sequence, and the destination's place kept in step with it.
import type { LonLat, Waypoint } from "../hash/view";
import type { RouteAnswer } from "../route/answer";

// Nautical miles in a flat frame: 60 NM per degree, longitudes by the cosine of the mean latitude.
export function flatNm(a: LonLat, b: LonLat): number {
  const dLon = ((((b[0] - a[0] + 180) % 360) + 360) % 360) - 180;
  const dx = dLon * 60 * Math.cos((((a[1] + b[1]) / 2) * Math.PI) / 180);
  const dy = (b[1] - a[1]) * 60;
  return Math.hypot(dx, dy);
}

// The index in via where the point adds the least detour to the path from the start through the
// entries not passed to the destination; ties keep the earlier leg; last without a start or an end.
export function insertionIndex(
  point: LonLat,
  from: LonLat | null,
  dest: LonLat | null,
  via: Waypoint[],
  passed: ReadonlySet<number>,
): number {
  if (!from || !dest) return via.length;
  const nodes: { at: LonLat; index: number }[] = [{ at: from, index: 0 }];
  via.forEach((w, i) => {
    if (w.gate === null || !passed.has(w.gate)) nodes.push({ at: [w.lon, w.lat], index: i });
  });
  nodes.push({ at: dest, index: via.length });
  let best = via.length;
  let least = Number.POSITIVE_INFINITY;
  for (let i = 0; i + 1 < nodes.length; i++) {
    const a = nodes[i].at;
    const b = nodes[i + 1].at;
    const extra = flatNm(a, point) + flatNm(point, b) - flatNm(a, b);
    if (extra < least) {
      least = extra;
      best = nodes[i + 1].index;
    }
  }
  return best;
}

export interface Sequence {
  via: Waypoint[];
  destAfter: number | null;
}

// Inserting at or before the destination's place moves it up by one.
export function insertAt(s: Sequence, index: number, w: Waypoint): Sequence {
  const via = [...s.via.slice(0, index), w, ...s.via.slice(index)];
  return { via, destAfter: s.destAfter !== null && index <= s.destAfter ? s.destAfter + 1 : s.destAfter };
}

// Removing an entry before the destination moves it down by one.
export function removeAt(s: Sequence, index: number): Sequence {
  const via = s.via.filter((_, i) => i !== index);
  return { via, destAfter: s.destAfter !== null && index < s.destAfter ? s.destAfter - 1 : s.destAfter };
}

// The chips in order: via entries by index, and the destination ("dest") after destAfter of them,
// or last while destAfter is unset.
export type Chip = number | "dest";

export function chipsOf(s: Sequence, hasDest: boolean): Chip[] {
  const out: Chip[] = s.via.map((_, i) => i);
  if (hasDest) out.splice(s.destAfter === null ? out.length : Math.min(s.destAfter, out.length), 0, "dest");
  return out;
}

// A chip dropped before the chip at place `to` (the length: last): via and destAfter are written
// again from the new order.
export function moveChip(s: Sequence, hasDest: boolean, chip: Chip, to: number): Sequence {
  const order = chipsOf(s, hasDest);
  const from = order.indexOf(chip);
  if (from < 0) return s;
  const moved = order.filter((c) => c !== chip);
  moved.splice(from < to ? to - 1 : to, 0, chip);
  const via = moved.filter((c): c is number => c !== "dest").map((i) => s.via[i]);
  const at = moved.indexOf("dest");
  return { via, destAfter: at < 0 ? s.destAfter : at };
}

// Every free waypoint goes; the gates stay.
export function clearFree(s: Sequence): Sequence {
  let out = s;
  for (let i = s.via.length - 1; i >= 0; i--) if (s.via[i].gate === null) out = removeAt(out, i);
  return out;
}

// The via entries the route had passed by a time: flagged passed, or reached at or before it.
export function passedBy(answer: RouteAnswer, t: number, viaCount: number): number {
  const n = (answer.via ?? []).filter((v) => v.passed === true || (v.t !== null && Date.parse(v.t) <= t)).length;
  return Math.min(viaCount, n);
}

// The open route's own cases: when its via is the current one (same length, gates by their number,
// free points within 1e-6°), a point of the route at a time goes after the entries passed by then;
// any other point after those passed at the start of the route's segment nearest to it. Null when
// the via differ, and the least detour decides.
export function openRouteIndex(
  point: LonLat,
  t: number | null,
  via: Waypoint[],
  open: { via: unknown; answer: RouteAnswer } | null,
): number | null {
  if (!open) return null;
  const saved = Array.isArray(open.via) ? (open.via as { lat?: number; lon?: number; gate?: number }[]) : [];
  if (saved.length !== via.length) return null;
  const same = via.every((w, i) => {
    const s = saved[i];
    if (w.gate !== null || typeof s.gate === "number") return w.gate === (s.gate ?? null);
    return Math.abs(w.lat - (s.lat ?? Number.NaN)) <= 1e-6 && Math.abs(w.lon - (s.lon ?? Number.NaN)) <= 1e-6;
  });
  if (!same) return null;
  const a = open.answer;
  if (t !== null) return passedBy(a, t, via.length);
  const pts = a.points;
  if (pts.length < 2) return passedBy(a, Date.parse(a.start), via.length);
  // Distances in a flat frame of nautical miles around the point.
  const k = Math.cos((point[1] * Math.PI) / 180);
  const xy = (lon: number, lat: number): [number, number] => {
    const dLon = ((((lon - point[0] + 180) % 360) + 360) % 360) - 180;
    return [dLon * 60 * k, (lat - point[1]) * 60];
  };
  let best = 0;
  let least = Number.POSITIVE_INFINITY;
  for (let i = 0; i + 1 < pts.length; i++) {
    const [ax, ay] = xy(pts[i].lon, pts[i].lat);
    const [bx, by] = xy(pts[i + 1].lon, pts[i + 1].lat);
    const dx = bx - ax;
    const dy = by - ay;
    const len = dx * dx + dy * dy;
    const share = len === 0 ? 0 : Math.min(1, Math.max(0, (-ax * dx - ay * dy) / len));
    const d = Math.hypot(ax + share * dx, ay + share * dy);
    if (d < least) {
      least = d;
      best = i;
    }
  }
  return passedBy(a, Date.parse(pts[best].t), via.length);
}
