// The side panel's route tab against the real program on the fixture's runs (a west wind of 15 kt
// everywhere): a route through a waypoint, its summary, its steps with day rows, its orders, and a
// row's click taking its time. One page for the group: the map loads once.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { startProgram } from "./program.mjs";

const rowsOf = (page) =>
  page.$$eval(".route-table tbody tr", (trs) =>
    trs.map((tr) => ({ kind: tr.className, point: tr.dataset.point ? Number(tr.dataset.point) : null, text: tr.textContent })),
  );

describe("the route tab", () => {
  let server;
  let browser;
  let context;
  let page;
  before(async () => {
    [server, browser] = await Promise.all([startProgram({ settings: { welcomed: true } }), launch()]);
    ({ context, page } = await freshPage(browser, server.url, { timezoneId: "UTC" }));
    await page.addInitScript(() => {
      if (sessionStorage.getItem("mrv-test-seeded")) return;
      sessionStorage.setItem("mrv-test-seeded", "1");
      const seed = {
        "mrv.mode": "vr",
        "mrv.theme": "dark",
        "mrv.hud.open": "0",
        "mrv.side.open": "1",
        "mrv.side.tab": "route",
        "mrv.race.none": "1",
      };
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    });
    await page.goto("/#overlay=0&particles=0&c=-38,40,6&from=-40.0000,40.0000&via=-40.0000,41.5000&dest=-37.5000,41.5000&days=2");
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 90_000 });
    await page.getByRole("button", { name: "route", exact: true }).click({ timeout: 60_000 });
    await page.locator(".route-table .route-row").first().waitFor({ timeout: 120_000 });
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await server?.stop();
  });

  test("the summary: times, arrival, boat, distance, counts and routing time", async () => {
    await shot(page, "routetab-steps");
    const times = await page.locator(".route-times").textContent();
    assert.match(times, /^[A-Z][a-z]{2} \d\d\/\d\d \d\d:\d\d → [A-Z][a-z]{2} \d\d\/\d\d \d\d:\d\d · arrives in (\d+ d )?\d+ h \d\d min$/);
    const facts = (await page.locator(".route-facts").textContent()).split(" · ");
    assert.ok(facts.length >= 7, facts.join(" · "));
    assert.match(facts[2], /^\d+\.\d nm$/);
    assert.match(facts[3], /^\d+ tacks?$/);
    assert.match(facts[4], /^\d+ gybes?$/);
    assert.match(facts[5], /^\d+ sail changes?$/);
    assert.match(facts.at(-1), /^routed in \d+\.\d s$/);
    assert.match(facts.at(-2), /^GFS \d{4}-\d\d-\d\d \d\dZ/);
    const settings = await page.locator(".route-settings").textContent();
    assert.match(settings, /^steps .+ · search box \d+° · resolution [A-Z]+ \(\d+ sectors\) · stamina (on|off) · boat config .+ \/ .+$/);
    // The picker shows the open route.
    const picked = await page.locator(".route-picker select").evaluate((s) => s.selectedOptions[0].textContent);
    assert.match(picked, /^[A-Z][a-z]{2} \d\d\/\d\d \d\d:\d\d · /);
    // The star marks the open route in the picker.
    await page.locator(".route-star").click();
    await page.waitForFunction(() => document.querySelector(".route-picker select").selectedOptions[0].textContent.startsWith("★ "));
    assert.equal(await page.locator(".route-star").textContent(), "★");
  });

  test("steps: every point a row, day rows where the date changes, notes for the waypoint and the arrival", async () => {
    const rows = await rowsOf(page);
    const points = rows.filter((r) => r.kind === "route-row").map((r) => r.point);
    assert.deepEqual(
      points,
      points.map((_, i) => i),
    );
    assert.equal(rows[0].kind, "route-day");
    const days = rows.filter((r) => r.kind === "route-day");
    // Two days of sailing from the start: the date changes at least once.
    for (const d of days) assert.match(d.text, /^[A-Z][a-z]{2} \d\d\/\d\d$/);
    const notes = rows.filter((r) => r.kind === "route-note").map((r) => r.text);
    assert.ok(
      notes.some((n) => n.startsWith("via 1")),
      notes.join(" | "),
    );
    assert.match(notes.at(-1), /arrival/);
    assert.equal(rows.at(-2).kind, "route-note");
    // The route set out moments ago: the row nearest the time now is one of its first.
    const nowRows = page.locator(".route-row[data-now]");
    assert.equal(await nowRows.count(), 1);
    assert.ok(Number(await nowRows.getAttribute("data-point")) <= 1);
    // The first row starts the clock.
    const since = rows.filter((r) => r.kind === "route-row").map((r) => r.text);
    assert.match(since[0], /^\d\d:\d\d\+0:00/);
  });

  test("orders: fewer rows, the start, the waypoint's point and the end among them", async () => {
    const steps = (await rowsOf(page)).filter((r) => r.kind === "route-row").map((r) => r.point);
    const stepNotes = (await rowsOf(page)).filter((r) => r.kind === "route-note");
    await page.getByRole("button", { name: "orders", exact: true }).click();
    await page.locator('.route-table[data-mode="orders"]').waitFor();
    await shot(page, "routetab-orders");
    const rows = await rowsOf(page);
    const points = rows.filter((r) => r.kind === "route-row").map((r) => r.point);
    assert.ok(points.length < steps.length, `${points.length} of ${steps.length}`);
    assert.equal(points[0], 0);
    assert.equal(points.at(-1), steps.at(-1));
    for (const p of points) assert.ok(steps.includes(p));
    // Every note of the steps (the waypoint, the maneuvers, the arrival) is kept.
    assert.equal(rows.filter((r) => r.kind === "route-note").length, stepNotes.length);
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.details.mode")), "orders");
  });

  test("a row's click moves the page's time to the row and marks it", async () => {
    const row = page.locator(".route-table .route-row").nth(3);
    const hhmm = (await row.locator("td").first().textContent()).replace(/^☾ /, "");
    await row.click();
    await page.waitForFunction((t) => location.hash.includes(`T${t}Z`), hhmm);
    assert.equal(await row.getAttribute("data-current"), "");
    await shot(page, "routetab-clicked");
  });

  test("the polar follows the open route's boat at the displayed time until pinned", async () => {
    const twa = Number(await page.locator(".route-table .route-row[data-current] td").nth(3).textContent());
    const asked = page.waitForRequest((r) => new URL(r.url()).pathname === "/api/boats/imoca/polar");
    await page.getByRole("tab", { name: "polar", exact: true }).click();
    // The fixture's wind is 15 kt everywhere: the route's, not the 12 kt of the page's start.
    assert.match(new URL((await asked).url()).search, /^\?tws=15\.0&/);
    await page.locator(".polar-chart").waitFor({ timeout: 20_000 });
    const follow = page.getByRole("button", { name: "follow the boat", exact: true });
    assert.equal(await follow.getAttribute("aria-pressed"), "true");
    assert.equal(await page.locator(".polar-tws").textContent(), "15.0 kt");
    assert.ok(await page.locator('[data-row="tws"] input').isDisabled());
    const marker = Number((await page.locator('.polar-info [data-row="twa"] .polar-value').textContent()).replace("°", ""));
    assert.ok(Math.abs(marker - Math.abs(twa)) <= 1, `marker ${marker}° for the route's TWA ${twa}°`);
    await shot(page, "polar-following");
    // Pressed again it pins the wind speed, which the slider then moves; once more it follows.
    await follow.click();
    await page.waitForFunction(() => location.hash.includes("ptws=15"));
    assert.equal(await follow.getAttribute("aria-pressed"), "false");
    assert.ok(await page.locator('[data-row="tws"] input').isEnabled());
    await follow.click();
    await page.waitForFunction(() => !location.hash.includes("ptws="));
    assert.equal(await follow.getAttribute("aria-pressed"), "true");
  });

  test("following a game boat without autosail: the route's sail changes to make by hand, ringed in amber", async () => {
    await page.getByRole("tab", { name: "route", exact: true }).click();
    await page.locator(".route-facts").waitFor();
    const changes = Number((await page.locator(".route-facts").textContent()).match(/(\d+) sail changes?/)[1]);
    assert.ok(changes > 0, "the route north then east changes sail");
    assert.equal(await page.locator(".route-hand").count(), 0, "no boat followed: the route's options hold");
    // The boat as the extension posts it: every option but autosail.
    const r = await fetch(`${server.url}/api/game/boat`, {
      method: "POST",
      headers: { "Content-Type": "application/json", Origin: "chrome-extension://abcdefghijklmnopabcdefghijklmnop" },
      body: JSON.stringify({
        userId: "me",
        name: "Skipper",
        lat: 40,
        lon: -40,
        heading: 0,
        speed: 10,
        tws: 15,
        twa: 90,
        sail: 5,
        autosail: false,
        options: ["light", "heavy", "reach", "foil", "hull", "winch", "magicFurler", "vrtexJacket", "comfortLoungePug"],
        stamina: 100,
        calcTime: new Date().toISOString().replace(/\.\d+Z$/, "Z"),
        source: "game",
      }),
    });
    assert.equal(r.status, 200, await r.text());
    const read = page.waitForResponse((res) => new URL(res.url()).pathname === "/api/game/boat");
    await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
    await read;
    await page.waitForFunction(() => document.querySelector(".follow-button")?.dataset.tip?.startsWith("follow the game: each"));
    await page.keyboard.press("f");
    await page.locator(".route-hand").waitFor({ timeout: 10_000 });
    assert.equal(
      await page.locator(".route-hand").textContent(),
      `⚠ ${changes} sail change${changes === 1 ? "" : "s"} to make by hand: autosail is off in the game`,
    );
    assert.equal(
      await page.locator(".route-hand").getAttribute("title"),
      "The route was computed with autosail, which is off in the game: the game will not make these sail changes. They are ringed in amber on the map.",
    );
    // One amber ring per sail change (a feature cut across tiles counted once).
    await page.waitForFunction(
      (n) =>
        new Set(window.mrv.map.queryRenderedFeatures({ layers: ["route-marks-hand"] }).map((f) => JSON.stringify(f.geometry.coordinates)))
          .size === n,
      changes,
      { timeout: 10_000 },
    );
    await shot(page, "routetab-hand");
    // Stopping following gives the sail changes back to the game.
    await page.keyboard.press("f");
    await page.waitForFunction(() => document.querySelector(".route-hand") === null);
    // The rings go with the map's next frame, which may come after the warning's render.
    await page.waitForFunction(() => window.mrv.map.queryRenderedFeatures({ layers: ["route-marks-hand"] }).length === 0, null, {
      timeout: 10_000,
    });
  });
});
