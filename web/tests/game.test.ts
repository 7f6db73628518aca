import { describe, expect, it } from "vitest";
import { carriedStart, followSet, followStop, gameLetters } from "../src/game/follow";
import { trackFeatures } from "../src/game/game_layer";
import { handChanges } from "../src/game/hand";
import { inRace, linkOf, playerName, type GameBoat, type GameLink } from "../src/game/link";
import type { RoutePoint } from "../src/route/answer";
import { gameOption } from "../src/ui/router/BoatSection";
import type { Locks } from "../src/ui/router/Rows";
import { gameNote, offText } from "../src/game/note";
import { defaultView } from "../src/hash/view";
import { routePointAt } from "./route_fixture";

const calc = "2026-09-10T18:00:00Z";
const t0 = Date.parse(calc);
const boat = (more: Partial<GameBoat> = {}): GameBoat => ({ race: "779_1", lat: 46, lon: -2, calcTime: calc, ...more });

describe("the answer of the game's boat", () => {
  it.each([
    ["a boat", 200, { on: true, lat: 46, lon: -2, calcTime: calc, extension: { seen: true } }, null, true],
    ["a closed tab", 200, { on: false, why: "closed", since: calc }, "closed", false],
    ["no why", 200, { on: false }, "none", false],
    ["an unknown why", 200, { on: false, why: "gone" }, "none", false],
    ["an API without the link", 404, { error: "not found" }, "none", false],
    ["not JSON", 200, null, "none", false],
    ["a server fault", 500, { error: "x" }, "none", false],
    ["a boat without a place", 200, { on: true, calcTime: calc }, "none", false],
  ])("%s", (_name, status, body, off, hasBoat) => {
    const link = linkOf(status, body);
    expect(link.off).toBe(off);
    expect(link.boat !== null).toBe(hasBoat);
    if (link.boat) expect(link.boat).not.toHaveProperty("extension");
  });

  it("a boat of another race is off elsewhere, one of the picked race stays", () => {
    const link = linkOf(200, { on: true, ...boat({ race: "800_1" }) });
    expect(inRace(link, "779_1")).toEqual({ boat: null, off: "elsewhere", since: null, extension: null });
    expect(inRace(linkOf(200, { on: true, ...boat() }), "779_1").boat?.lat).toBe(46);
  });
});

describe("the off reasons", () => {
  it.each([
    ["none", "open it in Chrome with the extension on (a tab opened before the extension needs a reload)"],
    ["closed", "the game's tab was closed"],
    ["left", "the game's page was left or reloaded"],
    ["silent", "the game's tab stopped answering: Chrome puts a tab in the background to sleep, keep the game in a window of its own"],
    ["quiet", "nothing from the extension for 2½ minutes: Chrome closed, the Mac asleep or the extension off"],
    ["elsewhere", "your boat in the game sails another race than the one picked: pick its race to follow it again"],
  ] as const)("%s", (off, text) => {
    expect(offText(off)).toBe(text);
    expect(gameNote({ boat: null, off, since: null, extension: null }, t0, "utc")).toEqual({
      text: `following the game, which is not open: ${text}; the router follows it again once it is back`,
      error: true,
    });
  });
});

describe("the game note", () => {
  it.each([
    [
      "fresh",
      boat({ sail: 5, twa: -110, options: ["foil", "hull"], stamina: 87.6 }),
      30_000,
      "following the game: its calculation of 18:00, under a minute ago · Code 0 · port tack · foils, polish · stamina 88 %",
    ],
    [
      "stale, on autosail",
      boat({ sail: 1, autosail: true, twa: 40, options: [] }),
      6 * 60_000,
      "following the game: its calculation of 18:00, 6 min ago · no newer one: the game's tab asks for the boat when it is in front · Jib on autosail · starboard tack · no options",
    ],
    [
      "an option unknown",
      boat({ options: ["winch", "turbo"] }),
      5 * 60_000,
      "following the game: its calculation of 18:00, 5 min ago · pro winches · options the app does not know: turbo",
    ],
  ])("%s", (_name, b, age, text) => {
    const note = gameNote({ boat: b, off: null, since: null, extension: null }, t0 + age, "utc");
    expect(note.text.replace(/Thu \d+\/\d+ /, "")).toBe(text);
    expect(note.error).toBe(false);
  });
});

describe("following the game", () => {
  const now = t0 + 120_000;
  it.each([
    [
      "port, a sail",
      boat({ sail: 5, twa: -100, options: ["reach", "foil", "light"], stamina: 104 }),
      false,
      { sail: "code0", tack: "port", opt: "lrf", stamina: 100 },
    ],
    [
      "starboard, autosail in the options",
      boat({ sail: 2, twa: 60, options: ["autosail", "winch"], stamina: -3 }),
      false,
      { sail: "spi", tack: "starboard", opt: "wa", stamina: 0 },
    ],
    [
      "the page's own autosail",
      boat({ sail: 1, twa: 30, options: ["hull"], stamina: 55.5 }),
      true,
      { sail: "jib", tack: "starboard", opt: "pa", stamina: 56 },
    ],
    ["no sail, no TWA", boat({ options: [] }), false, { sail: "auto", tack: "auto", opt: "", stamina: 100 }],
    ["no options sent: the player's kept", boat({ sail: 1, twa: 30 }), true, { sail: "jib", opt: "lhrfpwmjca" }],
  ])("%s", (_name, b, own, expected) => {
    const v = followSet(defaultView(), b, now, own);
    expect(v.from).toEqual([-2, 46]);
    expect(v.fromIsGame).toBe(true);
    expect(v.dep).toBe(now);
    expect(v.depIsGame).toBe(true);
    expect(v.boat).toMatchObject(expected);
  });

  it("the game's letters keep the page's order whatever the game's", () => {
    expect(gameLetters(boat({ options: ["comfortLoungePug", "autosail", "magicFurler", "heavy", "vrtexJacket"] }), false)).toBe("hmjca");
  });

  it("stopping puts back what the game set and keeps what the player changed", () => {
    const followed = followSet(defaultView(), boat({ sail: 5, twa: -100 }), now, false);
    const stopped = followStop(followed, { sail: true, tack: true });
    expect([stopped.from, stopped.dep, stopped.boat.sail, stopped.boat.tack]).toEqual([null, null, "auto", "auto"]);
    const changed = { ...followed, from: [-3, 45] as [number, number], fromIsGame: false, dep: now + 3_600_000, depIsGame: false };
    const kept = followStop(changed, { sail: false, tack: false });
    expect([kept.from, kept.dep, kept.boat.sail, kept.boat.tack]).toEqual([[-3, 45], now + 3_600_000, "code0", "port"]);
  });
});

// Degrees of arc for a distance on the sphere the router uses.
const deg = (nm: number): number => ((nm / 3440.065) * 180) / Math.PI;

describe("the start carried forward", () => {
  const moving = boat({ lat: 0, lon: 0, heading: 90, speed: 12 });
  it.each([
    ["15 min old: 3 NM east", moving, t0 + 15 * 60_000, [deg(3), 0]],
    ["half an hour old: 6 NM east", moving, t0 + 30 * 60_000, [deg(6), 0]],
    ["north at 10 kt for 30 min", boat({ lat: 0, lon: 0, heading: 0, speed: 10 }), t0 + 30 * 60_000, [0, deg(5)]],
    ["older than half an hour: where it was", moving, t0 + 31 * 60_000, [0, 0]],
    ["a calculation from the future: where it was", moving, t0 - 60_000, [0, 0]],
    ["no heading: where it was", boat({ lat: 0, lon: 0, speed: 12 }), t0 + 15 * 60_000, [0, 0]],
  ])("%s", (_name, b, now, [lon, lat]) => {
    const [x, y] = carriedStart(b, now);
    expect(x).toBeCloseTo(lon, 4);
    expect(y).toBeCloseTo(lat, 4);
  });
});

describe("the game's track", () => {
  it("one line unwrapped across the antimeridian, the boat appended when newer, orders as points", () => {
    const points = [
      { ts: Date.parse("2026-09-10T16:00:00Z"), lat: 10, lon: 179, tag: "twa" },
      { ts: Date.parse("2026-09-10T17:00:00Z"), lat: 10, lon: -179 },
    ];
    const f = trackFeatures(points, boat({ lat: 10, lon: -178 }));
    expect(f.features[0].geometry).toEqual({
      type: "LineString",
      coordinates: [
        [179, 10],
        [181, 10],
        [182, 10],
      ],
    });
    expect(f.features.filter((x) => x.properties?.kind === "order")).toHaveLength(1);
    const older = trackFeatures(points, boat({ lat: 10, lon: -178, calcTime: "2026-09-10T17:00:00Z" }));
    expect((older.features[0].geometry as GeoJSON.LineString).coordinates).toHaveLength(2);
  });
});

describe("the player row", () => {
  const ext = (player?: string): GameLink["extension"] => ({ seen: true, heardAt: calc, state: player ? { player } : {}, upSeconds: 90 });
  it.each<[string, GameLink, string | null]>([
    ["the boat's name first", { boat: boat({ name: "Skipper" }), off: null, since: null, extension: ext("Other") }, "Skipper"],
    ["the extension's player without a boat", { boat: null, off: "closed", since: null, extension: ext("Ann") }, "Ann"],
    ["a boat without a name: the extension's player", { boat: boat({ name: "" }), off: null, since: null, extension: ext("Ann") }, "Ann"],
    ["nothing known", { boat: null, off: "none", since: null, extension: null }, null],
    ["an extension without a state", { boat: null, off: "none", since: null, extension: { seen: true, heardAt: null, state: null } }, null],
  ])("%s", (_n, link, name) => expect(playerName(link)).toBe(name));
});

describe("sail changes made by hand", () => {
  const pt = (maneuvers: string[]): RoutePoint => routePointAt(0, -2, 46, { t: calc, twa: 90, tack: "starboard", sail: 1, maneuvers });
  const points = [pt([]), pt(["sailChange"]), pt(["tack"]), pt(["gybe", "sailChange"]), pt([])];
  it.each<[string, string, GameBoat | null, number]>([
    ["routed with autosail, the game without it: every sail change", "lhrfpwmjca", boat({ autosail: false, options: ["foil"] }), 2],
    ["the game on autosail by its flag", "lhrfpwmjca", boat({ autosail: true }), 0],
    ["the game on autosail by its options", "lhrfa", boat({ options: ["autosail"] }), 0],
    ["routed without autosail: the player's sails anyway", "lhrfp", boat({ autosail: false }), 0],
    ["no followed boat", "lhrfpwmjca", null, 0],
  ])("%s", (_n, options, followed, n) => expect(handChanges({ options, points }, followed)).toBe(n));
});

describe("the option buttons while the game sets them", () => {
  const onOwn = (): void => undefined;
  const locks = (more: Partial<Locks>): Locks => ({ from: "", sail: "", tack: "", other: "", options: true, ...more });
  const title = "autosail: the game changes sail when another is 1.4 % faster";
  it.each<[string, string, Locks | null, ReturnType<typeof gameOption>]>([
    ["not following: the player's", "foil", null, null],
    ["the game sends no options: the player's", "foil", locks({ options: false }), null],
    ["an option the game sets", "foil", locks({}), { disabled: true, title: "foils (the game's while the router follows it)" }],
    [
      "autosail on in the game",
      "autosail",
      locks({ autosail: { game: true, own: false, onOwn } }),
      { disabled: true, pressed: true, title: "autosail in the game: on" },
    ],
    [
      "autosail off in the game, not for the router",
      "autosail",
      locks({ autosail: { game: false, own: false, onOwn } }),
      {
        disabled: false,
        pressed: false,
        title: `${title}. Off in the game: click to route as if it were on, setting the sails yourself`,
        onClick: onOwn,
      },
    ],
    [
      "autosail off in the game, on for the router",
      "autosail",
      locks({ autosail: { game: false, own: true, onOwn } }),
      {
        disabled: false,
        pressed: true,
        title: `${title}. On for the router only: off in the game, so you set the sails yourself (amber rings on the route)`,
        onClick: onOwn,
      },
    ],
  ])("%s", (_n, name, locked, expected) => {
    expect(gameOption(name, name === "foil" ? "foils" : title, locked)).toEqual(expected);
  });
});
