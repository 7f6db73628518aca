// The routes tab's list: which routes it shows (scope, model group, star), in what order, and the
// race and run headers that split it.
import { parseCycle } from "../weather/runs";
import type { RouteRecord } from "./routes_store";

export type Scope = "race" | "all";

export const raceOf = (r: RouteRecord): string | null => (typeof r.setup.race === "string" && r.setup.race ? r.setup.race : null);

// A fleet boat's route belongs to the fleet, any other to its model.
export const groupOf = (r: RouteRecord): string => (r.setup.fleetBoat ? "fleet" : r.model || "gfs");

// The groups present: the fleet, then GFS, then the other models by id.
export function groupsOf(records: RouteRecord[]): string[] {
  const present = new Set(records.map(groupOf));
  const rank = (g: string): number => (g === "fleet" ? 0 : g === "gfs" ? 1 : 2);
  return [...present].sort((a, b) => rank(a) - rank(b) || a.localeCompare(b));
}

// The chosen group, or "all" when there is no choice to make or it no longer exists.
export function groupShown(choice: string, groups: string[]): string {
  return groups.length >= 2 && groups.includes(choice) ? choice : "all";
}

export interface ListFilter {
  scope: Scope;
  race: string | null;
  group: string;
  favorites: boolean;
}

export const inScope = (r: RouteRecord, scope: Scope, race: string | null): boolean => scope === "all" || raceOf(r) === race;

// The routes listed, before sorting.
export function listed(records: RouteRecord[], f: ListFilter): RouteRecord[] {
  const inGroup = records.filter((r) => inScope(r, f.scope, f.race));
  const group = groupShown(f.group, groupsOf(inGroup));
  return inGroup.filter((r) => (group === "all" || groupOf(r) === group) && (!f.favorites || r.marked === true));
}

export type ListRow =
  | { kind: "race"; race: string | null }
  | { kind: "run"; cycle: string; model: string; race: string | null }
  | { kind: "route"; record: RouteRecord };

const cycleMs = (r: RouteRecord): number => {
  const ms = parseCycle(r.cycle);
  return Number.isNaN(ms) ? Number.NEGATIVE_INFINITY : ms;
};

// By race (the picked race first, then the others by their newest route), then by run cycle, newest
// first, GFS before other models, then by model id, then newest first; a header row starts each race
// and each run within it.
export function listRows(records: RouteRecord[], picked: string | null): ListRow[] {
  const newest = new Map<string | null, number>();
  for (const r of records) newest.set(raceOf(r), Math.max(newest.get(raceOf(r)) ?? Number.NEGATIVE_INFINITY, r.created));
  const raceRank = (race: string | null): number => (race === picked ? Number.POSITIVE_INFINITY : (newest.get(race) ?? 0));
  const sorted = [...records].sort((a, b) => {
    const ra = raceOf(a);
    const rb = raceOf(b);
    if (ra !== rb) return raceRank(rb) - raceRank(ra) || String(ra).localeCompare(String(rb));
    const ca = cycleMs(a);
    const cb = cycleMs(b);
    if (ca !== cb) return cb > ca ? 1 : -1;
    const ma = a.model || "gfs";
    const mb = b.model || "gfs";
    if (ma !== mb) return ma === "gfs" ? -1 : mb === "gfs" ? 1 : ma.localeCompare(mb);
    return b.created - a.created;
  });
  const rows: ListRow[] = [];
  let race: string | null | undefined;
  let run: string | undefined;
  for (const r of sorted) {
    if (raceOf(r) !== race) {
      race = raceOf(r);
      run = undefined;
      rows.push({ kind: "race", race });
    }
    const key = `${r.cycle}|${r.model || "gfs"}`;
    if (key !== run) {
      run = key;
      rows.push({ kind: "run", cycle: r.cycle, model: r.model || "gfs", race });
    }
    rows.push({ kind: "route", record: r });
  }
  return rows;
}

// "select all" draws the listed routes of the picked race; the others stay as they are.
export function selectAll(drawn: string[], listedRoutes: RouteRecord[], race: string | null): string[] {
  const add = listedRoutes.filter((r) => raceOf(r) === race && !drawn.includes(r.id)).map((r) => r.id);
  return [...drawn, ...add];
}

// "deselect all" undraws every route of the picked race.
export function deselectAll(drawn: string[], records: RouteRecord[], race: string | null): string[] {
  const ofRace = new Set(records.filter((r) => raceOf(r) === race).map((r) => r.id));
  return drawn.filter((id) => !ofRace.has(id));
}

// The ids kept once the list is known: those of a listed route.
export function knownIds(ids: string[], records: RouteRecord[]): string[] {
  const known = new Set(records.map((r) => r.id));
  return ids.filter((id) => known.has(id));
}
