// The projections towards the pointer: where they start (the open route's boat at the displayed
// time, or the router's start), the body asked of the API, the pop-over's rows and where the
// pop-over goes so that it hides the least.
import { translate } from "../i18n/messages";
import { convertDistance, unitLabelKey, type Units } from "../units/units";
import { pointTimes, sailIndex, stateAt, type RouteAnswer } from "./answer";

export interface ProjectionStart {
  lat: number;
  lon: number;
  time: number | null;
  boat: string;
  options: string;
  sail: string;
  tack: "port" | "starboard" | null;
  stamina: number;
  noStamina: boolean;
  model: string;
  windStep: number;
}

export interface ProjectionMark {
  hours: number;
  lat: number;
  lon: number;
  heading: number;
}

export interface ProjectionLine {
  kind: "heading" | "twa" | "greatCircle";
  points: [number, number][];
  hours: number;
  distance: number;
  end: string;
  off: number;
  marks: ProjectionMark[];
}

export interface ProjectionsAnswer {
  heading: number;
  twa: number;
  lines: ProjectionLine[];
}

export const projectionColours = { greatCircle: "#b9a2ff", heading: "#ffa04d", twa: "#4ee6c8" } as const;
// The pop-over lists the held heading, the held TWA, then the great circle.
export const rowOrder = ["heading", "twa", "greatCircle"] as const;

const wrapLon = (lon: number): number => ((((lon + 180) % 360) + 360) % 360) - 180;

// The boat on the open route at the displayed time, kept inside the route's span.
export function startFromRoute(a: RouteAnswer, time: number): ProjectionStart | null {
  const at = pointTimes(a.points);
  if (at.length === 0) return null;
  const t = Math.min(at[at.length - 1], Math.max(at[0], time));
  const s = stateAt(a.points, t);
  if (!s) return null;
  const extra = a as RouteAnswer & { noStamina?: boolean; run?: { step?: number } | null };
  return {
    lat: s.lat,
    lon: wrapLon(s.lon),
    time: t,
    boat: a.boat,
    options: a.options,
    sail: String(sailIndex(s.sail) + 1),
    tack: s.tack,
    stamina: Math.round(s.stamina * 10) / 10,
    noStamina: extra.noStamina === true,
    model: a.run?.model ?? "gfs",
    windStep: extra.run?.step ?? 3,
  };
}

export interface PanelStart {
  from: [number, number] | null;
  dep: number | null;
  boat: { boat: string; opt: string; sail: string; tack: "auto" | "port" | "starboard"; stamina: number };
  staminaOff: boolean;
  model: string;
  wstep: number;
}

// The router panel's start: nothing without a position; its departure, or now.
export function startFromPanel(p: PanelStart): ProjectionStart | null {
  if (!p.from) return null;
  return {
    lon: wrapLon(p.from[0]),
    lat: p.from[1],
    time: p.dep,
    boat: p.boat.boat,
    options: p.boat.opt,
    sail: p.boat.sail,
    tack: p.boat.tack === "auto" ? null : p.boat.tack,
    stamina: p.boat.stamina,
    noStamina: p.staminaOff,
    model: p.model,
    windStep: p.wstep,
  };
}

const rfc3339 = (ms: number): string => new Date(ms).toISOString().replace(/\.\d{3}Z$/, "Z");

// The body, its keys in the API's documented order, the defaults left out.
export function projectionsBody(s: ProjectionStart, to: { lat: number; lon: number }): Record<string, unknown> {
  const body: Record<string, unknown> = { boat: s.boat, options: s.options, sail: s.sail };
  if (s.tack) body.tack = s.tack;
  body.stamina = s.stamina;
  if (s.noStamina) body.noStamina = true;
  body.from = { lat: s.lat, lon: s.lon };
  body.to = { lat: to.lat, lon: wrapLon(to.lon) };
  if (s.time !== null) body.time = rfc3339(s.time);
  if (s.model !== "gfs") body.model = s.model;
  if (s.windStep !== 3) body.windStep = s.windStep;
  return body;
}

export interface PopoverRow {
  kind: ProjectionLine["kind"];
  colour: string;
  order: string;
  time: string;
  distance: string;
  end: { text: string; warning: boolean } | null;
}

const pad2 = (n: number): string => String(n).padStart(2, "0");

export function hoursText(hours: number): string {
  const total = Math.round(hours * 60);
  const h = Math.floor(total / 60);
  const m = total % 60;
  return m === 0 ? translate("projections.hours", { h }) : translate("projections.hoursMinutes", { h, m: pad2(m) });
}

const distText = (nm: number, unit: Units["distance"]): string => {
  const v = convertDistance(nm * 1852, unit);
  return `${v < 10 ? v.toFixed(1) : Math.round(v).toString()} ${translate(unitLabelKey(unit))}`;
};

// How a line ended: ashore and the run's end are warnings, the full length says nothing, any
// other stop tells how far from the pointer it came to rest when that is a mile or more.
export function endNote(line: ProjectionLine, unit: Units["distance"]): PopoverRow["end"] {
  if (line.end === "land") return { text: translate("projections.ashore"), warning: true };
  if (line.end === "wind") return { text: translate("projections.runEnds"), warning: true };
  if (line.end === "length") return null;
  return line.off >= 1 ? { text: translate("projections.offBy", { dist: distText(line.off, unit) }), warning: false } : null;
}

export function popoverRows(a: ProjectionsAnswer, unit: Units["distance"]): PopoverRow[] {
  const rows: PopoverRow[] = [];
  for (const kind of rowOrder) {
    const line = a.lines.find((l) => l.kind === kind);
    if (!line) continue;
    const order =
      kind === "heading"
        ? translate("projections.hdg", { heading: String(Math.round(a.heading) % 360).padStart(3, "0") })
        : kind === "twa"
          ? translate("projections.twaOrder", { twa: Math.round(a.twa) })
          : translate("projections.toHere");
    rows.push({
      kind,
      colour: projectionColours[kind],
      order,
      time: hoursText(line.hours),
      distance: distText(line.distance, unit),
      end: endNote(line, unit),
    });
  }
  return rows;
}

export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

const gaps = [16, 48, 96];
const sampleStepPx = 6;
const samplesPerSegment = 40;
const sampleReachPx = 6;

// The candidate boxes by rank: at each gap the two diagonal corners away from the start, the four
// sides, then the two other corners.
export function candidates(pointer: { x: number; y: number }, start: { x: number; y: number } | null, w: number, h: number): Box[] {
  const sx = start && start.x > pointer.x ? -1 : 1;
  const sy = start && start.y > pointer.y ? -1 : 1;
  const alongX = !start || Math.abs(start.x - pointer.x) >= Math.abs(start.y - pointer.y);
  const out: Box[] = [];
  for (const g of gaps) {
    const at = (dx: number, dy: number): Box => ({
      x: dx > 0 ? pointer.x + g : dx < 0 ? pointer.x - g - w : pointer.x - w / 2,
      y: dy > 0 ? pointer.y + g : dy < 0 ? pointer.y - g - h : pointer.y - h / 2,
      w,
      h,
    });
    // Away from the start: the corner beyond the pointer from it, then the one still away along
    // the axis the start lies farther on.
    const second = alongX ? at(sx, -sy) : at(-sx, sy);
    const third = alongX ? at(-sx, sy) : at(sx, -sy);
    out.push(at(sx, sy), second);
    out.push(at(1, 0), at(0, 1), at(-1, 0), at(0, -1));
    out.push(third, at(-sx, -sy));
  }
  return out;
}

const overlap = (a: Box, b: Box): number =>
  Math.max(0, Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x)) * Math.max(0, Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y));

// Points along the drawn lines every few pixels, a bounded number a segment.
export function lineSamples(lines: { x: number; y: number }[][]): { x: number; y: number }[] {
  const out: { x: number; y: number }[] = [];
  for (const line of lines) {
    for (let i = 1; i < line.length; i++) {
      const a = line[i - 1];
      const b = line[i];
      const n = Math.min(samplesPerSegment, Math.max(1, Math.ceil(Math.hypot(b.x - a.x, b.y - a.y) / sampleStepPx)));
      for (let k = 0; k < n; k++) out.push({ x: a.x + ((b.x - a.x) * k) / n, y: a.y + ((b.y - a.y) * k) / n });
    }
    const last = line.at(-1);
    if (last) out.push(last);
  }
  return out;
}

// A box's cost: its rank, what lies outside the map times its height, its overlap with the page's
// panels, and a tenth of its area for every line sample near it.
export function boxCost(box: Box, rank: number, map: { w: number; h: number }, panels: Box[], samples: { x: number; y: number }[]): number {
  const inside = overlap(box, { x: 0, y: 0, w: map.w, h: map.h });
  let cost = rank + (box.w * box.h - inside) * box.h;
  for (const p of panels) cost += overlap(box, p);
  const near: Box = { x: box.x - sampleReachPx, y: box.y - sampleReachPx, w: box.w + 2 * sampleReachPx, h: box.h + 2 * sampleReachPx };
  for (const s of samples)
    if (s.x >= near.x && s.x <= near.x + near.w && s.y >= near.y && s.y <= near.y + near.h) cost += 0.1 * box.w * box.h;
  return cost;
}

export function placePopover(
  pointer: { x: number; y: number },
  start: { x: number; y: number } | null,
  size: { w: number; h: number },
  map: { w: number; h: number },
  panels: Box[],
  samples: { x: number; y: number }[],
): Box {
  const boxes = candidates(pointer, start, size.w, size.h);
  let best = { x: pointer.x + 16, y: pointer.y + 16, w: size.w, h: size.h };
  let bestCost = Number.POSITIVE_INFINITY;
  boxes.forEach((b, rank) => {
    const c = boxCost(b, rank, map, panels, samples);
    if (c < bestCost) {
      bestCost = c;
      best = b;
    }
  });
  return best;
}

// The lines and their marks for the map: a larger capsule every 6 hours, each turned with the
// heading plus 90°.
export function projectionFeatures(a: ProjectionsAnswer): GeoJSON.FeatureCollection {
  const features: GeoJSON.Feature[] = [];
  for (const line of a.lines) {
    const colour = projectionColours[line.kind] ?? "#ffffff";
    if (line.points.length > 1)
      features.push({ type: "Feature", properties: { colour }, geometry: { type: "LineString", coordinates: line.points } });
    for (const m of line.marks)
      features.push({
        type: "Feature",
        properties: { colour, big: m.hours % 6 === 0, rotate: m.heading + 90, kind: line.kind },
        geometry: { type: "Point", coordinates: [m.lon, m.lat] },
      });
  }
  return { type: "FeatureCollection", features };
}
