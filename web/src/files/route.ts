// What the file writers read of a route: the answer's fields as the API gives them (times as
// RFC 3339 text), the saved route's name and the model's display name.
export interface RoutePoint {
  t: string;
  lat: number;
  lon: number;
  heading: number;
  twa: number;
  tack: string;
  sail: number;
  speed: number;
  twd: number;
  tws: number;
  stamina: number;
  penalty: number;
  charged: number;
  maneuvers?: string[];
}

export interface RouteAnswer {
  start: string;
  end: string;
  status: string;
  boat: string;
  options?: string;
  run?: { cycle?: string; model?: string } | null;
  points: RoutePoint[];
}

export interface RouteToWrite {
  answer: RouteAnswer;
  // The saved route's name; empty for none.
  name: string;
  // The display name of the route's model ("GFS", "ECMWF IFS"…).
  modelName: string;
}
