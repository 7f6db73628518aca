// The races in VR mode against the real program with the fixture's two races (779_1 running with
// gates of groups 1 and 2, 779_2 upcoming with a restricted zone): the dialog opening by itself,
// a race picked and drawn, a gate toggled by its mark, and the route request built from the race.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { settle } from "./map.mjs";
import { startProgram } from "./program.mjs";

let browser;
let server;
let context;
let page;
const bodies = [];

// Features of the race drawn on screen, per layer.
const drawn = (layers) =>
  page.evaluate((layers) => {
    const map = window.mrv.map;
    return Object.fromEntries(layers.map((l) => [l, map.queryRenderedFeatures({ layers: [l] }).length]));
  }, layers);

describe("the races", () => {
  before(async () => {
    browser = await launch();
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--races"] });
    ({ context, page } = await freshPage(browser, server.url));
    page.on("request", (r) => {
      if (r.method() === "POST" && new URL(r.url()).pathname === "/api/route") bodies.push(JSON.parse(r.postData()));
    });
    await page.addInitScript(() => {
      if (sessionStorage.getItem("mrv-test-seeded")) return;
      sessionStorage.setItem("mrv-test-seeded", "1");
      const seed = { "mrv.mode": "vr", "mrv.theme": "dark", "mrv.hud.open": "1", "mrv.hud.tab": "router" };
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    });
    await page.goto("/#overlay=0&particles=0&c=-25,42,3&from=-35.0000,44.0000");
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 90_000 });
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await server?.stop();
  });

  test("with no race stored the races dialog opens by itself, newest first", async () => {
    const dialog = page.locator(".races-dialog");
    await dialog.waitFor({ timeout: 30_000 });
    const cards = dialog.locator(".race-card");
    assert.deepEqual(await cards.evaluateAll((cs) => cs.map((c) => c.dataset.race)), ["779_2", "779_1"]);
    assert.deepEqual(await dialog.locator(".race-badge").allTextContents(), ["upcoming", "ongoing"]);
    const first = await cards.nth(1).textContent();
    assert.match(first, / · 2 gates/);
    assert.match(first, /^ongoingRace · Leg 1IMOCA 60 · 2 gatesends /);
    assert.match(await cards.nth(0).textContent(), /starts /);
    assert.match(await cards.nth(1).getAttribute("title"), /^Race · Leg 1: sail it on the IMOCA 60$/);
    await settle(page);
    await shot(page, "races-dialog");
  });

  test("picking a race draws its course, gates and marks, and shows its header", async () => {
    await page.locator('.race-card[data-race="779_1"]').click();
    await page.locator(".races-dialog").waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.race")), "779_1");
    // The map eases to the race; wait for it to land.
    await page.waitForFunction(() => !window.mrv.map.isMoving(), null, { timeout: 10_000 });
    await settle(page);
    const on = await drawn(["race-course", "race-circle", "race-gate", "race-points", "race-labels"]);
    for (const [layer, n] of Object.entries(on)) assert.ok(n > 0, `${layer} drawn: ${JSON.stringify(on)}`);
    const labels = await page.evaluate(() =>
      window.mrv.map.queryRenderedFeatures({ layers: ["race-points"] }).map((f) => f.properties.label),
    );
    assert.ok(labels.includes("finish"), labels.join("|"));
    assert.ok(labels.includes("North · to port"), labels.join("|"));
    // The whole course lies in view.
    const inView = await page.evaluate(() => {
      const b = window.mrv.map.getBounds();
      return [
        [-30, 45],
        [-15, 45],
        [-25, 46.5],
      ].every((p) => b.contains(p));
    });
    assert.ok(inView);
    const header = page.locator(".race-header");
    assert.equal(await header.locator(".race-pick").textContent(), "Race · Leg 1");
    assert.match(await header.locator(".race-info").textContent(), /^started .+ · a course of \d[\d\u2009]* nm, through 2 gates/);
    const chips = page.locator(".chip-gate");
    assert.deepEqual(await chips.allTextContents(), ["1 · North", "2 · Second"]);
    await shot(page, "races-picked");
  });

  test("a gate mark's click toggles the group passed, kept in storage and on its chip", async () => {
    const at = await page.evaluate(() => {
      const map = window.mrv.map;
      const p = map.project([-25, 46.5]);
      const r = map.getCanvas().getBoundingClientRect();
      return { x: r.left + p.x, y: r.top + p.y };
    });
    await page.mouse.move(at.x, at.y);
    await page.waitForFunction(() => window.mrv.map.getCanvas().style.cursor === "pointer");
    await page.mouse.click(at.x, at.y);
    await page.waitForFunction(() => localStorage.getItem("mrv.race.passed") === '{"779_1":[1]}');
    assert.equal(await page.locator('.chip-gate[data-gate="1"]').textContent(), "1 · North ✓");
    await settle(page);
    const labels = await page.evaluate(() =>
      window.mrv.map.queryRenderedFeatures({ layers: ["race-points"] }).map((f) => f.properties.label),
    );
    assert.ok(labels.includes("North · passed"), labels.join("|"));
  });

  test("a route request carries the gates as via and the finish as destination", async () => {
    await page.waitForFunction(() => document.querySelector(".go-bar .go")?.disabled === false, null, { timeout: 30_000 });
    await page.locator(".go-bar .go").click();
    await page.waitForFunction(() => document.querySelector(".go-bar .go")?.textContent === "route", null, { timeout: 120_000 });
    assert.equal(bodies.length, 1);
    const body = bodies[0];
    assert.deepEqual(body.to, { lat: 45, lon: -15 });
    assert.deepEqual(body.via, [
      { lat: 46.5, lon: -25, gate: 1, passed: true },
      { lat: 46, lon: -20, gate: 2 },
    ]);
    assert.equal(body.race, "779_1");
    assert.equal(body.destAfter, undefined);
  });

  test("an upcoming race sets the start, the departure and its zones", async () => {
    await page.keyboard.press("e");
    await page.locator('.race-card[data-race="779_2"]').click();
    await page.waitForFunction(() => !window.mrv.map.isMoving(), null, { timeout: 10_000 });
    await settle(page);
    const on = await drawn(["race-zones", "race-zones-line", "race-course"]);
    for (const [layer, n] of Object.entries(on)) assert.ok(n > 0, `${layer} drawn: ${JSON.stringify(on)}`);
    assert.equal(await page.locator(".chip-gate").count(), 0);
    assert.match(await page.locator(".race-info").first().textContent(), /^starts /);
    await shot(page, "races-upcoming");
  });
});
