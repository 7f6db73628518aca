// A race's marks for the router: per gate group, the first enforced gate; and the via list built
// from them, kept whole when the race's gates change.
import type { Waypoint } from "../hash/view";
import type { Race, RaceGate } from "./types";

export interface RaceMark {
  group: number;
  name: string;
  mark: { lat: number; lon: number };
  side: RaceGate["side"];
}

const groupsOf = (r: Race): number[] => [...new Set(r.gates.map((g) => g.group))].sort((a, b) => a - b);

// The name of the group's first gate with a name, enforced gates first; else "gate {group}".
export function groupName(r: Race, group: number): string {
  const gates = r.gates.filter((g) => g.group === group);
  const named = [...gates.filter((g) => g.enforced), ...gates.filter((g) => !g.enforced)].find((g) => g.name.trim() !== "");
  return named ? named.name : `gate ${group}`;
}

export function raceMarks(r: Race): RaceMark[] {
  const out: RaceMark[] = [];
  for (const group of groupsOf(r)) {
    const first = r.gates.find((g) => g.group === group && g.enforced);
    if (first) out.push({ group, name: groupName(r, group), mark: first.from, side: first.side });
  }
  return out;
}

// The race's via: one gate per group, or its waypoints when it has no gates.
export function raceVia(r: Race): Waypoint[] {
  const marks = raceMarks(r);
  if (marks.length > 0) return marks.map((m) => ({ lat: m.mark.lat, lon: m.mark.lon, gate: m.group }));
  return r.waypoints.map((w) => ({ lat: w.lat, lon: w.lon, gate: null }));
}

// Each group of the race missing from via goes before the first entry of a larger group, else
// after the last of a smaller one, else first; destAfter follows the entries it counts.
export function withMissingGroups(via: Waypoint[], destAfter: number | null, r: Race): { via: Waypoint[]; destAfter: number | null } {
  let out = via;
  let after = destAfter;
  for (const m of raceMarks(r)) {
    if (out.some((w) => w.gate === m.group)) continue;
    const larger = out.findIndex((w) => w.gate !== null && w.gate > m.group);
    let index = larger;
    if (index < 0) {
      let last = -1;
      out.forEach((w, i) => {
        if (w.gate !== null && w.gate < m.group) last = i;
      });
      index = last >= 0 ? last + 1 : 0;
    }
    out = [...out.slice(0, index), { lat: m.mark.lat, lon: m.mark.lon, gate: m.group }, ...out.slice(index)];
    if (after !== null && index <= after) after += 1;
  }
  return { via: out, destAfter: after };
}
