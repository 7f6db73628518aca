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

// When the page sent a path's requests and when their answers ended, in ms of the page's own
// clock, from its resource timings: the pollers wait their delay after each answer, and on a
// loaded machine both the test's request events and the stubbed answers (fulfilled by this
// process) come late, so only the page's own times measure the delay.
async function timings(page, path) {
  return page.evaluate(
    (path) =>
      performance
        .getEntriesByType("resource")
        .filter((e) => new URL(e.name).pathname === path)
        .map((e) => ({ start: e.startTime, end: e.responseEnd }))
        .sort((a, b) => a.start - b.start),
    path,
  );
}

// Waits until the page has n answers of the path, and gives their timings.
async function answered(page, path, n, ms = 60_000) {
  const end = Date.now() + ms;
  for (;;) {
    const t = await timings(page, path);
    if (t.length >= n) return t;
    if (Date.now() > end) throw new Error(`only ${t.length} of ${n} answers of ${path} in ${ms} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// The delays from each answer's end to the next request, over the requests from index `from`.
// The checks take the shortest: a frame of the map drawn in software on a loaded machine holds the
// page's timers for a second or two now and then.
const waits = (t, from, n) => t.slice(from + 1, from + n + 1).map((x, i) => Math.round(x.start - t[from + i].end));

describe("the fixture's runs", () => {
  let server;
  let context;
  let page;
  let shownCycle;
  let newer;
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
    await openMap(page);
  });
  after(async () => {
    await context?.close();
    await server?.stop();
  });

  test("asked every 5 s while idle, every 2 s while a pass runs; the runs asked again when the passes end", async () => {
    // Counted once the map stands: while it loads, the page's timers run late.
    const idle = (await timings(page, "/api/fetch")).length;
    const idleWait = Math.min(...waits(await answered(page, "/api/fetch", idle + 4), idle, 3));
    assert.ok(idleWait >= 4900 && idleWait < 7500, `idle wait ${idleWait}`);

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
    // The first answer with the passes may still be on its idle wait.
    const from = (await timings(page, "/api/fetch")).length + 1;
    const runningWait = Math.min(...waits(await answered(page, "/api/fetch", from + 4), from, 3));
    assert.ok(runningWait >= 1900 && runningWait < 3500, `running wait ${runningWait}`);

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
    await ended;
    await runsAsked;
    assert.equal(await strip.locator(".dl-pass").count(), 0);
    const endedFetch = (await timings(page, "/api/fetch")).length - 1;
    const fetches = await answered(page, "/api/fetch", endedFetch + 2);
    const endedAt = fetches[endedFetch].end;
    const runsAt = (await timings(page, "/api/runs")).find((r) => r.start >= endedAt)?.start;
    // At once, not at the runs' own cadence (a minute while a run comes in): a frame of the map
    // drawn in software on a loaded machine can hold the page for a few seconds.
    assert.ok(runsAt - endedAt < 4000, `runs asked ${runsAt - endedAt} ms after the passes ended`);
    const nextWait = fetches[endedFetch + 1].start - endedAt;
    assert.ok(nextWait >= 4900, `${nextWait} ms to the next ask`);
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
    const askedBefore = (await timings(page, "/api/downloads")).length;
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
    const wait = Math.min(...waits(await answered(page, "/api/downloads", askedBefore + 3), askedBefore, 2));
    assert.ok(wait >= 1900 && wait < 3500, `wait ${wait}`);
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
