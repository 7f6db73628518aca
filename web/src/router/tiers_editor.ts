// The custom steps editor's rows, their problems and "+ tier"; the search box's custom field.
import { stepsText, tiersProblem, type Tier } from "../hash/steps";
import { translate } from "../i18n/messages";

export interface TierRow {
  until: string; // hours typed; unused on the last row
  step: number;
}

export const rowsOf = (tiers: Tier[]): TierRow[] => tiers.map(([u, s]) => ({ until: u === null ? "" : String(u), step: s }));

export type EditorRead = { steps: string } | { problem: string };

export function readRows(rows: TierRow[]): EditorRead {
  const tiers: Tier[] = [];
  for (let i = 0; i < rows.length; i++) {
    if (i === rows.length - 1) {
      tiers.push([null, rows[i].step]);
      continue;
    }
    const text = rows[i].until.trim();
    const until = Number(text);
    if (text === "" || !Number.isFinite(until)) return { problem: translate("router.tierEnd") };
    tiers.push([until, rows[i].step]);
  }
  const problem = tiersProblem(tiers);
  return problem === null ? { steps: stepsText(tiers) } : { problem };
}

// A tier before the last, with the last's step, ending at 6, 24 or twice the largest end so far.
export function addTier(rows: TierRow[]): TierRow[] {
  if (rows.length >= 8 || rows.length === 0) return rows;
  const ends = rows
    .slice(0, -1)
    .map((r) => Number(r.until))
    .filter((n) => Number.isFinite(n) && n > 0);
  const largest = ends.length > 0 ? Math.max(...ends) : 0;
  const until = largest < 6 ? 6 : largest < 24 ? 24 : largest * 2;
  const last = rows[rows.length - 1];
  return [...rows.slice(0, -1), { until: String(until), step: last.step }, last];
}

// The search box's custom margin when it loses the focus: empty or unreadable is 60, else whole
// degrees 1 to 180.
export function boxFromField(text: string): number {
  const n = Number(text.trim());
  if (text.trim() === "" || !Number.isFinite(n)) return 60;
  return Math.min(180, Math.max(1, Math.round(n)));
}
