// The route tab's programme against the real program on the fixture's runs (a west wind of 15 kt
// everywhere): the body it sends before and inside the route, its first row, a change of pack or
// span aborting the pending request, the explanation dialog, and its failures. One page: the map
// loads once.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { startProgram } from "./program.mjs";

const isRoute = (url) => new URL(url).pathname === "/api/route";
const isProgram = (url) => /^\/api\/route\/[^/]+\/program$/.test(new URL(url).pathname);
const hashTime = (ms) => `${new Date(ms).toISOString().slice(0, 16)}Z`;

describe("the programme", () => {
  let server;
  let browser;
  let context;
  let page;
  let routeStart;
  const bodies = [];
  before(async () => {
    [server, browser] = await Promise.all([startProgram({ settings: { welcomed: true } }), launch()]);
    ({ context, page } = await freshPage(browser, server.url, { timezoneId: "UTC" }));
    await page.addInitScript(() => {
      // The programme requests the page gave up on, by body.
      window.aborted = [];
      const fetch0 = window.fetch;
      window.fetch = (input, init) => {
        const url = typeof input === "string" ? input : input.url;
        if (init?.signal && /\/program$/.test(url)) init.signal.addEventListener("abort", () => window.aborted.push(JSON.parse(init.body)));
        return fetch0(input, init);
      };
      if (sessionStorage.getItem("mrv-test-seeded")) return;
      sessionStorage.setItem("mrv-test-seeded", "1");
      const seed = {
        "mrv.mode": "vr",
        "mrv.theme": "dark",
        "mrv.hud.open": "0",
        "mrv.side.open": "1",
        "mrv.side.tab": "route",
        "mrv.side.width": "460",
        "mrv.race.none": "1",
      };
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    });
    page.on("request", (r) => {
      if (r.method() === "POST" && isProgram(r.url())) bodies.push(JSON.parse(r.postData()));
    });
    // A night from 2 to 4 hours after the departure, for the day chart's shading.
    const hhmm = (ms) => new Date(ms).toISOString().slice(11, 16).replace(":", "");
    const night = `${hhmm(Date.now() + 2 * 3600_000)}-${hhmm(Date.now() + 4 * 3600_000)}`;
    await page.goto(`/#overlay=0&particles=0&c=-38,40,6&from=-40.0000,40.0000&dest=-37.0000,41.5000&days=2&night=${night}&nightn=any`);
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 90_000 });
    await page.getByRole("button", { name: "route", exact: true }).click({ timeout: 60_000 });
    await page.locator(".route-table .route-row").first().waitFor({ timeout: 120_000 });
    // The route's start: its first row's time, read back from the hash once the row is clicked.
    await page.locator(".route-table .route-row").first().click();
    await page.waitForFunction(() => /[&#]t=\d{4}-/.test(location.hash));
    const t = await page.evaluate(() => decodeURIComponent(location.hash).match(/[&#]t=([^&]+)/)[1]);
    routeStart = Date.parse(t.replace(/Z$/, ":00Z"));
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await server?.stop();
  });

  const setTime = (ms) =>
    page.evaluate((t) => {
      location.hash = location.hash.replace(/([&#])t=[^&]*/, `$1t=${t}`);
    }, hashTime(ms));
  const canvasBox = () =>
    page.evaluate(() => {
      const r = window.mrv.map.getCanvas().getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    });
  const firstNote = () => page.locator(".programme-table .route-row").first().locator(".programme-note").textContent();
  const answered = () => page.waitForFunction(() => !document.querySelector(".programme-asking"), null, { timeout: 30_000 });

  test("before the route's start: no from, the first row set at the start", async () => {
    await setTime(routeStart - 3600_000);
    await page.getByRole("button", { name: "programme", exact: true }).click();
    await page.locator(".programme-table .route-row").first().waitFor({ timeout: 30_000 });
    await answered();
    assert.deepEqual(bodies.at(-1), { points: 15, hours: 24 });
    assert.equal(await firstNote(), "set at the start");
    const first = await page.locator(".programme-table .route-row").first().locator("td").nth(2).textContent();
    assert.match(first, /^(HDG \d{3}°|TWA -?\d+°)$/);
    assert.match(await page.locator(".programme-reach").textContent(), /^\d+ programmed points? over 24 h, /);
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.details.mode")), "programme");
    await shot(page, "programme-table");
  });

  test("an hour into the route: a new request with from, the first row set now", async () => {
    const before = bodies.length;
    await setTime(routeStart + 3600_000);
    await page.waitForFunction(() => document.querySelector(".programme-table .programme-note")?.textContent === "set now", null, {
      timeout: 30_000,
    });
    const body = bodies.at(-1);
    assert.ok(bodies.length > before);
    assert.deepEqual(Object.keys(body), ["points", "hours", "from"]);
    assert.equal(Date.parse(body.from), Math.floor((routeStart + 3600_000) / 60_000) * 60_000);
    const rows = page.locator(".programme-table .route-row");
    assert.match(await rows.first().locator("td").first().textContent(), new RegExp(`^${hashTime(routeStart + 3600_000).slice(11, 16)}$`));
  });

  test("the explanation dialog tells the pack's reach and its cost", async () => {
    await page.getByRole("button", { name: "The programme", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "The programme" });
    await dialog.waitFor();
    const text = await dialog.textContent();
    assert.match(text, /\d+ programmed points? over 24 h, (one per order|each order within ±\d+(\.\d+)?° of the route's)/);
    assert.match(
      text,
      /Sailed at the game's minute, at [A-Z][a-z]{2} \d\d:\d\d it is (level with|\d+(\.\d)? nm (behind|ahead of)) the route's full programme/,
    );
    await shot(page, "programme-dialog");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
  });

  test("a change of pack then of span aborts the pending requests and asks for the last", async () => {
    // The answers are held back a second so that the requests are still pending.
    await page.route(isProgram, async (route) => {
      await new Promise((r) => setTimeout(r, 1000));
      await route.continue().catch(() => undefined);
    });
    const before = bodies.length;
    await page.getByRole("button", { name: "9 points", exact: true }).click();
    await page.getByRole("button", { name: "6 h", exact: true }).click();
    await answered();
    await page.unroute(isProgram);
    const asked = bodies.slice(before);
    assert.deepEqual(
      asked.map((b) => [b.points, b.hours]),
      [
        [9, 24],
        [9, 6],
      ],
    );
    const aborted = await page.evaluate(() => window.aborted);
    assert.ok(
      aborted.some((b) => b.points === 9 && b.hours === 24),
      JSON.stringify(aborted),
    );
    assert.match(await page.locator(".programme-reach").textContent(), / over 6 h, /);
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.program.pack")), "9");
  });

  test("failures show their message, the route and its summary staying", async () => {
    const run409 = "the route's run, GFS 2026-01-01 00Z, is no longer loaded: route again";
    await page.route(isProgram, (route) =>
      route.fulfill({ status: 409, contentType: "application/json", body: JSON.stringify({ error: run409 }) }),
    );
    await page.getByRole("button", { name: "12 h", exact: true }).click();
    await page.locator(".programme-error").filter({ hasText: run409 }).waitFor({ timeout: 30_000 });
    assert.equal(await page.locator(".route-summary").count(), 1);
    // The held route gone and no copy to be made.
    await page.route(isProgram, (route) =>
      route.fulfill({
        status: 404,
        contentType: "application/json",
        body: JSON.stringify({ error: "this route is no longer held (x): route again" }),
      }),
    );
    await page.route(isRoute, (route) =>
      route.fulfill({ status: 503, contentType: "application/json", body: JSON.stringify({ error: "busy" }) }),
    );
    await page.getByRole("button", { name: "24 h", exact: true }).click();
    await page
      .locator(".programme-error")
      .filter({ hasText: "the router no longer holds this route and could not route it again" })
      .waitFor({ timeout: 30_000 });
    assert.equal(await page.locator(".route-summary").count(), 1);
    await page.unroute(isProgram);
    await page.unroute(isRoute);
  });

  test("projections: a sweep asks one at a time and ends with the last position; the body's keys in order", async () => {
    const isProjections = (r) => r.method() === "POST" && new URL(r.url()).pathname === "/api/projections";
    const asked = [];
    let running = 0;
    let most = 0;
    const done = (r) => {
      if (isProjections(r)) running--;
    };
    page.on("request", (r) => {
      if (!isProjections(r)) return;
      asked.push(JSON.parse(r.postData()));
      most = Math.max(most, ++running);
    });
    page.on("requestfinished", done);
    page.on("requestfailed", done);
    await page.getByRole("button", { name: "projections", exact: true }).click();
    await page.waitForFunction(() => /[&#]projections=on/.test(location.hash));
    // The boat on the route at the displayed time, on screen.
    const box = await canvasBox();
    // The route's start on screen; the boat an hour on is a few pixels north-east of it.
    const boat = await page.evaluate(() => {
      const p = window.mrv.map.project([-40, 40]);
      return { x: p.x, y: p.y };
    });
    // The sweep ends on a whole pixel: a pointer event's place is one, and the route's start
    // need not be.
    const end = { x: Math.round(boat.x + 260), y: Math.round(boat.y - 40) };
    await page.mouse.move(box.x + boat.x + 40, box.y + boat.y + 60);
    await page.mouse.move(box.x + end.x, box.y + end.y, { steps: 25 });
    await page.locator(".projections-popover .projections-row").first().waitFor({ timeout: 30_000 });
    // Let the last request land.
    await page.waitForFunction(() => document.querySelectorAll(".projections-row").length === 3);
    await new Promise((r) => {
      const wait = () => (running === 0 ? r() : setTimeout(wait, 50));
      wait();
    });
    assert.equal(most, 1, `${most} projections requests ran at once`);
    assert.ok(asked.length >= 1 && asked.length < 26, `${asked.length} requests`);
    const last = asked.at(-1);
    const want = await page.evaluate(({ x, y }) => window.mrv.map.unproject([x, y]), end);
    assert.ok(Math.abs(last.to.lat - want.lat) < 1e-6 && Math.abs(last.to.lon - want.lng) < 1e-6, JSON.stringify([last.to, want]));
    assert.deepEqual(Object.keys(last), ["boat", "options", "sail", "tack", "stamina", "from", "to", "time"]);
    assert.match(last.sail, /^[1-7]$/);
    const rows = await page.$$eval(".projections-row", (rs) =>
      rs.map((r) => ({ kind: r.dataset.kind, text: r.textContent, end: r.querySelector(".projections-end")?.textContent ?? null })),
    );
    assert.deepEqual(
      rows.map((r) => r.kind),
      ["heading", "twa", "greatCircle"],
    );
    assert.match(rows[0].text, /^HDG \d{3}°/);
    assert.match(rows[2].text, /^to here/);
    // The lines are drawn in their three colours.
    await page.waitForFunction(() => window.mrv.map.querySourceFeatures("projections").length > 0);
    const colours = await page.evaluate(() => [
      ...new Set(
        window.mrv.map
          .querySourceFeatures("projections")
          .filter((f) => f.geometry.type.endsWith("LineString"))
          .map((f) => f.properties.colour),
      ),
    ]);
    assert.deepEqual(colours.sort(), ["#4ee6c8", "#b9a2ff", "#ffa04d"]);
    await shot(page, "projections");
  });

  test("projections: a line ashore reads so, a full length none, a failure its message", async () => {
    const line = (kind, end) => ({
      kind,
      points: [
        [-39, 40],
        [-38, 40.5],
      ],
      hours: 24,
      distance: 300,
      end,
      off: 0,
      marks: [{ hours: 6, lat: 40.2, lon: -38.6, heading: 80 }],
    });
    await page.route("**/api/projections", (route) =>
      route.fulfill({
        status: 200,
        contentType: "application/json",
        body: JSON.stringify({
          heading: 80,
          twa: -100,
          lines: [line("heading", "land"), line("twa", "length"), line("greatCircle", "wind")],
        }),
      }),
    );
    const box = await canvasBox();
    await page.mouse.move(box.x + box.width / 2 - 150, box.y + 150);
    await page.locator(".projections-row .projections-end").first().waitFor();
    const ends = await page.$$eval(".projections-row", (rs) => rs.map((r) => r.querySelector(".projections-end")?.textContent ?? null));
    assert.deepEqual(ends, ["ashore", null, "run ends"]);
    await page.route("**/api/projections", (route) =>
      route.fulfill({ status: 400, contentType: "application/json", body: JSON.stringify({ error: "the wind at the boat: none" }) }),
    );
    await page.mouse.move(box.x + box.width / 2 - 120, box.y + 160);
    await page.locator(".projections-error").filter({ hasText: "the wind at the boat: none" }).waitFor();
    assert.equal(await page.locator(".projections-row").count(), 0);
    await page.unroute("**/api/projections");
    // Leaving the map clears everything.
    await page.mouse.move(1, box.y + box.height + 5);
    await page.locator(".projections-popover").waitFor({ state: "detached" });
  });

  test("the day chart: six bands, the night shaded, and 2 h before the end the bands stop at the end line", async () => {
    await page.getByRole("button", { name: "projections", exact: true }).click();
    // The route's end: its last step's time, taken by a click on its row.
    await page.getByRole("button", { name: "steps", exact: true }).click();
    await page.locator(".route-table .route-row").last().click();
    await page.waitForFunction((t) => !location.hash.includes(`t=${t}`), hashTime(routeStart + 3600_000));
    const t = await page.evaluate(() => decodeURIComponent(location.hash).match(/[&#]t=([^&]+)/)[1]);
    const routeEnd = Date.parse(t.replace(/Z$/, ":00Z"));
    await setTime(routeStart + 3600_000);
    await page.getByRole("tab", { name: "day" }).click();
    await page.locator(".day-summary").waitFor();
    const titles = await page.$$eval(".day-title", (ts) => ts.map((e) => e.textContent));
    assert.deepEqual(titles, ["Wind, kt", "Boat speed, kt", "TWA, °", "Stamina, %", "Sails", "Maneuvers"]);
    // The night, two hours after the departure, shades every band (the shading can come a moment
    // after the summary).
    await page.waitForFunction(() => document.querySelectorAll(".day-night").length === 6, null, { timeout: 30_000 });
    assert.match(
      await page.locator(".day-summary").textContent(),
      / · \d+ tacks? · \d+ gybes? · \d+ sail changes? · \d+ min of penalty · stamina \d+ % at the route's end$/,
    );
    await shot(page, "day-chart");

    await setTime(routeEnd - 2 * 3600_000);
    await page.waitForFunction(
      (from) => document.querySelector(".day-summary")?.textContent.startsWith(from),
      await page.evaluate(
        (ms) => {
          const d = new Date(ms);
          return `${d.toLocaleDateString("en", { weekday: "short", timeZone: "UTC" })} ${String(d.getUTCDate()).padStart(2, "0")}/${String(d.getUTCMonth() + 1).padStart(2, "0")} ${d.toISOString().slice(11, 16)}`;
        },
        routeEnd - 2 * 3600_000,
      ),
    );
    assert.match(await page.locator(".day-summary").textContent(), /stamina \d+ % at the route's end$/);
    assert.equal(await page.locator(".day-end-label").textContent(), "arrived");
    // Every series stops at the end line, a twelfth of the way along the 24 hours.
    const ends = await page.evaluate(() => {
      const endX = Number(document.querySelector(".day-end").getAttribute("x1"));
      const lastX = (sel) => {
        const d = document.querySelector(sel).getAttribute("d");
        const xs = [...d.matchAll(/[MLH](-?[\d.]+)/g)].map((m) => Number(m[1]));
        return xs.at(-1);
      };
      const band = document.querySelector(".day-band");
      return {
        endX,
        share: (endX - Number(band.getAttribute("x"))) / Number(band.getAttribute("width")),
        wind: lastX(".day-wind"),
        speed: lastX(".day-speed"),
        twa: lastX(".day-twa"),
        stamina: lastX(".day-stamina"),
      };
    });
    assert.ok(Math.abs(ends.share - 2 / 24) < 0.01, JSON.stringify(ends));
    for (const k of ["wind", "speed", "twa", "stamina"]) assert.ok(Math.abs(ends[k] - ends.endX) < 0.5, `${k} ${JSON.stringify(ends)}`);
    // Hovering shows the state there; a click takes its time.
    const svg = await page.locator(".day-svg").boundingBox();
    const band = await page.evaluate(() => Number(document.querySelector(".day-band").getAttribute("x")));
    await page.mouse.move(svg.x + band + 10, svg.y + 60);
    await page.locator(".day-popover").waitFor();
    const rows = await page.$$eval(".day-popover-row span:first-child", (ss) => ss.map((e) => e.textContent));
    assert.deepEqual(
      rows.filter((r) => r !== "foils"),
      ["wind", "TWA", "sail", "speed", "stamina"],
    );
    assert.match(await page.locator(".day-popover-row").first().textContent(), /^wind\d+\.\d kt from \d{3}°$/);
    await page.mouse.click(svg.x + band + 10, svg.y + 60);
    await page.waitForFunction((t) => !location.hash.includes(`t=${t}`), hashTime(routeEnd - 2 * 3600_000));
  });
});
