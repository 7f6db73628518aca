// The downloads against the real program: the fetch status's cadence, the strip and the forecast
// bar, the downloads dialog on the fixture's runs, and the first-run card on an empty data folder.
// The fixture program does not download, so a pass running is the one thing stubbed (page.route
// on its answer), with the runs' fetch said to be on a newer cycle for the forecast bar.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { openMap } from "./map.mjs";
import { startProgram } from "./program.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

const iso = (ms) => new Date(ms).toISOString();

// The times at which the page asked a path, in ms of the page's clock from the test's start.
function askTimes(page, path) {
  const times = [];
  page.on("request", (r) => {
    if (new URL(r.url()).pathname === path) times.push(Date.now());
  });
  return times;
}

async function countReached(times, n, ms = 30_000) {
  const end = Date.now() + ms;
  while (times.length < n) {
    if (Date.now() > end) throw new Error(`only ${times.length} of ${n} requests in ${ms} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const gaps = (times) => times.slice(1).map((t, i) => t - times[i]);

// When the page sent its /api/fetch requests, from its own resource timings: the test's request
// events reach it late on a loaded machine. The test's own times stand in if the page has fewer.
async function fetchStarts(page, fallback) {
  const starts = await page.evaluate(() =>
    performance
      .getEntriesByType("resource")
      .filter((e) => new URL(e.name).pathname === "/api/fetch")
      .map((e) => e.startTime)
      .sort((a, b) => a - b),
  );
  return starts.length >= fallback.length ? starts : fallback;
}

describe("the fixture's runs", () => {
  let server;
  let context;
  let page;
  let shownCycle;
  let newer;
  const fetchTimes = [];
  before(async () => {
    server = await startProgram({ settings: { welcomed: true } });
    ({ context, page } = await freshPage(browser, server.url));
    await page.addInitScript(() => performance.setResourceTimingBufferSize(100_000));
    const runs = await (await fetch(`${server.url}/api/runs`)).json();
    shownCycle = Date.parse(runs.loaded[runs.loaded.length - 1].cycle);
    newer = shownCycle + 6 * 3_600_000;
    // The runs say GFS's fetch is on a newer cycle still coming in.
    await page.route("**/api/runs*", async (route) => {
      const response = await route.fetch();
      const json = await response.json();
      if (json.model === "gfs") json.fetch = { ...json.fetch, enabled: true, cycle: iso(newer), leads: 20, expected: 129, complete: false };
      return route.fulfill({ response, json });
    });
    page.on("request", (r) => {
      if (new URL(r.url()).pathname === "/api/fetch") fetchTimes.push(Date.now());
    });
    await openMap(page);
  });
  after(async () => {
    await context?.close();
    await server?.stop();
  });

  test("asked every 5 s while idle, every 2 s while a pass runs; the runs asked again when the passes end", async () => {
    // Counted once the map stands: while it loads, the page's timers run late.
    const idle = fetchTimes.length;
    await countReached(fetchTimes, idle + 3);
    const idleStarts = await fetchStarts(page, fetchTimes);
    for (const g of gaps(idleStarts.slice(idle, idle + 3))) assert.ok(g >= 4900 && g < 7500, `idle gap ${g}`);

    const since = iso(Date.now() - 20_000);
    const passes = [
      { model: "gfs", cycle: iso(newer), what: "wind", done: 8, total: 40, bytes: 60_000_000, since, hours: 36, toHours: 384 },
      { model: "land", cycle: null, what: "land", done: 12, total: 48, bytes: 12_000_000, since, hours: null, toHours: null },
      { model: "gfs", cycle: iso(shownCycle), what: "display", done: 2, total: 8, bytes: 4_000_000, since, hours: null, toHours: null },
    ];
    let running = true;
    await page.route("**/api/fetch", async (route) => {
      const response = await route.fetch();
      const json = await response.json();
      if (running) json.passes = passes;
      return route.fulfill({ response, json });
    });
    const from = fetchTimes.length;
    await countReached(fetchTimes, from + 4);
    const runningStarts = await fetchStarts(page, fetchTimes);
    for (const g of gaps(runningStarts.slice(from, from + 4)).slice(1)) assert.ok(g >= 1900 && g < 3500, `running gap ${g}`);

    // The wind pass of the newer cycle is the forecast bar's; the strip has the others, the shown
    // model's first, then the land's, and the warning that a newer run is out.
    const bar = page.locator(".forecast-bar");
    assert.match(await bar.innerText(), /^GFS \d\dZ: 1\.5\/16 d available · \d+\.\d MB\/s$/);
    assert.equal(await bar.getByRole("progressbar").getAttribute("aria-valuenow"), "9");
    const strip = page.locator(".downloads-strip");
    const rows = (await strip.locator(".dl-pass").allInnerTexts()).map((t) => t.trim());
    assert.equal(rows.length, 2);
    assert.match(rows[0], /^GFS · clouds, rain and temperature of \d\dZ: 2 of 8 hours · \d+\.\d MB\/s$/);
    assert.match(rows[1], /^the land and the coasts: 12 of 48 MB · \d+\.\d MB\/s$/);
    assert.match(await strip.locator(".dl-warning").first().innerText(), /^⚠ the map shows \d\dZ: \d\dZ is out and not shown yet$/);
    assert.equal(await strip.getByRole("progressbar").count(), 2);
    await shot(page, "downloads-strip");

    const runsAsked = page.waitForRequest((r) => new URL(r.url()).pathname === "/api/runs", { timeout: 10_000 });
    const ended = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/fetch", { timeout: 10_000 });
    running = false;
    const endedAt = await ended.then(() => Date.now());
    const askedAt = await runsAsked.then(() => Date.now());
    assert.ok(askedAt - endedAt < 1000, `runs asked ${askedAt - endedAt} ms after the passes ended`);
    assert.equal(await strip.locator(".dl-pass").count(), 0);
    const idleFrom = fetchTimes.length;
    await countReached(fetchTimes, idleFrom + 1);
    assert.ok(fetchTimes[idleFrom] - endedAt >= 4900, `${fetchTimes[idleFrom] - endedAt} ms to the next ask`);
    await page.unroute("**/api/fetch");
  });

  test("the downloads dialog: one row a model, the land, the notes; Escape, a click outside and Settings… close it", async () => {
    await page.route("**/api/downloads", async (route) => {
      const since = iso(Date.now() - 40_000);
      const response = await route.fetch();
      const json = await response.json();
      const gfs = json.models.find((m) => m.id === "gfs");
      gfs.fetched = true;
      gfs.status = {
        enabled: true,
        cycle: iso(newer),
        leads: 20,
        expected: 129,
        complete: false,
        lastError: null,
        pass: { model: "gfs", cycle: iso(newer), what: "wind", done: 10, total: 40, bytes: 40_000_000, since },
      };
      return route.fulfill({ response, json });
    });
    const asked = askTimes(page, "/api/downloads");
    await page.locator(".forecast-bar").click();
    const dialog = page.getByRole("dialog", { name: "Downloads" });
    await dialog.locator('tr[data-model="gfs"]').waitFor();
    const names = await dialog.locator("tbody tr td:first-child strong").allInnerTexts();
    assert.equal(names[0], "GFS");
    assert.equal(names[names.length - 1], "The land and the coasts");
    assert.ok(names.length >= 3, names.join(", "));
    const gfs = dialog.locator('tr[data-model="gfs"]');
    assert.equal(await gfs.getAttribute("class"), null);
    assert.equal(await gfs.locator('td[data-field="wind"]').innerText(), "✓");
    const now = await gfs.locator(".dl-now").innerText();
    assert.match(now, /downloading \d\dZ: 10 of 40 hours · \d+\.\d MB\/s · in about \d+ min, at \d\d:\d\d/);
    assert.match(now, /\d\dZ complete around \d\d:\d\d/);
    assert.match(await gfs.locator(".dl-next").innerText(), /^\d\dZ · (\d\d\/\d\d )?\d\d:\d\d to (\d\d\/\d\d )?\d\d:\d\d$/);
    assert.match(await gfs.locator(".dl-disk").innerText(), /^1 MB\n2 runs, from \d\d-\d\d \d\dZ$/);
    const off = dialog.locator("tbody tr.off").first();
    assert.equal(await off.locator(".dl-now").innerText(), "the downloads are off in the settings");
    assert.equal(await off.locator(".dl-next").innerText(), "—");
    const land = await dialog.locator("tr.dl-land").innerText();
    assert.match(land, /from our storage/);
    assert.match(land, /the land index: in \(Natural Earth/);
    assert.match(land, /the coast tiles: from our storage, as the map asks for them/);
    const notes = await dialog.locator(".downloads-notes p").allInnerTexts();
    assert.equal(notes[0], "The other models' runs kept 3 days; GFS's stay whole in this folder of your own. 1 MB on disk in all.");
    assert.match(notes[notes.length - 1], /^Nothing downloads while the app is closed/);
    // A pass runs: asked again 2 s later.
    await countReached(asked, 2);
    assert.ok(gaps(asked)[0] >= 1900 && gaps(asked)[0] < 3500, `gap ${gaps(asked)[0]}`);
    await shot(page, "downloads-dialog");

    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("mrv:app", { detail: { open: "downloads" } })));
    await dialog.locator('tr[data-model="gfs"]').waitFor();
    await page.mouse.click(4, 400);
    await dialog.waitFor({ state: "detached" });
    const closedAt = asked.length;
    await page.waitForTimeout(2500);
    assert.equal(asked.length, closedAt, "no overview asked once the dialog is closed");
    // With the shell, "Settings…" leaves the dialog for the settings.
    await page.evaluate(() => window.dispatchEvent(new CustomEvent("mrv:app", { detail: { open: "downloads" } })));
    await dialog.getByRole("button", { name: "Settings…" }).click();
    await dialog.waitFor({ state: "detached" });
    assert.equal(await page.locator(".dialogs").getAttribute("data-open"), "settings");
    await page.unroute("**/api/downloads");
  });
});

describe("an empty data folder, the downloads on", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true, fetch: true }, fixture: ["--empty"] });
  });
  after(async () => server?.stop());

  test("the first-run card until the first run; Continue without once it failed, again after a reload", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await openMap(page);
    const card = page.getByRole("dialog", { name: "Getting the weather" });
    await card.waitFor();
    const row = card.locator(".first-run-row");
    assert.equal(await row.count(), 1);
    assert.equal(await row.locator("strong").innerText(), "GFS, the newest run's first six hours");
    await page.keyboard.press("Escape");
    await page.keyboard.press("o");
    assert.equal(await card.count(), 1);

    // The program cannot reach a mirror (its proxy is a closed port): the error comes to the card.
    const go = card.getByRole("button", { name: "Continue without" });
    await go.waitFor({ timeout: 120_000 });
    assert.match(await row.locator(".first-run-state").innerText(), /^requesting .*; trying again$/);
    assert.match(await card.innerText(), /Marovane tries again every minute.*Until a run is in, the map has no weather\./s);
    await shot(page, "downloads-first-run-card");
    await go.click();
    await card.waitFor({ state: "detached" });
    assert.match(await page.locator(".downloads-strip").innerText(), /⚠ GFS could not be downloaded: requesting .*; trying again/);

    await page.reload();
    await card.waitFor();
    await context.close();
  });
});
