// The race list as the API answers it, in the fields the page reads.
export interface RacePoint {
  lat: number;
  lon: number;
}
export interface RaceGate {
  name: string;
  group: number;
  from: RacePoint;
  to: RacePoint;
  side: "port" | "starboard" | "any";
  display: "buoy" | "gate" | "none";
  enforced: boolean;
  rhumb: boolean;
}
export interface Race {
  id: string;
  name: string;
  boats: string[];
  missing: string[];
  state: "running" | "upcoming" | "finished";
  start: RacePoint & { time: string };
  finish: RacePoint & { radiusNm: number };
  end?: string | null;
  waypoints: (RacePoint & { name?: string })[];
  gates: RaceGate[];
  zones: { name: string; points: RacePoint[] }[];
  course: RacePoint[];
  zonesFrom: string | null;
  zonesUpdated?: string | null;
  courseNm: number | null;
  windGrid: number | null;
}
export interface RaceList {
  races: Race[];
  saved?: string | null;
  error?: string | null;
}

// The program has not fetched the list yet: no race, no saved list, no error.
export const notFetchedYet = (l: RaceList): boolean => l.races.length === 0 && !l.saved && !l.error;

// A race's boats for the page: its boats the rules know.
export const raceBoats = (r: Race): string[] => r.boats.filter((b) => !r.missing.includes(b));

// The API's answer in the page's terms: the list's state is under `list`, a race's state is its
// `status`, and names, display,
// radius and wind grid may be null or text.
export function readRaceList(answer: unknown): RaceList {
  const a = (answer ?? {}) as { races?: unknown[]; list?: { saved?: string | null; error?: string | null } };
  const races = (Array.isArray(a.races) ? a.races : []).map((x): Race => {
    const r = x as Race & { status?: Race["state"]; windGrid?: unknown };
    const grid = Number(r.windGrid);
    return {
      ...r,
      state: r.status ?? r.state ?? "running",
      boats: r.boats ?? [],
      missing: r.missing ?? [],
      finish: { ...r.finish, radiusNm: r.finish?.radiusNm ?? 0 },
      waypoints: r.waypoints ?? [],
      gates: (r.gates ?? []).map((g) => ({ ...g, name: g.name ?? "", display: g.display ?? "none", side: g.side ?? "any" })),
      zones: (r.zones ?? []).map((z) => ({ name: z.name ?? "", points: z.points ?? [] })),
      course: r.course ?? [],
      zonesFrom: r.zonesFrom ?? null,
      courseNm: typeof r.courseNm === "number" ? r.courseNm : null,
      windGrid: r.windGrid === null || r.windGrid === undefined || !Number.isFinite(grid) ? null : grid,
    };
  });
  return { races, saved: a.list?.saved ?? null, error: a.list?.error ?? null };
}
