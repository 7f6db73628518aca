// The finder's search over the fleet's names. Each name is folded once per fleet (case and accents
// aside), so that a search is one pass of plain substring tests that keeps only the rows shown.
import type { FleetBoat } from "./fleet";

// Case and accents aside, so that "eric" finds "Éric".
export const folded = (s: string): string => s.normalize("NFD").replace(/\p{M}/gu, "").toLocaleLowerCase();

// Printable ASCII has nothing to decompose: only its case is folded.
const plain = /^[\x20-\x7e]*$/;
export const fold = (s: string): string => (plain.test(s) ? s.toLocaleLowerCase() : folded(s));

export const finderRows = 8;

// The fleet as searched: each boat's folded name, its name, rank and the boat itself by its place.
export interface FleetIndex {
  // Each boat's folded name, "" for a boat without one (never found).
  names: readonly string[];
  name(i: number): string;
  rank(i: number): number | undefined;
  boat(i: number): FleetBoat;
}

export function indexFleet(boats: readonly FleetBoat[]): FleetIndex {
  return {
    names: boats.map((b) => (b.name ? fold(b.name) : "")),
    name: (i) => boats[i].name ?? "",
    rank: (i) => boats[i].rank,
    boat: (i) => boats[i],
  };
}

interface Hit {
  i: number;
  starts: boolean;
  rank: number;
}

// Those starting with the text first, then by rank (unranked last), then by name; ties keep the
// fleet's order.
const before = (index: FleetIndex, x: Hit, y: Hit): number =>
  Number(y.starts) - Number(x.starts) || x.rank - y.rank || index.name(x.i).localeCompare(index.name(y.i));

// Names containing the text, the first rows in order and how many more there are.
export function searchFleet(index: FleetIndex, text: string): { rows: FleetBoat[]; more: number } {
  const t = fold(text.trim());
  if (!t) return { rows: [], more: 0 };
  const top: Hit[] = [];
  let hits = 0;
  const { names } = index;
  for (let i = 0; i < names.length; i++) {
    const name = names[i];
    if (!name) continue;
    const at = name.indexOf(t);
    if (at < 0) continue;
    hits++;
    const hit = { i, starts: at === 0, rank: index.rank(i) ?? Number.POSITIVE_INFINITY };
    if (top.length === finderRows && before(index, hit, top[finderRows - 1]) >= 0) continue;
    // After every row it does not come before, so that equal rows keep the fleet's order.
    let p = top.length;
    while (p > 0 && before(index, hit, top[p - 1]) < 0) p--;
    top.splice(p, 0, hit);
    if (top.length > finderRows) top.pop();
  }
  return { rows: top.map((h) => index.boat(h.i)), more: Math.max(0, hits - finderRows) };
}

export const findBoats = (boats: readonly FleetBoat[], text: string): { rows: FleetBoat[]; more: number } =>
  searchFleet(indexFleet(boats), text);
