// The step table that the CSV and the Excel workbook hold: a header row and one row per point.
// Cells are numbers (already rounded) or text.
import type { RouteAnswer } from "./route";
import { instant, localTime, normalLon, rounded, sailLabel, utcTime } from "./values";

export type Cell = number | string;

export const stepHeaders = [
  "time (UTC)",
  "local time",
  "hours",
  "lat",
  "lon",
  "heading",
  "TWA",
  "tack",
  "sail",
  "speed (kt)",
  "TWS (kt)",
  "TWD",
  "stamina (%)",
  "penalty left (s)",
  "penalty added (s)",
  "maneuvers",
];

// A missing or broken number is left as an empty cell rather than written as NaN.
const num = (v: number | undefined, n: number): Cell => (typeof v === "number" && Number.isFinite(v) ? rounded(v, n) : "");

export function stepRows(answer: RouteAnswer): Cell[][] {
  const start = instant(answer.start);
  const rows: Cell[][] = [stepHeaders];
  for (const p of answer.points) {
    const t = instant(p.t);
    rows.push([
      utcTime(t),
      localTime(t),
      num((t - start) / 3_600_000, 3),
      num(p.lat, 5),
      num(normalLon(p.lon), 5),
      num(p.heading, 1),
      num(p.twa, 1),
      p.tack,
      sailLabel(p.sail),
      num(p.speed, 2),
      num(p.tws, 2),
      num(p.twd, 1),
      num(p.stamina, 1),
      num(p.penalty, 0),
      num(p.charged, 0),
      (p.maneuvers ?? []).join(" "),
    ]);
  }
  return rows;
}
