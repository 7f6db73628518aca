// The route tab's table: which points are rows in each view, their notes, the penalty spans and the
// night windows they fall in.
import { plural, translate } from "../i18n/messages";
import type { RouteAnswer, RoutePoint } from "./answer";
import { penaltyText } from "./popover_text";

export { penaltySpans } from "./penalty_spans";

export type TableMode = "steps" | "orders";

const pad2 = (n: number): string => String(n).padStart(2, "0");

// A point's order: what the boat is told to hold from it on.
function orderOf(p: RoutePoint): { kind: string; value: number } | null {
  if (!p.steer) return null;
  return { kind: p.steer, value: p.steer === "twa" ? p.twa : p.heading };
}

// The indexes of the points the view lists.
export function rowIndexes(answer: RouteAnswer, mode: TableMode): number[] {
  const points = answer.points;
  if (mode === "steps") return points.map((_, i) => i);
  const vias = new Set((answer.via ?? []).map((v) => v.point).filter((i): i is number => i !== null));
  const rows: number[] = [];
  for (let i = 0; i < points.length; i++) {
    const p = points[i];
    const here = orderOf(p);
    let row = i === 0 || i === points.length - 1 || vias.has(i);
    if (!row && here) {
      const before = orderOf(points[i - 1]);
      row = !before || before.kind !== here.kind || before.value !== here.value || points[i - 1].sail !== p.sail;
    } else if (!row) row = p.maneuvers.length > 0;
    if (row) rows.push(i);
  }
  return rows;
}

// The time since the start: +h:mm, or +Nd hh:mm from a day on; and its longer title.
export function sinceStart(ms: number): { text: string; title: string } {
  const total = Math.max(0, Math.floor(ms / 60_000));
  const d = Math.floor(total / 1440);
  const h = Math.floor((total % 1440) / 60);
  const m = pad2(total % 60);
  return {
    text: d > 0 ? `+${d}d${pad2(h)}:${m}` : `+${Math.floor(total / 60)}:${m}`,
    title: translate("details.sinceTitle", { d, hh: pad2(h), mm: m }),
  };
}

// What a point has to say before its row, or "" when nothing.
export function noteOf(answer: RouteAnswer, i: number): string {
  const p = answer.points[i];
  const parts: string[] = [];
  (answer.via ?? []).forEach((v, n) => {
    if (v.point !== i) return;
    if (v.name) parts.push(v.name);
    else if (v.gate !== undefined) parts.push(translate("details.gate", { n: n + 1 }));
    else parts.push(translate("details.via", { n: n + 1 }));
  });
  for (const k of p.maneuvers) parts.push(translate(`details.maneuver.${k}`));
  if (i === answer.points.length - 1) parts.push(translate(answer.status === "arrived" ? "details.arrival" : "details.end"));
  let text = parts.join(" · ");
  const charged = p.penalty + p.charged;
  if (charged > 0) text += `${text ? " " : ""}+${penaltyText(charged)}`;
  return text;
}

// Whether an instant lies in one of the night's windows.
export function inNight(answer: RouteAnswer, t: number): boolean {
  return (answer.night?.windows ?? []).some((w) => t >= Date.parse(w.from) && t < Date.parse(w.to));
}

// The counts of the summary, each in its plural.
export function countTexts(answer: RouteAnswer): string[] {
  const s = answer.summary;
  if (!s) return [];
  const out = [
    plural("details.summary.tacks", s.tacks),
    plural("details.summary.gybes", s.gybes),
    plural("details.summary.sailChanges", s.sailChanges),
  ];
  if (s.orders !== undefined) out.push(plural("details.summary.orders", s.orders));
  return out;
}

// The index of the row time nearest t (the earlier on a tie), or -1 without rows.
export function nearestRow(times: number[], t: number): number {
  let best = -1;
  for (let i = 0; i < times.length; i++) if (best < 0 || Math.abs(times[i] - t) < Math.abs(times[best] - t)) best = i;
  return best;
}
