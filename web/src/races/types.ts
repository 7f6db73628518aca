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
  courseNm: number;
  windGrid?: number;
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
