// The router in VR mode against the real program on the fixture's runs (a west wind of 15 kt
// everywhere, the Natural Earth land): the tab and the quick route panel, a real route kept in the
// browser, its live progress and stop, and the page's answers to bad input and failing calls.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { mapIdle, settle } from "./map.mjs";
import { startProgram } from "./program.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// Open sea west of the Azores, and a point of the Sahara.
const seaFrom = "from=-40.0000,40.0000&dest=-36.0000,40.0000";
const sahara = [5, 25];

async function openVr(page, hash = "", storage = {}, center = "-30,35,3", waitMap = true) {
  await page.addInitScript((storage) => {
    if (sessionStorage.getItem("mrv-test-seeded")) return;
    sessionStorage.setItem("mrv-test-seeded", "1");
    const seed = {
      "mrv.mode": "vr",
      "mrv.race.none": "1",
      "mrv.theme": "dark",
      "mrv.hud.open": "1",
      "mrv.hud.tab": "router",
      "mrv.race.search.folded": "0",
      ...storage,
    };
    for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
  }, storage);
  await page.goto(`/#overlay=0&particles=0&c=${center}${hash ? `&${hash}` : ""}`);
  // The map's load is enough for the panel; the tests that look at the map wait for it to settle.
  if (waitMap) await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 90_000 });
}

const goButton = (page) => page.locator(".go-bar .go");

// A test's page in a fresh context, closed even when the test fails: a page left polling and
// drawing would slow every test after it.
function withPage(body) {
  return async () => {
    const { context, page } = await freshPage(browser, server.url);
    try {
      await body(page);
    } finally {
      await context.close();
    }
  };
}

async function ready(page) {
  await page.waitForFunction(() => document.querySelectorAll('select[aria-label="boat"] option').length > 1, null, { timeout: 30_000 });
  await page.waitForFunction(() => document.querySelector('input[aria-label="length"]')?.disabled === false, null, { timeout: 30_000 });
}

// Every POST of /api/route, its body parsed.
function routeBodies(page) {
  const bodies = [];
  page.on("request", (r) => {
    if (r.method() === "POST" && new URL(r.url()).pathname === "/api/route") bodies.push(JSON.parse(r.postData()));
  });
  return bodies;
}

// The saved routes as the page's database holds them: each record with its answer's status.
async function stored(page) {
  return page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open("mrv", 2);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const t = db.transaction(["routes", "route-data"]);
          const records = t.objectStore("routes").getAll();
          const data = t.objectStore("route-data").getAllKeys();
          t.oncomplete = () => {
            resolve({ records: records.result, dataKeys: data.result });
            db.close();
          };
        };
      }),
  );
}

async function routeDone(page) {
  await page.waitForFunction(() => document.querySelector(".go-bar .go")?.textContent === "route", null, { timeout: 120_000 });
}

const answerOf = (extra = {}) => ({
  id: "h1",
  status: "arrived",
  start: new Date().toISOString(),
  end: new Date(Date.now() + 3_600_000).toISOString(),
  hours: 1,
  toGo: 0,
  summary: { distance: 10 },
  boat: "imoca",
  run: { cycle: "2026092912", model: "gfs" },
  points: [
    { lat: 40, lon: -40 },
    { lat: 40, lon: -39.8 },
  ],
  ...extra,
});

let server;
describe("the router", () => {
  before(async () => {
    server = await startProgram({ settings: { welcomed: true } });
  });
  after(async () => server?.stop());

  test(
    "the tab and a real route from sea to sea, kept after a reload",
    withPage(async (page) => {
      const bodies = routeBodies(page);
      await openVr(page, seaFrom);
      await ready(page);
      await settle(page);
      await shot(page, "router-tab");
      assert.equal(
        await page.locator(".go-bar .go").getAttribute("title"),
        "route from the boat to the destination on the newest run of GFS",
      );
      await goButton(page).click();
      await routeDone(page);
      assert.equal(bodies.length, 1);
      assert.deepEqual(Object.keys(bodies[0]), ["boat", "options", "sail", "stamina", "from", "to", "days", "live"]);
      assert.deepEqual(bodies[0].from, { lat: 40, lon: -40 });
      assert.deepEqual(bodies[0].to, { lat: 40, lon: -36 });
      assert.equal(bodies[0].options, "lhrfpwmjca");
      let kept = await stored(page);
      assert.equal(kept.records.length, 1, JSON.stringify(kept));
      const record = kept.records[0];
      assert.deepEqual(kept.dataKeys, [record.id]);
      assert.equal(record.status, "arrived");
      assert.equal(record.boat, "imoca");
      assert.ok(record.distance > 150 && record.distance < 250, String(record.distance));
      assert.deepEqual(record.setup.from, { lat: 40, lon: -40 });
      assert.equal(await page.evaluate(() => localStorage.getItem("mrv.routes.open")), record.id);
      await page.reload();
      await mapIdle(page);
      kept = await stored(page);
      assert.deepEqual(
        kept.records.map((r) => r.id),
        [record.id],
      );
      assert.deepEqual(kept.dataKeys, [record.id]);
    }),
  );

  test(
    "the quick route panel under the toolbar, on s and its ×",
    withPage(async (page) => {
      await openVr(page, seaFrom, { "mrv.hud.open": "0" });
      await page.keyboard.press("s");
      const panel = page.locator(".quick-route");
      await panel.waitFor();
      const box = await panel.boundingBox();
      const bar = await page.locator(".toolbar").boundingBox();
      assert.ok(Math.abs(box.y - (bar.y + bar.height + 6)) <= 1, `${box.y} under ${bar.y + bar.height}`);
      assert.ok(box.width <= 390 && box.x >= 12, JSON.stringify(box));
      assert.deepEqual(await panel.locator(".row-label").allTextContents(), ["boat at", "to", "departure", "length"]);
      await settle(page);
      await shot(page, "router-quick");
      await panel.getByRole("button", { name: "close (Esc, or s)" }).click();
      await panel.waitFor({ state: "detached" });
      await page.getByRole("button", { name: "the route's settings" }).click();
      await panel.waitFor();
      await page.keyboard.press("Escape");
      await panel.waitFor({ state: "detached" });
    }),
  );

  test(
    "custom tiers, resolution S and stamina off in the body; tack auto sends none",
    withPage(async (page) => {
      const bodies = routeBodies(page);
      await page.route("**/api/route", (r) => r.fulfill({ contentType: "application/json", body: JSON.stringify(answerOf()) }));
      await openVr(page, `${seaFrom}&boat=imoca&stam=70&stamina=off&steps=5m@6h,30m&res=s`);
      await ready(page);
      await goButton(page).click();
      await routeDone(page);
      assert.deepEqual(bodies[0].settings, {
        steps: [
          [6, 5],
          [null, 30],
        ],
        maxSectors: 1500,
      });
      assert.equal(bodies[0].noStamina, true);
      assert.equal(bodies[0].stamina, 70);
      assert.ok(!("tack" in bodies[0]));
      assert.equal(bodies[0].live, Object.values(bodies[0]).at(-1));
    }),
  );

  test(
    "a slow route shows its live isochrones, then stops and keeps the route so far",
    withPage(async (page) => {
      const polls = [];
      page.on("request", (r) => {
        const u = new URL(r.url());
        if (u.pathname.startsWith("/api/routing/")) polls.push({ at: Date.now(), method: r.method(), path: u.pathname, query: u.search });
      });
      // The gaps between an answer and the next poll are read from the page's own resource timings:
      // the test's request events reach it late on a loaded machine.
      await page.addInitScript(() => performance.setResourceTimingBufferSize(100_000));
      await openVr(page, "from=-60.0000,35.0000&dest=-12.0000,45.0000&steps=5m&res=xl&days=max", {}, "-58.8,35.5,5.5");
      await ready(page);
      await goButton(page).click();
      await page.waitForFunction(() => /^routing… .+ to go$/.test(document.querySelector(".live-text")?.textContent ?? ""), null, {
        timeout: 60_000,
      });
      // Until a six-hourly front has come: on a fast machine the first few fronts are all earlier.
      await page.waitForFunction(
        () => {
          const features = window.mrv.map.getSource("route-live").serialize().data.features;
          return features.length > 4 && features.some((f) => f.properties.kind === "iso" && f.properties.six);
        },
        null,
        { timeout: 60_000 },
      );
      await settle(page);
      await shot(page, "router-live");
      const data = await page.evaluate(() => window.mrv.map.getSource("route-live").serialize().data);
      assert.ok(data.features.some((f) => f.properties.kind === "path"));
      assert.ok(data.features.some((f) => f.properties.kind === "iso" && f.properties.six));
      const gets = polls.filter((p) => p.method === "GET");
      const name = gets[0].path.split("/").pop();
      assert.equal(gets[0].query, "?from=0");
      assert.ok(
        gets.slice(1).some((p) => /^\?from=\d+&search=\d+$/.test(p.query)),
        gets.map((p) => p.query).join(" "),
      );
      const timings = await page.evaluate(() =>
        performance
          .getEntriesByType("resource")
          .filter((e) => new URL(e.name).pathname.startsWith("/api/routing/"))
          .map((e) => ({ start: e.startTime, end: e.responseEnd }))
          .sort((a, b) => a.start - b.start),
      );
      assert.ok(timings.length >= 2, JSON.stringify(timings));
      for (let i = 1; i < timings.length; i++) {
        const gap = Math.round(timings[i].start - timings[i - 1].end);
        assert.ok(gap >= 200, `poll ${i} ${gap} ms after the answer before it`);
      }
      await goButton(page).click();
      await routeDone(page);
      assert.ok(polls.some((p) => p.method === "POST" && p.path === `/api/routing/${name}/stop`));
      const kept = await stored(page);
      assert.equal(kept.records.length, 1);
      assert.equal(kept.records[0].status, "stopped");
    }),
  );

  test(
    "a later poll with from 0 replaces the fronts; a stop answered 404 saves nothing",
    withPage(async (page) => {
      const iso = (hours) => ({
        hours,
        lines: [
          [
            [-40, 40 + hours / 10],
            [-39, 40 + hours / 10],
          ],
        ],
      });
      const answers = [
        { search: 1, from: 0, isochrones: [iso(1), iso(2)], path: [], hours: 2, toGo: 100, phase: "route" },
        { search: 1, from: 2, isochrones: [iso(3)], path: [], hours: 3, toGo: 90, phase: "route" },
        { search: 2, from: 0, isochrones: [iso(1)], path: [], hours: 1, toGo: 120, phase: "route" },
      ];
      let n = 0;
      await page.route("**/api/routing/**", (r) => {
        if (r.request().method() === "POST")
          return r.fulfill({ status: 404, contentType: "application/json", body: '{"error":"no such route"}' });
        const a = answers[Math.min(n++, answers.length - 1)];
        return r.fulfill({ contentType: "application/json", body: JSON.stringify(a) });
      });
      await page.route("**/api/route", () => undefined);
      await openVr(page, seaFrom);
      await ready(page);
      await settle(page);
      await goButton(page).click();
      await page
        .waitForFunction(() => document.querySelector(".live-text")?.textContent.startsWith("routing… search 2"), null, { timeout: 60_000 })
        .catch((e) => assert.fail(`${e.message}; ${n} polls answered`));
      const features = await page.evaluate(() => window.mrv.map.getSource("route-live").serialize().data.features);
      assert.deepEqual(
        features.map((f) => f.properties.kind),
        ["iso"],
      );
      await goButton(page).click();
      await routeDone(page);
      assert.equal((await stored(page)).records.length, 0);
      assert.equal(await page.locator(".go-error").count(), 0);
    }),
  );

  test(
    "a stopped answer of one point saves nothing and shows no error",
    withPage(async (page) => {
      await page.route("**/api/route", (r) =>
        r.fulfill({
          contentType: "application/json",
          body: JSON.stringify(answerOf({ status: "stopped", points: [{ lat: 40, lon: -40 }] })),
        }),
      );
      await openVr(page, seaFrom);
      await ready(page);
      await goButton(page).click();
      await routeDone(page);
      assert.equal((await stored(page)).records.length, 0);
      assert.equal(await page.locator(".go-error").count(), 0);
    }),
  );

  test(
    "bad positions and departures are refused and change nothing",
    withPage(async (page) => {
      await openVr(page, seaFrom);
      await ready(page);
      const from = page.getByRole("textbox", { name: "boat at" });
      const before = await from.inputValue();
      await from.fill("foo");
      await from.press("Enter");
      await page.getByText("not a position: 46.4, -1.9 or 46°24′N 1°54′W").waitFor();
      assert.equal(await from.getAttribute("aria-invalid"), "true");
      assert.match(page.url(), /from=-40\.0000,40\.0000/);
      await from.fill("46°24′N 20°W");
      await from.press("Enter");
      await page.waitForFunction(() => location.hash.includes("from=-20.0000,46.4000"));
      assert.notEqual(await from.inputValue(), before);

      const dep = page.getByRole("textbox", { name: "departure" });
      const later = new Date(Date.now() + 3 * 3_600_000);
      const two = (n) => String(n).padStart(2, "0");
      await dep.fill(`${two(later.getDate())}/${two(later.getMonth() + 1)} ${two(later.getHours())}:${two(later.getMinutes())}`);
      await dep.press("Enter");
      await page.waitForFunction(() => location.hash.includes("dep="));
      const kept = page.url().split("dep=")[1].split("&")[0];
      const yesterday = new Date(Date.now() - 86_400_000);
      await dep.fill(`${two(yesterday.getDate())}/${two(yesterday.getMonth() + 1)} 10:00`);
      await dep.press("Enter");
      await page.getByText("not a time from now on: 29/09 15:40, or 15:40").waitFor();
      assert.equal(page.url().split("dep=")[1].split("&")[0], kept);
      await shot(page, "router-bad-input");
    }),
  );

  test(
    "a custom tier problem disables route and sends nothing",
    withPage(async (page) => {
      const bodies = routeBodies(page);
      await openVr(page, seaFrom);
      await ready(page);
      await page.getByRole("button", { name: "custom" }).click();
      await page.getByRole("spinbutton", { name: "until 1" }).fill("");
      await page.getByText("each tier but the last needs its end, in hours").waitFor();
      assert.equal(await goButton(page).isDisabled(), true);
      await page.keyboard.press("r");
      await page.waitForTimeout(300);
      assert.equal(bodies.length, 0);
      await page.getByRole("spinbutton", { name: "until 1" }).fill("30");
      await page.getByText("each tier ends after the one before (24 h)").waitFor();
      await page.getByRole("spinbutton", { name: "until 1" }).fill("3");
      await page.waitForFunction(() => location.hash.includes("steps=10m@3h,20m@24h,1h"));
      assert.equal(await goButton(page).isDisabled(), false);
    }),
  );

  test(
    "a destination clicked on land is ignored; one at sea is taken",
    withPage(async (page) => {
      await openVr(page, seaFrom);
      await ready(page);
      await settle(page);
      const click = async ([lon, lat]) => {
        await page.getByRole("button", { name: "press, then click or tap the map: the destination (Esc cancels)" }).click();
        const p = await page.evaluate(
          ([lon, lat]) => {
            const q = window.mrv.map.project([lon, lat]);
            const r = window.mrv.map.getCanvas().getBoundingClientRect();
            return { x: r.left + q.x, y: r.top + q.y };
          },
          [lon, lat],
        );
        await page.mouse.click(p.x, p.y);
      };
      await click(sahara);
      await page.waitForTimeout(200);
      assert.match(page.url(), /dest=-36\.0000,40\.0000/);
      await click([-30, 30]);
      await page.waitForFunction(() => /dest=-30\.\d+,30\.\d+/.test(location.hash));
    }),
  );

  test(
    "a waypoint's chip, and the destination's dropped first",
    withPage(async (page) => {
      await openVr(page, `${seaFrom}&via=-38.0000,41.0000`);
      await ready(page);
      await page.locator('[data-chip="dest"]').dragTo(page.locator('[data-chip="0"]'));
      await page.waitForFunction(() => location.hash.includes("destat=0"));
    }),
  );

  test(
    "with no loaded run the length slider is disabled and shows …",
    withPage(async (page) => {
      await page.route("**/api/runs*", (r) =>
        r.fulfill({ contentType: "application/json", body: JSON.stringify({ model: "gfs", loaded: [], available: [], models: [] }) }),
      );
      // Without a run the weather never loads: the panel is enough.
      await openVr(page, seaFrom, {}, undefined, false);
      const row = page.locator('[data-row="length"]');
      await row.locator(".row-value").filter({ hasText: "…" }).waitFor();
      assert.equal(await row.locator("input").isDisabled(), true);
      assert.equal(await goButton(page).isDisabled(), true);
    }),
  );

  test(
    "a failing boats list shows the boat API's error, is asked again 30 s later, and the answer takes the error away",
    withPage(async (page) => {
      const asked = [];
      await page.route("**/api/boats", (r) => {
        asked.push(r.request().method());
        if (asked.length === 1)
          return r.fulfill({ status: 503, contentType: "application/json", body: JSON.stringify({ error: "rules not loaded" }) });
        return r.continue();
      });
      // The page's clock, so that the 30 s pass at once; the panel needs no map.
      await page.clock.install();
      await openVr(page, seaFrom, {}, undefined, false);
      const note = page.locator(".note.error").filter({ hasText: "boat API: rules not loaded" });
      await note.waitFor();
      assert.ok((await page.locator('select[aria-label="boat"] option').count()) <= 1);
      await page.clock.fastForward(29_000);
      assert.deepEqual(asked, ["GET"]);
      const again = page.waitForRequest((r) => new URL(r.url()).pathname === "/api/boats");
      await page.clock.fastForward(1_000);
      await again;
      await page.waitForFunction(() => document.querySelectorAll('select[aria-label="boat"] option').length > 1);
      await note.waitFor({ state: "detached" });
      assert.deepEqual(asked, ["GET", "GET"]);
    }),
  );

  const failures = [
    [503, { error: "no usable run" }, "no usable run"],
    [
      400,
      { error: "settings: unknown field `maxSectors`" },
      'this mrv-api is older than the page and does not know "maxSectors": restart it (./mrv dev or ./mrv prod)',
    ],
  ];
  for (const [status, body, shown] of failures) {
    test(
      `a ${status} shows in the go bar and the HUD's note, every input kept: ${shown}`,
      withPage(async (page) => {
        await page.route("**/api/route", (r) => r.fulfill({ status, contentType: "application/json", body: JSON.stringify(body) }));
        await openVr(page, `${seaFrom}&res=s`);
        await ready(page);
        const hash = await page.evaluate(() => location.hash);
        await goButton(page).click();
        await page.locator(".go-error").filter({ hasText: shown }).waitFor();
        await page
          .locator(".note.error")
          .filter({ hasText: `route: ${shown}` })
          .waitFor();
        assert.equal(await page.evaluate(() => location.hash), hash);
        assert.equal(await goButton(page).textContent(), "route");
      }),
    );
  }
});
