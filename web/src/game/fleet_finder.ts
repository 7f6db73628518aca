// The finder's search over the fleet's names. Each name is folded once per fleet (case and accents
// aside), so that a search is one pass of plain substring tests that keeps only the rows shown.
import type { FleetBoat } from "./fleet";

// Case and accents aside, so that "eric" finds "Éric".
export const folded = (s: string): string => s.normalize("NFD").replace(/\p{M}/gu, "").toLocaleLowerCase();

// Printable ASCII has nothing to decompose: only its case is folded.
const plain = /^[\x20-\x7e]*$/;
const fold = (s: string): string => (plain.test(s) ? s.toLocaleLowerCase() : folded(s));

export const finderRows = 8;

export interface FleetIndex {
  boats: readonly FleetBoat[];
  // Each boat's folded name, "" for a boat without one (never found).
  names: string[];
}

export function indexFleet(boats: readonly FleetBoat[]): FleetIndex {
  return { boats, names: boats.map((b) => (b.name ? fold(b.name) : "")) };
}

interface Hit {
  b: FleetBoat;
  starts: boolean;
}

// Those starting with the text first, then by rank (unranked last), then by name; ties keep the
// fleet's order.
const before = (x: Hit, y: Hit): number =>
  Number(y.starts) - Number(x.starts) ||
  (x.b.rank ?? Number.POSITIVE_INFINITY) - (y.b.rank ?? Number.POSITIVE_INFINITY) ||
  (x.b.name ?? "").localeCompare(y.b.name ?? "");

// Names containing the text, the first rows in order and how many more there are.
export function searchFleet(index: FleetIndex, text: string): { rows: FleetBoat[]; more: number } {
  const t = fold(text.trim());
  if (!t) return { rows: [], more: 0 };
  const top: Hit[] = [];
  let hits = 0;
  const { boats, names } = index;
  for (let i = 0; i < names.length; i++) {
    const name = names[i];
    if (!name) continue;
    const at = name.indexOf(t);
    if (at < 0) continue;
    hits++;
    const hit = { b: boats[i], starts: at === 0 };
    if (top.length === finderRows && before(hit, top[finderRows - 1]) >= 0) continue;
    // After every row it does not come before, so that equal rows keep the fleet's order.
    let p = top.length;
    while (p > 0 && before(hit, top[p - 1]) < 0) p--;
    top.splice(p, 0, hit);
    if (top.length > finderRows) top.pop();
  }
  return { rows: top.map((h) => h.b), more: Math.max(0, hits - finderRows) };
}

export const findBoats = (boats: readonly FleetBoat[], text: string): { rows: FleetBoat[]; more: number } =>
  searchFleet(indexFleet(boats), text);
