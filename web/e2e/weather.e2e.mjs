// The runs and the weather overlays against the real program on the fixture's runs (two GFS cycles
// at 1°, a west wind of 15 kt everywhere, clouds, rain and 27 °C at the first leads), and with a
// stubbed runs answer where the page's clock is pinned.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { coloursAt, openMap, settle } from "./map.mjs";
import { startProgram } from "./program.mjs";
import { near, over, rgbOf, runsAnswer, shownUtc, stubRuns, watchGrids, windColour } from "./weather.mjs";

// Points of open sea away from the graticule's lines.
const seaPoints = [
  [-35.5, 25.5],
  [-27.5, 12.5],
  [-44.5, 33.5],
  [-17.5, -12.5],
];
const knotMs = 1852 / 3600;
const darkSea = "#2b2b2b";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

async function windReady(page, source = "wind") {
  await page.waitForFunction((s) => window.mrv?.weather?.[s]?.status() === "ready", source, { timeout: 90_000 });
  await settle(page);
}

describe("the fixture's runs", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--display-on-demand"] });
  });
  after(async () => server?.stop());

  test("the wind in sinebow colours at 0.4 over the sea, one colour for 15 kt, its legend", async () => {
    const { context, page } = await freshPage(browser, server.url);
    const grids = watchGrids(page);
    const runs = [];
    page.on("request", (r) => {
      if (new URL(r.url()).pathname === "/api/runs") runs.push(r.method());
    });
    await openMap(page, { hash: "#particles=0" });
    await windReady(page);
    const want = over(windColour(15 * knotMs), 0.4, darkSea);
    await shot(page, "weather-wind");
    const got = await coloursAt(page, seaPoints);
    for (const c of got) assert.ok(near(rgbOf(c), want, 6), `${c} near ${want}`);
    const ticks = await page.locator('.legend[data-legend="wind"] .legend-ticks span').allTextContents();
    assert.deepEqual(ticks, ["0", "10", "20", "30", "40", "50", "60", "70 kt"]);
    assert.ok(runs.includes("GET"));
    assert.ok(grids.urls.length >= 2, grids.urls.join(" "));
    for (const u of grids.urls) assert.match(u, /^\/api\/grid\?cycle=\d{10}&lead=\d+&format=png$/);
    assert.ok(grids.most <= 2, `${grids.most} in flight: ${grids.urls.join(" ")}`);
    await shot(page, "weather-wind");
    await context.close();
  });

  // The fixture has clouds at leads 0 and 3 and rain and temperature at 0 to 6: the runs answer is
  // told that these come on demand, and the time is the shown run's cycle.
  async function atFirstLead(page, hash) {
    await page.route("**/api/runs*", async (route) => {
      const response = await route.fetch();
      const json = await response.json();
      for (const r of json.loaded) r.onDemand = ["clouds", "rain", "temp"];
      return route.fulfill({ response, json });
    });
    const runs = await (await fetch(`${server.url}/api/runs`)).json();
    const cycle = runs.loaded.filter((r) => r.leads[r.leads.length - 1] >= 48).pop().cycle;
    await openMap(page, { hash: `${hash}&t=${cycle.slice(0, 16)}Z` });
  }

  test("pressure asks 16-bit values; clouds, rain and temperature draw", async () => {
    const { context, page } = await freshPage(browser, server.url);
    const grids = watchGrids(page);
    await atFirstLead(page, "#particles=0");
    await windReady(page);
    await page.keyboard.press("Shift+P");
    await windReady(page, "pressure");
    assert.ok(
      grids.urls.some((u) => /format=i16&var=pressure$/.test(u)),
      grids.urls.join(" "),
    );
    const wind = await coloursAt(page, seaPoints.slice(0, 1));
    for (const [key, field] of [
      ["Shift+C", "clouds"],
      ["Shift+R", "rain"],
      ["Shift+T", "temp"],
    ]) {
      await page.keyboard.press(key);
      await page.waitForFunction((f) => window.location.hash.includes(`overlay=${f}`), field === "rain" ? "clouds-rain" : field);
      await page.waitForFunction(() => window.mrv.weather.field.status() === "ready", null, { timeout: 90_000 });
      await settle(page);
      const [c] = await coloursAt(page, seaPoints.slice(0, 1));
      assert.notEqual(c, darkSea, `${field} drawn`);
      assert.notEqual(c, wind[0], `${field} is not the wind`);
      await shot(page, `weather-${field}`);
      if (field === "rain") await page.keyboard.press("Shift+C");
    }
    assert.ok(grids.urls.some((u) => u.endsWith("&var=temp")));
    await context.close();
  });

  test("rain while clouds show gives clouds-rain; clouds then rain; rain again off", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await atFirstLead(page, "#particles=0&overlay=clouds");
    await page.waitForSelector('.tb-fields button[data-field="rain"]:not([disabled])', { timeout: 60_000 });
    const steps = [
      ["rain", /overlay=clouds-rain/],
      ["clouds", /overlay=rain/],
      ["rain", /overlay=0/],
    ];
    for (const [field, hash] of steps) {
      await page.click(`.tb-fields button[data-field="${field}"]`);
      await page.waitForFunction((h) => new RegExp(h).test(window.location.hash), hash.source, { timeout: 5_000 });
    }
    await context.close();
  });

  test("#model=nope falls back to GFS", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await openMap(page, { hash: "#particles=0&model=nope" });
    await page.waitForFunction(() => !window.location.hash.includes("model=nope"), null, { timeout: 30_000 });
    assert.equal(await page.locator("select.model-choice").inputValue(), "gfs");
    await context.close();
  });

  test("the models dialog, and the runs table", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await openMap(page, { hash: "#particles=0" });
    await page.keyboard.press("1");
    await page.waitForSelector(".runs-table tr", { timeout: 30_000 });
    assert.equal(await page.locator(".runs-table tr").count(), 4);
    await shot(page, "weather-runs-table");
    await page.click('.tb-model button[aria-label="the models, their grids and runs"]');
    await page.waitForSelector(".models-dialog");
    assert.equal(await page.locator(".models-table tbody tr").count(), 6);
    await shot(page, "weather-models-dialog");
    await page.keyboard.press("Escape");
    assert.equal(await page.locator(".models-dialog").count(), 0);
    await context.close();
  });
});

describe("a regional model", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--with", "icon-eu"] });
  });
  after(async () => server?.stop());

  test("ICON-EU draws nothing outside its box, also west of its first column", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await openMap(page, { hash: "#particles=0&model=icon-eu&c=-10,45,2" });
    await page.waitForFunction(() => window.mrv?.weather?.wind?.url && window.location.hash.includes("model=icon-eu"), null, {
      timeout: 30_000,
    });
    await windReady(page);
    const [inside, west, south] = await coloursAt(page, [
      [-8.5, 45.5],
      [-35.5, 47.5],
      [-30.5, 22.5],
    ]);
    assert.notEqual(inside, darkSea, "drawn inside the box");
    assert.equal(west, darkSea, "nothing west of the first column");
    assert.equal(south, darkSea, "nothing south of the box");
    await shot(page, "weather-icon-eu");
    await context.close();
  });
});

describe("a pinned clock on stubbed runs", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true } });
  });
  after(async () => server?.stop());

  async function pinned(time, runs, hash = "#particles=0&overlay=0") {
    const { context, page } = await freshPage(browser, server.url);
    await page.clock.install({ time: new Date(time) });
    const calls = await stubRuns(page, runs);
    await page.route("**/api/grid*", (route) => route.fulfill({ status: 404, contentType: "application/json", body: '{"error":"stub"}' }));
    await page.addInitScript(() => {
      localStorage.setItem("mrv.mode", "weather");
      localStorage.setItem("mrv.theme", "dark");
    });
    await page.goto(`/${hash}`);
    await page.waitForSelector(".run-label:not(.placeholder)", { timeout: 60_000 });
    return { context, page, calls };
  }

  test("13:30Z on the 12Z run: Right 15:00, Left 12:00; Right at the last lead stays", async () => {
    const { context, page } = await pinned("2026-09-27T13:30:00Z", runsAnswer([["2026092712", 120]]));
    assert.equal(await shownUtc(page), "2026-09-27 13:30Z");
    await page.keyboard.press("ArrowRight");
    assert.equal(await shownUtc(page), "2026-09-27 15:00Z");
    await page.keyboard.press("ArrowLeft");
    assert.equal(await shownUtc(page), "2026-09-27 12:00Z");
    for (let i = 0; i < 6; i++) await page.keyboard.press("ArrowUp");
    assert.equal(await shownUtc(page), "2026-10-02 12:00Z");
    await page.keyboard.press("ArrowRight");
    assert.equal(await shownUtc(page), "2026-10-02 12:00Z");
    await context.close();
  });

  test("playing at 9× moves 5.4 forecast hours per second", async () => {
    const { context, page } = await pinned("2026-09-27T12:00:00Z", runsAnswer([["2026092712", 120]]));
    for (const _ of [3, 6, 9]) await page.keyboard.press("x");
    assert.equal(await page.locator('.speeds button[aria-pressed="true"]').textContent(), "9×");
    await page.keyboard.press("ArrowLeft");
    await page.clock.pauseAt(new Date("2026-09-27T12:01:00Z"));
    // The clock is paused: a key sent by the browser's input would wait for a frame that never comes.
    const space = () => page.evaluate(() => window.dispatchEvent(new KeyboardEvent("keydown", { key: " " })));
    await space();
    await page.clock.runFor(1000);
    await space();
    // One animation frame (16 ms, 5 forecast minutes at 9×) may fall either side of the second.
    const moved =
      (Date.parse(`${(await shownUtc(page)).replace(" ", "T").replace("Z", ":00Z")}`) - Date.parse("2026-09-27T12:00:00Z")) / 60_000;
    assert.ok(moved >= 318 && moved <= 324, `${moved} minutes`);
    await context.close();
  });

  test("runs at 00Z to 384 h and 06Z to 30 h read 00Z; at 48 h, 06Z", async () => {
    const { context, page, calls } = await pinned("2026-09-27T13:30:00Z", (n) =>
      runsAnswer(
        [
          ["2026092700", 384],
          ["2026092706", n === 1 ? 30 : 48],
        ],
        { fetch: { publishing: true } },
      ),
    );
    assert.equal(await page.locator(".run-label").textContent(), "00Z");
    await page.clock.runFor(59_000);
    assert.equal(calls.length, 1);
    await page.clock.runFor(1_500);
    await page.waitForFunction(() => document.querySelector(".run-label")?.textContent === "06Z");
    assert.equal(calls.length, 2);
    await context.close();
  });

  test("an answer with no loaded run brings the next poll after 5 s", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await page.clock.install({ time: new Date("2026-09-27T13:30:00Z") });
    const calls = await stubRuns(page, runsAnswer([]));
    await page.addInitScript(() => localStorage.setItem("mrv.mode", "weather"));
    await page.goto("/#particles=0");
    await page.waitForFunction(() => document.querySelector(".run-label")?.textContent === "no run", null, { timeout: 60_000 });
    await page.clock.runFor(4_500);
    assert.equal(calls.length, 1);
    await page.clock.runFor(1_000);
    // The poll's request reaches the route's handler a moment after the page sends it; the page's
    // clock stands still meanwhile, so no further poll can come.
    for (let i = 0; i < 100 && calls.length < 2; i++) await new Promise((r) => setTimeout(r, 100));
    assert.equal(calls.length, 2);
    await context.close();
  });

  test("a typed 31/02 10:00 or 25:00 is no time; the time stays", async () => {
    const { context, page } = await pinned("2026-09-27T13:30:00Z", runsAnswer([["2026092712", 120]]));
    for (const text of ["31/02 10:00", "25:00"]) {
      await page.click(".tb-time-text");
      await page.fill(".tb-time-field", text);
      await page.keyboard.press("Enter");
      assert.equal(await page.locator(".tb-time-field").getAttribute("data-tip"), "Not a time: 2026-09-27 21:14, 27/09 21:14 or 21:14");
      await page.keyboard.press("Escape");
      assert.equal(await shownUtc(page), "2026-09-27 13:30Z");
    }
    await context.close();
  });

  test("/api/runs answering 500 boom shows the note and keeps the last runs", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await page.clock.install({ time: new Date("2026-09-27T13:30:00Z") });
    let answered = 0;
    await page.route("**/api/runs*", async (route) => {
      answered++;
      return answered === 1
        ? route.fulfill({
            contentType: "application/json",
            body: JSON.stringify(runsAnswer([["2026092712", 120]], { fetch: { publishing: true } })),
          })
        : route.fulfill({ status: 500, contentType: "application/json", body: '{"error":"boom"}' });
    });
    await page.addInitScript(() => localStorage.setItem("mrv.mode", "weather"));
    await page.goto("/#particles=0&overlay=0");
    await page.waitForFunction(() => document.querySelector(".run-label")?.textContent === "12Z", null, { timeout: 60_000 });
    await page.clock.runFor(61_000);
    await page.waitForSelector('.dock .note.error:has-text("mrv-api unreachable: boom")');
    assert.equal(await page.locator(".run-label").textContent(), "12Z");
    await context.close();
  });

  test("VR with GFS: the frames are asked, 40 % blended at 07:12Z, the pie two fifths full", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await page.clock.install({ time: new Date("2026-09-27T07:12:00Z") });
    await stubRuns(
      page,
      runsAnswer([
        ["2026092618", 120],
        ["2026092700", 120],
      ]),
    );
    const frames = [];
    await page.route("**/api/frames*", (route) => {
      frames.push(route.request().url());
      const body = {
        model: "gfs",
        run: "2026092700",
        frames: [
          { valid: "2026-09-27T06:00:00Z", cycle: "2026-09-26T18:00:00Z", lead: 12 },
          {
            valid: "2026-09-27T09:00:00Z",
            cycle: "2026-09-26T18:00:00Z",
            lead: 15,
            blend: { cycle: "2026-09-27T00:00:00Z", lead: 9, weight: 1 },
          },
        ],
      };
      return route.fulfill({ contentType: "application/json", body: JSON.stringify(body) });
    });
    const grids = watchGrids(page);
    await page.route("**/api/grid*", (route) => route.fulfill({ status: 404, contentType: "application/json", body: '{"error":"stub"}' }));
    await page.addInitScript(() => {
      localStorage.setItem("mrv.mode", "vr");
    });
    await page.goto("/#particles=0");
    await page.waitForFunction(() => document.querySelector(".run-label")?.textContent?.startsWith("00Z"), null, { timeout: 60_000 });
    assert.match(await page.locator(".run-label").getAttribute("data-tip"), /40 % of it/);
    assert.equal(await page.locator(".blend-pie").getAttribute("data-share"), "0.40");
    await page.waitForFunction(() => window.mrv?.weather !== undefined, null, { timeout: 90_000 });
    assert.match(frames[0], /\/api\/frames\?from=2026-09-27T00%3A00%3A00Z&to=/);
    await page.waitForFunction(() => true);
    await new Promise((r) => setTimeout(r, 500));
    assert.ok(
      grids.urls.some((u) => /blend_cycle=2026092700&blend_lead=9&blend_share=1/.test(u)),
      grids.urls.join(" "),
    );
    await context.close();
  });
});
