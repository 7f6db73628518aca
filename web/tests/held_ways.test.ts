import { afterEach, describe, expect, it, vi } from "vitest";
import type { RouteAnswer } from "../src/route/answer";
import { heldCopyBody, heldId, withHeld } from "../src/route/held_copy";
import { bestFeatures, gainText, nearQuery, type BestMark } from "../src/route/ways";
import { defaultUnits } from "../src/units/units";

const units = { ...defaultUnits, distance: "nm" as const };

describe("the alternative's query", () => {
  it("sends the isochrone's time and the position to 5 decimals", () => {
    expect(nearQuery("2026-09-29T18:00:00Z", 40.123456789, -39.5)).toBe("t=2026-09-29T18%3A00%3A00Z&lat=40.12346&lon=-39.50000");
  });
});

describe("the best ways", () => {
  const mark = (hours: number, closer: number, farther: number): BestMark => ({
    hours,
    t: "2026-09-29T18:00:00Z",
    route: { left: 500, away: 100 },
    nearest: {
      lat: 40,
      lon: -39,
      left: 500 - closer,
      path: [
        [-40, 40],
        [-39, 40],
      ],
    },
    farthest: {
      lat: 41,
      lon: -39,
      away: 100 + farther,
      path: [
        [-40, 40],
        [-39, 41],
      ],
    },
  });
  const cases: [string, BestMark, string[]][] = [
    ["both ways at 2 NM or more", mark(6, 2, 12.4), ["+6 h · 2 nm closer", "+6 h · 12 nm farther"]],
    ["none under 2 NM", mark(12, 1.99, 0.5), []],
    ["only the farther", mark(18, -3, 1234.4), ["+18 h · 1\u2009234 nm farther"]],
  ];
  it.each(cases)("%s", (_name, m, labels) => {
    const f = bestFeatures([m], units).features;
    expect(f.filter((x) => x.properties?.kind === "end").map((x) => x.properties?.label)).toEqual(labels);
    expect(f.filter((x) => x.properties?.kind === "line").length).toBe(labels.length);
  });

  it("reads the nearest point under either name and skips a missing farthest one", () => {
    const m = mark(6, 5, 5);
    const renamed = { ...m, nearest: undefined, near: m.nearest, farthest: null } as unknown as BestMark;
    expect(
      bestFeatures([renamed], units)
        .features.filter((x) => x.properties?.kind === "end")
        .map((x) => x.properties?.label),
    ).toEqual(["+6 h · 5 nm closer"]);
    expect(bestFeatures([{ hours: 6, t: "" } as unknown as BestMark], units).features).toEqual([]);
  });

  it("writes the gain whole in the distance unit, a thin space every three digits", () => {
    expect(gainText(1234567 / 1.852, { ...units, distance: "km" })).toBe("1\u2009234\u2009567 km");
  });
});

const answer = {
  id: "held-1",
  start: "2026-09-29T12:00:00Z",
  hours: 30,
  boat: "imoca",
  options: "lhrfpwmjca",
  from: { lat: 40, lon: -40 },
  to: { lat: 40, lon: -36 },
  run: { cycle: "2026-09-29T06:00:00Z", model: "ecmwf" },
  night: { windows: [{ from: "2026-09-29T22:00:00Z", to: "2026-09-30T06:00:00Z" }] },
  points: [],
} as unknown as RouteAnswer;

describe("a held copy", () => {
  it("asks again with the route's start, run and night, no isochrones and no night comparison", () => {
    const setup = {
      from: { lat: 40, lon: -40 },
      dest: { lat: 40, lon: -36 },
      days: "max",
      boat: { boat: "imoca", opt: "lhr", sail: "auto", tack: "auto", stamina: 80 },
      steps: "progressive",
      staminaOff: true,
      departure: null,
      via: [{ lat: 41, lon: -38, gate: 2, passed: true }],
      resolution: "s",
      night: { from: 1320, to: 360, orders: 2 },
      race: "r1",
    };
    const body = heldCopyBody(setup, answer);
    expect(body).toEqual({
      boat: "imoca",
      options: "lhr",
      sail: "auto",
      stamina: 80,
      from: { lat: 40, lon: -40 },
      to: { lat: 40, lon: -36 },
      days: 1.26,
      settings: { maxSectors: 1500 },
      night: { windows: answer.night?.windows, orders: 2, compare: false },
      noStamina: true,
      via: setup.via,
      race: "r1",
      time: "2026-09-29T12:00:00Z",
      model: "ecmwf",
      cycle: "2026092906",
      isochrones: "none",
    });
  });
});

describe("asking with the held id", () => {
  afterEach(() => vi.unstubAllGlobals());
  const gone = () =>
    new Response(JSON.stringify({ error: "this route is no longer held (mrv-api restarted, or routed many times since): route again" }), {
      status: 404,
    });
  const json = (v: unknown) => new Response(JSON.stringify(v), { status: 200 });

  it("makes a copy once on the held-route-gone error, tells it, and asks again with the copy's id", async () => {
    const calls: string[] = [];
    vi.stubGlobal("fetch", async (url: string, init?: RequestInit) => {
      calls.push(`${init?.method ?? "GET"} ${url}`);
      if (init?.method === "POST") return json({ id: "held-2" });
      return url.includes("held-1") ? gone() : json({ marks: [] });
    });
    const ask = (id: string) =>
      fetch(`/api/route/${id}/best`).then(async (r) => {
        if (!r.ok) throw new (await import("../src/api/http")).ApiError((await r.json()).error, r.status);
        return r.json();
      });
    let reading = 0;
    const [a, b] = await Promise.all([
      withHeld("r-a", {}, answer, ask, () => reading++),
      withHeld("r-a", {}, answer, ask, () => reading++),
    ]);
    expect(a).toEqual({ marks: [] });
    expect(b).toEqual({ marks: [] });
    // Two views at once share one copy.
    expect(calls.filter((c) => c.startsWith("POST")).length).toBe(1);
    expect(heldId("r-a", answer)).toBe("held-2");
    expect(reading).toBe(2);
    calls.length = 0;
    await withHeld("r-a", {}, answer, ask, () => reading++);
    expect(calls).toEqual(["GET /api/route/held-2/best"]);
  });

  it("gives nothing when no copy can be made, and passes other errors on", async () => {
    vi.stubGlobal("fetch", async (_url: string, init?: RequestInit) =>
      init?.method === "POST" ? new Response("{}", { status: 503 }) : gone(),
    );
    const { ApiError } = await import("../src/api/http");
    const fails = async (): Promise<never> => {
      throw new ApiError("this route is no longer held (mrv-api restarted, or routed many times since): route again", 404);
    };
    expect(await withHeld("r-b", {}, answer, fails, () => undefined)).toBeNull();
    await expect(
      withHeld(
        "r-c",
        {},
        answer,
        () => Promise.reject(new ApiError("500 Internal Server Error", 500)),
        () => undefined,
      ),
    ).rejects.toThrow("500");
  });
});
