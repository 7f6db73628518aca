// The highs and lows against the real program on the fixture's runs with a low of 980 hPa at
// 50° N 30° W and a high of 1035 hPa at 35° N 30° W (the API finds them on its smoothed pressure,
// a few hPa shallower and a little apart): labelled with their pressure, each lead's centres asked
// once, a failed lead left without centres and not asked again.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { openMap, settle } from "./map.mjs";
import { startProgram } from "./program.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// The centres' requests, as their lead and cycle, in order, and their answers' statuses.
function recordCentres(page) {
  const seen = [];
  seen.statuses = [];
  page.on("request", (r) => {
    const u = new URL(r.url());
    if (u.pathname === "/api/pressure/centres") seen.push({ lead: Number(u.searchParams.get("lead")), cycle: u.searchParams.get("cycle") });
  });
  page.on("response", (r) => {
    if (new URL(r.url()).pathname === "/api/pressure/centres") seen.statuses.push(r.status());
  });
  return seen;
}

// The centres drawn, as "H 1035" and "L 980", with their places.
async function centresShown(page) {
  return page.evaluate(() =>
    window.mrv.map.queryRenderedFeatures({ layers: ["pressure-centres"] }).map((f) => ({
      label: `${f.properties.kind} ${f.properties.text}`,
      lon: f.geometry.coordinates[0],
      lat: f.geometry.coordinates[1],
      opacity: f.properties.opacity,
    })),
  );
}

const leadsOf = (seen) => seen.map((s) => s.lead);

// The low and the high shown, checked against the fixture's: kind, pressure within a range, place
// within 4°. read: the label's number in hPa.
function lowAndHigh(shown, read = Number) {
  const low = shown.find((c) => c.label.startsWith("L "));
  const high = shown.find((c) => c.label.startsWith("H "));
  assert.ok(low && high && shown.length === 2, JSON.stringify(shown));
  const near = (c, lon, lat) => Math.abs(c.lat - lat) < 4 && Math.abs(c.lon - lon) < 4;
  assert.ok(near(low, -30, 50) && near(high, -30, 35), JSON.stringify(shown));
  const lowHpa = read(low.label.slice(2));
  const highHpa = read(high.label.slice(2));
  assert.ok(lowHpa >= 978 && lowHpa <= 990, low.label);
  assert.ok(highHpa >= 1025 && highHpa <= 1037, high.label);
}

async function isobarsOn(page, storage = {}) {
  await openMap(page, { hash: "#overlay=0&particles=0&proj=mercator&c=-30,42,3.5", storage });
  await page.waitForFunction(() => window.mrv?.weather?.wind?.status() === "ready", null, { timeout: 90_000 });
  await page.keyboard.press("i");
  await page.waitForFunction(() => window.mrv.weather.pressure.status() === "ready", null, { timeout: 90_000 });
  await settle(page);
}

describe("pressure centres", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--display-on-demand", "--pressure", "lowhigh"] });
  });
  after(async () => server?.stop());

  test("H and L with their pressure; each lead asked once", async () => {
    const { context, page } = await freshPage(browser, server.url);
    const seen = recordCentres(page);
    await isobarsOn(page);
    await page.waitForFunction(() => window.mrv.map.queryRenderedFeatures({ layers: ["pressure-centres"] }).length >= 2, null, {
      timeout: 30_000,
    });
    await shot(page, "centres");
    const shown = await centresShown(page);
    lowAndHigh(shown);
    assert.ok(
      shown.every((c) => /^[HL] \d{3,4}$/.test(c.label)),
      JSON.stringify(shown),
    );
    // The leads a, b and the next, once each.
    const first = leadsOf(seen);
    assert.equal(first.length, 3, JSON.stringify(seen));
    assert.equal(new Set(first).size, 3);
    assert.ok(
      seen.every((s) => /^\d{10}$/.test(s.cycle)),
      JSON.stringify(seen),
    );
    for (let i = 0; i < 100 && seen.statuses.length < 3; i++) await page.waitForTimeout(100);
    assert.deepEqual(seen.statuses, [200, 200, 200]);
    // Three hours on and back: only leads not asked before are asked.
    await page.keyboard.press("ArrowRight");
    await page.waitForTimeout(600);
    await page.keyboard.press("ArrowLeft");
    await page.waitForTimeout(600);
    await settle(page);
    const all = leadsOf(seen);
    assert.equal(new Set(all).size, all.length, `asked again: ${all.join(" ")}`);
    await context.close();
  });

  test("in inHg, two decimals", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await isobarsOn(page, { "mrv.units": JSON.stringify({ pressure: "inhg" }) });
    await page.waitForFunction(() => window.mrv.map.queryRenderedFeatures({ layers: ["pressure-centres"] }).length >= 2, null, {
      timeout: 30_000,
    });
    await page.waitForFunction(() => window.mrv.map.queryRenderedFeatures({ layers: ["isobar-labels"] }).length > 0, null, {
      timeout: 30_000,
    });
    await shot(page, "centres-inhg");
    const shown = await centresShown(page);
    assert.ok(
      shown.every((c) => /^[HL] \d\d\.\d\d$/.test(c.label)),
      JSON.stringify(shown),
    );
    lowAndHigh(shown, (t) => Number(t) * 33.8639);
    const lines = await page.evaluate(() => [
      ...new Set(window.mrv.map.queryRenderedFeatures({ layers: ["isobar-labels"] }).map((f) => f.properties.label)),
    ]);
    assert.ok(lines.length > 0 && lines.every((l) => /^\d\d\.\d\d$/.test(l)), lines.join(" "));
    assert.ok(lines.includes("29.53"), `1000 hPa reads 29.53: ${lines.join(" ")}`);
    await context.close();
  });

  test("a failed request leaves its lead without centres, not asked again, the isobars drawn", async () => {
    const { context, page } = await freshPage(browser, server.url);
    const seen = recordCentres(page);
    // Every centres request fails with a 500.
    await page.route("**/api/pressure/centres**", (route) => route.fulfill({ status: 500, body: "stub" }));
    await isobarsOn(page);
    await page.waitForFunction(() => window.mrv.map.querySourceFeatures("isobar-labels").length > 0, null, { timeout: 30_000 });
    await page.waitForTimeout(500);
    await page.keyboard.press("ArrowRight");
    await page.waitForTimeout(600);
    await page.keyboard.press("ArrowLeft");
    await page.waitForTimeout(600);
    await settle(page);
    await shot(page, "centres-failed");
    assert.deepEqual(await centresShown(page), []);
    const all = leadsOf(seen);
    assert.ok(all.length >= 3, JSON.stringify(seen));
    assert.equal(new Set(all).size, all.length, `asked again: ${all.join(" ")}`);
    const lines = await page.evaluate(() => window.mrv.map.queryRenderedFeatures({ layers: ["isobar-labels"] }).length);
    assert.ok(lines > 0);
    await context.close();
  });

  test("particles, barbs, isobars and centres together in the light theme", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await openMap(page, { hash: "#overlay=0&particles=0&glyphs=barbs&isobars=1&proj=mercator&c=-30,42,3.5", theme: "light" });
    await page.waitForFunction(() => window.mrv?.weather?.pressure?.status() === "ready", null, { timeout: 90_000 });
    await page.waitForFunction(() => window.mrv.map.queryRenderedFeatures({ layers: ["pressure-centres"] }).length >= 2, null, {
      timeout: 30_000,
    });
    await page.keyboard.press("p");
    await page.waitForFunction(() => window.mrv.weather.particles.frames > 20, null, { timeout: 60_000 });
    await shot(page, "weather-light-together");
    lowAndHigh(await centresShown(page));
    assert.ok((await page.evaluate(() => window.mrv.weather.glyphs.anchors)) > 0);
    await context.close();
  });
});

describe("a run without pressure", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--display-on-demand", "--pressure", "none"] });
  });
  after(async () => server?.stop());

  test("disables the isobars button and the key i; no centres are asked", async () => {
    const { context, page } = await freshPage(browser, server.url);
    const seen = recordCentres(page);
    // The map of this run does not come to rest in headless chromium (its sources stay dirty), so
    // the wind's grids are waited for rather than an idle map.
    await page.addInitScript(() => localStorage.setItem("mrv.mode", "weather"));
    await page.goto("/#overlay=0&particles=0&c=-30,42,3.5");
    await page.waitForFunction(() => window.mrv?.weather?.wind?.status() === "ready", null, { timeout: 90_000 });
    await page.keyboard.press("1");
    const isobars = page.locator('[data-row="lines"] button');
    await isobars.waitFor();
    assert.equal(await isobars.isDisabled(), true);
    await page.keyboard.press("i");
    await page.waitForTimeout(500);
    assert.doesNotMatch(page.url(), /isobars=1/);
    assert.equal(seen.length, 0);
    await shot(page, "isobars-no-pressure");
    await context.close();
  });
});
