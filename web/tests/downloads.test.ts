import { afterEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../src/api/http";
import { diskText, landLine, nextRun, notes, nowCell, sizeText } from "../src/downloads/overview_rows";
import { estimateText, passEstimate, passProgress, passText, rateText } from "../src/downloads/pass_text";
import { FetchPoller, OverviewPoller, type OverviewState } from "../src/downloads/poller";
import { downloadsStrip, firstRun, firstRunWanted, forecastBar, type Facts } from "../src/downloads/status_view";
import { noFetchState, type DownloadsOverview, type FetchState, type ModelDownloads, type PassProgress } from "../src/downloads/types";
import { runOf, type ModelInfo, type RunsAnswer } from "../src/weather/runs";

const t0 = Date.UTC(2026, 8, 27, 12, 0);
const iso = (ms: number): string => new Date(ms).toISOString();
const sec = 1000;
const clock = (t: number): string => new Date(t).toISOString().slice(11, 16);

function pass(o: Partial<PassProgress>): PassProgress {
  return { model: "gfs", cycle: "2026-09-27T06:00:00Z", what: "wind", done: 0, total: 0, bytes: 0, since: iso(t0), ...o };
}

afterEach(() => {
  vi.useRealTimers();
});

describe("a pass's rate", () => {
  const cases: [string, Partial<PassProgress>, number, string][] = [
    ["1 s in: no rate yet", { bytes: 5_000_000 }, 1 * sec, ""],
    ["30 MB in 10 s", { bytes: 30_000_000 }, 10 * sec, " · 3.0 MB/s"],
    ["exactly 2 s", { bytes: 1_000_000 }, 2 * sec, " · 0.5 MB/s"],
    ["nothing fetched", { bytes: 0 }, 60 * sec, ""],
    ["a start in the future", { bytes: 9 }, -5 * sec, ""],
  ];
  it.each(cases)("%s", (_name, p, after, want) => {
    expect(rateText(pass(p), t0 + after)).toBe(want);
  });
});

describe("a pass's text and progress", () => {
  const at = t0 + 10 * sec;
  const cases: [string, Partial<PassProgress>, string, number][] = [
    ["reading the land", { model: "land", cycle: null, what: "load" }, "reading the land index", 1],
    [
      "downloading the land",
      { model: "land", cycle: null, what: "land", done: 12, total: 48, bytes: 12_000_000 },
      "the land and the coasts: 12 of 48 MB · 1.2 MB/s",
      0.25,
    ],
    ["the land, size unknown", { model: "land", cycle: null, what: "land", bytes: 0 }, "the land and the coasts: starting", 0],
    ["reading a run", { what: "load", done: 3, total: 9 }, "reading 06Z for the map", 1],
    [
      "the wind in days",
      { hours: 36, toHours: 384, done: 4, total: 40, bytes: 20_000_000 },
      "06Z: 1.5/16 d available · 2.0 MB/s",
      36 / 384,
    ],
    ["the wind without its hours", { done: 4, total: 40 }, "downloading 06Z: 4 of 40 hours", 0.1],
    ["the wind, hours 0", { hours: 0, toHours: 120, done: 0, total: 40 }, "downloading 06Z: 0 of 40 hours", 0],
    ["the display fields", { what: "display", done: 2, total: 8 }, "clouds, rain and temperature of 06Z: 2 of 8 hours", 0.25],
  ];
  it.each(cases)("%s", (_name, p, text, progress) => {
    expect(passText(pass(p), at)).toBe(text);
    expect(passProgress(pass(p))).toBeCloseTo(progress, 6);
  });
});

describe("a pass's estimate", () => {
  const cases: [string, Partial<PassProgress>, number, string][] = [
    ["0 of 40: no pace yet", { done: 0, total: 40 }, 20 * sec, ""],
    ["10 of 40 after 20 s: a minute more", { done: 10, total: 40 }, 20 * sec, " · in about 1 min, at 12:01"],
    ["10 of 40 after 2 s: too soon", { done: 10, total: 40 }, 2 * sec, ""],
    ["39 of 40 after 60 s", { done: 39, total: 40 }, 60 * sec, " · in a moment"],
    ["all done", { done: 40, total: 40 }, 60 * sec, ""],
    ["a reading pass", { what: "load", done: 1, total: 4 }, 60 * sec, ""],
    ["4 of 40 after 10 min", { done: 4, total: 40 }, 600 * sec, " · in about 90 min, at 13:40"],
  ];
  it.each(cases)("%s", (_name, p, after, want) => {
    const now = t0 + after;
    expect(estimateText(passEstimate(pass(p), now), now, clock)).toBe(want);
  });
});

describe("the fetch status poller", () => {
  const running: FetchState = { ...noFetchState, passes: [pass({ done: 1, total: 4 })] };
  const moved: FetchState = { ...noFetchState, passes: [pass({ done: 2, total: 4 })] };
  const idle: FetchState = { ...noFetchState, land: "gshhg", landPending: false };

  async function run(answers: (FetchState | Error)[]) {
    vi.useFakeTimers({ now: t0 });
    const asked: number[] = [];
    const kept: FetchState[] = [];
    let ended = 0;
    let i = 0;
    const get = vi.fn(async () => {
      asked.push(Date.now() - t0);
      const a = answers[Math.min(i++, answers.length - 1)];
      if (a instanceof Error) throw a;
      return a;
    });
    const poller = new FetchPoller({ status: (s) => kept.push(s), passesEnded: () => ended++ }, get);
    poller.start();
    await vi.advanceTimersByTimeAsync(20_000);
    poller.stop();
    return { asked, kept, ended, calls: get.mock.calls.length };
  }

  it("asks every 2 s while a pass runs, then every 5 s, keeping only answers that differ", async () => {
    const r = await run([running, running, moved, idle, idle]);
    expect(r.asked).toEqual([0, 2000, 4000, 6000, 11000, 16000]);
    expect(r.kept).toEqual([running, moved, idle]);
    expect(r.ended).toBe(1);
  });

  it("a failure counts as nothing running and retries in 5 s", async () => {
    const r = await run([running, new ApiError("502 Bad Gateway", 502), running, idle]);
    expect(r.asked).toEqual([0, 2000, 7000, 9000, 14000, 19000]);
    expect(r.kept).toEqual([running, noFetchState, running, idle]);
    expect(r.ended).toBe(2);
  });

  it("missing members read as none; an idle start keeps nothing new", async () => {
    const r = await run([{} as FetchState]);
    expect(r.kept).toEqual([]);
    expect(r.asked).toEqual([0, 5000, 10000, 15000, 20000]);
    expect(r.ended).toBe(0);
  });
});

const overview = (o: Partial<DownloadsOverview> = {}): DownloadsOverview => ({
  fetching: true,
  keepDays: 3,
  keepGfs: false,
  displayOnDemand: false,
  storage: "http://files",
  models: [],
  land: { source: "gshhg", pending: false, status: null },
  coast: { osm: null },
  ...o,
});

describe("the overview poller", () => {
  async function run(answers: (DownloadsOverview | Error)[], ms = 12_000) {
    vi.useFakeTimers({ now: t0 });
    const asked: number[] = [];
    const shown: OverviewState[] = [];
    let i = 0;
    const poller = new OverviewPoller(
      (s) => shown.push(s),
      async () => {
        asked.push(Date.now() - t0);
        const a = answers[Math.min(i++, answers.length - 1)];
        if (a instanceof Error) throw a;
        return a;
      },
    );
    poller.start();
    await vi.advanceTimersByTimeAsync(ms);
    poller.stop();
    return { asked, shown };
  }
  const busy = overview({ land: { source: null, pending: true, status: { pass: pass({ model: "land" }), lastError: null } } });

  it("2 s while something moves, 5 s otherwise", async () => {
    const r = await run([busy, overview()]);
    expect(r.asked).toEqual([0, 2000, 7000, 12000]);
  });

  it("a 404 says there is no overview and stops", async () => {
    const r = await run([new ApiError("404 Not Found", 404)]);
    expect(r.asked).toEqual([0]);
    expect(r.shown).toEqual([{ overview: null, error: null, none: true }]);
  });

  it("a failure shows its message over the last overview and retries in 5 s", async () => {
    const r = await run([overview(), new ApiError("the catalogue cannot be read", 500), overview()]);
    expect(r.asked).toEqual([0, 5000, 10000]);
    expect(r.shown[1]).toEqual({ overview: overview(), error: "the catalogue cannot be read", none: false });
    expect(r.shown[2].error).toBeNull();
  });
});

describe("sizes on disk", () => {
  const cases: [number, string][] = [
    [1_500_000_000, "1.5 GB"],
    [1_000_000_000, "1.0 GB"],
    [999_999_999, "1000 MB"],
    [400_000, "1 MB"],
    [0, "1 MB"],
    [12_600_000, "13 MB"],
  ];
  it.each(cases)("%d bytes", (bytes, want) => expect(sizeText(bytes)).toBe(want));

  it("runs on disk", () => {
    expect(diskText(null)).toEqual({ size: null, runs: "nothing" });
    expect(diskText({ bytes: 3e8, cycles: 1, oldest: "2026-09-27T06:00:00Z", newest: "2026-09-27T06:00:00Z" })).toEqual({
      size: "300 MB",
      runs: "one run, 09-27 06Z",
    });
    expect(diskText({ bytes: 3e9, cycles: 4, oldest: "2026-09-26T12:00:00Z" }).runs).toBe("4 runs, from 09-26 12Z");
  });
});

const gfsInfo: ModelInfo = {
  id: "gfs",
  label: "GFS 0.25°",
  cycles: [0, 6, 12, 18],
  runs: [0, 6, 12, 18].map((hour) => ({ hour, delayMinutes: [214, 325] as [number, number], steps: [{ every: 3, to: 384 }] })),
  fields: ["wind", "pressure", "clouds", "rain", "temp"],
};

function answerOf(o: Partial<RunsAnswer>): RunsAnswer {
  return { loaded: [], models: [gfsInfo], ...o };
}

const loaded = (cycle: string) => ({ cycle, leads: [0, 3, 6, 48], model: "gfs" });

function facts(o: Partial<Facts> & { answer: RunsAnswer }): Facts {
  const a = o.answer;
  const last = a.loaded[a.loaded.length - 1];
  return { fetch: noFetchState, model: "gfs", models: a.models, run: last ? runOf(last, "gfs") : null, vr: false, now: t0, ...o };
}

describe("the forecast bar", () => {
  const fetching = { enabled: true, cycle: "2026-09-27T06:00:00Z", leads: 10, expected: 129, complete: false };
  it("days available of the wind pass, with its rate", () => {
    const f = facts({
      answer: answerOf({ fetch: fetching, available: [{ cycle: "2026-09-27T06:00:00Z", maxLead: 24 }] }),
      fetch: { ...noFetchState, passes: [pass({ hours: 36, toHours: 384, bytes: 40_000_000, since: iso(t0 - 20 * sec) })] },
    });
    expect(forecastBar(f)).toEqual({ text: "GFS 06Z: 1.5/16 d available · 2.0 MB/s", progress: 36 / 384 });
  });
  it("without a pass, the available cycle and the model's steps", () => {
    const f = facts({ answer: answerOf({ fetch: fetching, available: [{ cycle: "2026092706", maxLead: 48 }] }) });
    expect(forecastBar(f)).toEqual({ text: "GFS 06Z: 2/16 d available", progress: 0.125 });
  });
  it("without any total, the leads of the fetch", () => {
    const f = facts({ answer: answerOf({ fetch: fetching, models: [{ id: "gfs", label: "GFS 0.25°" }] }) });
    expect(forecastBar(f)?.text).toBe("downloading GFS 06Z: 10 of 129 hours");
  });
  it("none for a complete cycle or a disabled fetch", () => {
    expect(forecastBar(facts({ answer: answerOf({ fetch: { ...fetching, complete: true } }) }))).toBeNull();
    expect(forecastBar(facts({ answer: answerOf({ fetch: { ...fetching, enabled: false } }) }))).toBeNull();
  });
});

describe("the downloads strip", () => {
  const cases: [string, Partial<Facts> & { answer: RunsAnswer }, string[]][] = [
    [
      "the shown run 20 h old",
      { answer: answerOf({ loaded: [loaded("2026-09-26T16:00:00Z")] }) },
      ["⚠ the weather shown is 09-26 16Z, 20 h old"],
    ],
    ["the shown run 14 h old", { answer: answerOf({ loaded: [loaded("2026-09-26T22:00:00Z")] }) }, []],
    [
      "a newer run out",
      {
        answer: answerOf({
          loaded: [loaded("2026-09-26T16:00:00Z")],
          fetch: { enabled: true, cycle: "2026-09-27T00:00:00Z", complete: false },
        }),
      },
      ["⚠ the map shows 16Z: 00Z is out and not shown yet"],
    ],
    [
      "VR on GFS: the game's run not downloaded",
      {
        vr: true,
        answer: answerOf({
          loaded: [loaded("2026-09-27T00:00:00Z")],
          gameActiveCycle: "2026-09-27T06:00:00Z",
          fetch: { enabled: true, cycle: "2026-09-27T06:00:00Z" },
        }),
      },
      ["⚠ the game sails 06Z, not downloaded yet: the map and the router still read 00Z"],
    ],
    [
      "the land pending, an error of the shown model and the land, none of another",
      {
        answer: answerOf({ loaded: [loaded("2026-09-27T06:00:00Z")] }),
        fetch: {
          ...noFetchState,
          landPending: true,
          errors: [
            { model: "gfs", error: "503 from NOMADS" },
            { model: "icon-eu", error: "timeout" },
          ],
        },
      },
      [
        "⚠ the land index is not in yet: routes ignore the land until it is",
        "⚠ GFS could not be downloaded: 503 from NOMADS; trying again",
      ],
    ],
    [
      "the land failing",
      {
        answer: answerOf({ loaded: [loaded("2026-09-27T06:00:00Z")] }),
        fetch: { ...noFetchState, landPending: true, errors: [{ model: "land", error: "refused" }] },
      },
      ["⚠ The land and the coasts could not be downloaded: refused; trying again"],
    ],
  ];
  it.each(cases)("%s", (_name, f, warnings) => {
    expect(downloadsStrip(facts(f)).warnings).toEqual(warnings);
  });

  it("leaves out the bar's pass; the shown model's first, then the land's, then the others", () => {
    const f = facts({
      answer: answerOf({
        loaded: [loaded("2026-09-27T00:00:00Z")],
        fetch: { enabled: true, cycle: "2026-09-27T06:00:00Z", complete: false },
      }),
      fetch: {
        ...noFetchState,
        passes: [
          pass({ model: "icon-eu", done: 1, total: 2 }),
          pass({ model: "land", cycle: null, what: "load" }),
          pass({ hours: 6, toHours: 384 }),
          pass({ what: "display", done: 1, total: 4 }),
        ],
      },
    });
    expect(downloadsStrip(f).passes.map((r) => [r.name, r.text])).toEqual([
      ["GFS", "clouds, rain and temperature of 06Z: 1 of 4 hours"],
      [null, "reading the land index"],
      ["icon-eu", "downloading 06Z: 1 of 2 hours"],
    ]);
  });
});

describe("the first-run card", () => {
  const none = answerOf({});
  const cases: [string, FetchState, RunsAnswer | null, boolean][] = [
    ["the land pending", { ...noFetchState, landPending: true }, answerOf({ loaded: [loaded("2026092706")] }), true],
    ["the runs not known yet", noFetchState, null, false],
    ["no run, the fetch enabled", noFetchState, answerOf({ fetch: { enabled: true } }), true],
    ["no run, the fetch off, nothing running", noFetchState, none, false],
    ["no run, a pass running", { ...noFetchState, passes: [pass({})] }, none, true],
    ["a run loaded", noFetchState, answerOf({ loaded: [loaded("2026092706")], fetch: { enabled: true } }), false],
  ];
  it.each(cases)("%s", (_name, fetch, answer, shows) => expect(firstRunWanted(fetch, answer)).toBe(shows));

  it("its rows and when it offers to carry on", () => {
    const fetch: FetchState = { ...noFetchState, landPending: true, errors: [{ model: "land", error: "refused" }] };
    const s = firstRun(fetch, none);
    expect(s.landShown).toBe(true);
    expect(s.land).toEqual({ done: false, pass: null, error: "refused" });
    expect(s.run.done).toBe(false);
    expect(s.stuck).toEqual({ land: true, run: false });
    const later = firstRun({ ...noFetchState, passes: [pass({ model: "gfs" })] }, answerOf({ loaded: [loaded("2026092706")] }));
    expect(later.land.done).toBe(true);
    expect(later.run.done).toBe(true);
    expect(later.stuck).toEqual({ land: false, run: false });
  });
});

function model(o: Partial<ModelDownloads>): ModelDownloads {
  return { id: "gfs", fetched: true, retiring: false, status: null, onDemand: null, disk: null, ...o };
}

describe("a model's state now", () => {
  const status = { cycle: "2026-09-27T06:00:00Z", leads: 40, expected: 129, complete: false, lastError: null, pass: null };
  const long = `${"x".repeat(150)}`;
  // 06Z's last step is due 325 min later, 11:25 floored to 5 min up: 11:25.
  const cases: [string, Partial<ModelDownloads>, Partial<DownloadsOverview>, number, Partial<ReturnType<typeof nowCell>>][] = [
    ["retiring", { retiring: true }, {}, t0, { message: "no longer downloaded: its runs are being deleted" }],
    ["not fetched, downloads on", { fetched: false }, {}, t0, { message: "not downloaded: tick it in the settings" }],
    ["not fetched, downloads off", { fetched: false }, { fetching: false }, t0, { message: "the downloads are off in the settings" }],
    ["no cycle yet", {}, {}, t0, { state: "looking for the newest run" }],
    ["complete", { status: { ...status, complete: true, leads: 129 } }, {}, t0, { state: "06Z complete: 129 steps" }],
    [
      "coming in, due ahead",
      { status },
      {},
      Date.UTC(2026, 8, 27, 10, 0),
      { state: "06Z coming in: 40 of 129 steps, complete around 11:25" },
    ],
    ["past due, no pass", { status }, {}, t0, { state: "06Z: 40 of 129 steps, the rest at the next check" }],
    [
      "a pass whose estimate lies past the due time",
      { status: { ...status, pass: pass({ done: 10, total: 40, since: iso(t0 - 20 * sec) }) } },
      {},
      t0,
      { state: "06Z complete around 12:01" },
    ],
    [
      "a last error, cut",
      { status: { ...status, complete: true, lastError: long } },
      {},
      t0,
      { error: { text: `failed, tried again: ${"x".repeat(140)}…`, whole: long } },
    ],
  ];
  it.each(cases)("%s", (_name, m, o, now, want) => {
    expect(nowCell(model(m), overview(o), gfsInfo, now, "utc")).toMatchObject(want);
  });
});

describe("a model's next run", () => {
  const cases: [string, Partial<ModelDownloads>, number, string][] = [
    [
      "after 06Z",
      { status: { cycle: "2026-09-27T06:00:00Z", leads: 1, expected: 2, complete: false, lastError: null, pass: null } },
      t0,
      "12Z · 15:30 to 17:25",
    ],
    [
      "after 18Z: tomorrow's 00Z with its date",
      { status: { cycle: "2026-09-27T18:00:00Z", leads: 1, expected: 2, complete: false, lastError: null, pass: null } },
      t0,
      "00Z · 28/09 03:30 to 28/09 05:25",
    ],
    ["none seen: after now less the last delay", {}, t0, "12Z · 15:30 to 17:25"],
    ["not fetched", { fetched: false }, t0, "—"],
  ];
  it.each(cases)("%s", (_name, m, now, want) => expect(nextRun(model(m), gfsInfo, now, "utc")).toBe(want));
});

describe("the land row and the notes", () => {
  it("the land", () => {
    expect(landLine(overview({ coast: { osm: "storage" } }), t0, "utc")).toMatchObject({
      storage: "from our storage",
      index: "the land index: in (gshhg)",
      coast: "the coast tiles: from our storage, as the map asks for them",
      pass: null,
      error: null,
    });
    const pending = overview({ storage: null, land: { source: null, pending: true, status: { pass: null, lastError: "refused" } } });
    expect(landLine(pending, t0, "utc")).toMatchObject({
      storage: "no storage set",
      index: "the land index: not in yet, routes ignore the land until it is",
      error: { text: "failed, tried again: refused" },
      coast: "no coast tiles: the map stays at Natural Earth's coastline",
    });
  });
  const disk = (bytes: number) => model({ disk: { bytes, cycles: 2, oldest: "2026-09-27T00:00:00Z" } });
  const cases: [string, Partial<DownloadsOverview>, string[]][] = [
    [
      "kept 3 days",
      { models: [disk(1e9), disk(5e8)] },
      [
        "Runs kept 3 days, GFS's included; the older are deleted. 1.5 GB on disk in all.",
        "Nothing downloads while the app is closed: at its next start it catches up, the newest run's first two days first.",
      ],
    ],
    [
      "GFS kept whole, on demand",
      { keepGfs: true, displayOnDemand: true },
      [
        "The other models' runs kept 3 days; GFS's stay whole in this folder of your own. 1 MB on disk in all.",
        "* Clouds, rain, temperature and snow come a forecast hour at a time, when first shown, not with every run.",
        "Nothing downloads while the app is closed: at its next start it catches up, the newest run's first two days first.",
      ],
    ],
    ["every run kept", { keepDays: 0 }, ["Every run kept. 1 MB on disk in all."]],
  ];
  it.each(cases)("%s", (_name, o, want) => expect(notes(overview(o)).slice(0, want.length)).toEqual(want));
});
