import { describe, expect, it } from "vitest";
import { fleetOf, type FleetBoat } from "../src/game/fleet";
import { indexFleet, searchFleet } from "../src/game/fleet_finder";
import { fleetMarks, markData } from "../src/game/fleet_marks";
import { indexPack, packArrived, packBuffers, packFleet, packMarks, unpackBoat } from "../src/game/fleet_pack";

// An answer of GET /api/game/fleet as the extension's posts make it: every key a boat may have,
// and boats that leave some out.
const calc = "2026-12-17T10:00:00Z";
const answer = {
  on: true,
  race: "779_1",
  boats: [
    {
      userId: "5f0c00000000000000000001",
      name: "Éloïse Marin",
      lat: 45.5,
      lon: -27.25,
      heading: 80,
      speed: 11.2,
      twa: -120,
      tws: 16.4,
      sail: 2,
      kind: "normal",
      state: "racing",
      rank: 3,
      team: false,
      followed: true,
      calcTime: calc,
      track: [
        { ts: 1_781_000_000_000, lat: 45.4, lon: -27.4 },
        { ts: 1_781_000_600_000, lat: 45.45, lon: -27.3 },
        { ts: 1_781_001_200_000, lat: 45.5, lon: 179.9 },
      ],
    },
    { userId: "b", name: "Bruno", lat: 46, lon: -26, heading: 0, kind: "real", rank: 1, calcTime: calc },
    { userId: "c", lat: 44, lon: -28, kind: "pilotBoat" },
    { userId: "d", name: "Arrived One", lat: 45.6, lon: -27.5, state: "arrived", rank: 2, speed: 0, calcTime: "2026-12-17T09:00:00Z" },
    { userId: "e", name: "Team mate", lat: 45.1, lon: 170, team: true, kind: "top", heading: 359.5 },
    { userId: "f", name: "Loïs", lat: -60, lon: 180, kind: "certified", rank: 5, track: [] },
    { userId: "g", name: "", lat: 85.2, lon: -180, kind: "sponsor", state: "arrived" },
    { userId: "h", name: "Louise", lat: 0, lon: 0, rank: 9 },
  ],
};
const boats: FleetBoat[] = fleetOf(200, answer);

describe("the fleet packed by its worker", () => {
  const pack = packFleet(boats);

  it("gives back each boat with the keys it was sent", () => {
    // The unnamed boat's empty name is no name, as everywhere the page shows one.
    const sent = boats.map((b) => {
      const { team, followed, name, track, ...rest } = b;
      return {
        ...rest,
        ...(name ? { name } : {}),
        ...(team ? { team } : {}),
        ...(followed ? { followed } : {}),
        ...(track?.length ? { track } : {}),
      };
    });
    expect(boats.map((_, i) => unpackBoat(pack, i))).toEqual(sent);
    expect(boats.map((_, i) => packArrived(pack, i))).toEqual(boats.map((b) => b.state === "arrived"));
  });

  it.each([null, "b", "d", "5f0c00000000000000000001", "h", "unknown"])("draws the hulls as the fleet's marks, %s found", (found) => {
    const marks = packMarks(pack, found);
    const want = fleetMarks(boats, found);
    expect(marks.length).toBe(want.length);
    expect(Array.from(marks.data)).toEqual(Array.from(markData(want)));
    expect(marks.list()).toEqual(want);
  });

  it("leaves the pack's own marks as they were when a boat is found", () => {
    const before = Array.from(pack.marks);
    packMarks(pack, "d");
    expect(Array.from(pack.marks)).toEqual(before);
  });

  it.each(["lo", "LOÏS", "e", "arrived", "zz", " mar "])("finds %j as the boats themselves are found", (text) => {
    const fromPack = searchFleet(indexPack(pack), text);
    const fromBoats = searchFleet(indexFleet(boats), text);
    expect(fromPack.rows).toEqual(fromBoats.rows.map((b) => unpackBoat(pack, boats.indexOf(b))));
    expect(fromPack.more).toBe(fromBoats.more);
  });

  it("moves to another thread whole, each buffer once", () => {
    const fresh = packFleet(boats);
    const moved = structuredClone(fresh, { transfer: packBuffers(fresh) });
    // Compared as plain lists: the clone's arrays may come from another realm.
    const plain = (p: object) => Object.entries(p).map(([k, v]) => [k, ArrayBuffer.isView(v) ? Array.from(v as Uint8Array) : v]);
    expect(plain(moved)).toEqual(plain(pack));
    // The sender's columns are gone: nothing was copied.
    expect(fresh.marks.length).toBe(0);
  });

  it("packs no boat as an empty fleet", () => {
    const empty = packFleet(fleetOf(200, { on: false, why: "none" }));
    expect(empty.ids).toEqual([]);
    expect(packMarks(empty, null).length).toBe(0);
    expect(searchFleet(indexPack(empty), "a").rows).toEqual([]);
  });
});
