// A small route for the file tests: three points eastwards across the antimeridian (raw
// longitudes past 180, as the router gives them), a name that needs escaping, maneuvers on the
// middle point and a sail id outside 1..7 on the last.
import type { RoutePoint } from "../src/route/answer";
import type { RouteToWrite } from "../src/files/route";

// A route point some hours after midnight UTC on 16 December 2026, sailed east on port tack.
export const routePointAt = (hours: number, lon: number, lat: number, o: Partial<RoutePoint> = {}): RoutePoint => ({
  t: new Date(Date.parse("2026-12-16T00:00:00Z") + hours * 3_600_000).toISOString(),
  lat,
  lon,
  heading: 90,
  twa: -100,
  tack: "port",
  sail: 5,
  speed: 10,
  twd: 0,
  tws: 15,
  stamina: 100,
  penalty: 0,
  charged: 0,
  maneuvers: [],
  ...o,
});

export const fixtureRoute = (name = 'Tom & "Jerry" <3>'): RouteToWrite => ({
  name,
  modelName: "ECMWF IFS",
  answer: {
    start: "2026-09-29T12:40:00Z",
    end: "2026-09-29T15:10:30.500Z",
    status: "arrived",
    boat: "imoca",
    options: "lhr",
    run: { cycle: "2026-09-29T06:00:00Z", model: "ecmwf" },
    points: [
      {
        t: "2026-09-29T12:40:00Z",
        lat: 10,
        lon: 179.6,
        heading: 44.6,
        twa: 52.25,
        tack: "starboard",
        sail: 5,
        speed: 12.345,
        twd: 359.7,
        tws: 14.06,
        stamina: 98.44,
        penalty: 0,
        charged: 0,
        maneuvers: [],
      },
      {
        t: "2026-09-29T13:55:30Z",
        lat: 10.2,
        lon: 180.4,
        heading: 95,
        twa: -120,
        tack: "port",
        sail: 2,
        speed: 15,
        twd: 215.5,
        tws: 18,
        stamina: 90.04,
        penalty: 80.4,
        charged: 120.6,
        maneuvers: ["gybe", "sailChange"],
      },
      {
        t: "2026-09-29T15:10:30.500Z",
        lat: 10.5,
        lon: 181,
        heading: 95,
        twa: -119.96,
        tack: "port",
        sail: 9,
        speed: 14,
        twd: 214,
        tws: 17.5,
        stamina: 91,
        penalty: 0,
        charged: 0,
      },
    ],
  },
});
