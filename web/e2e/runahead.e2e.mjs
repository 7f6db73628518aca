// The game's wind in the readout (its line, the run-ahead mark), the runs table's VR texts and the
// game's blend under it, the run label while the wind loads, and the compared model's isobars,
// against the real program on the fixture's runs (a west wind of 15 kt everywhere).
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

const minutesAgo = (n) => new Date(Date.now() - n * 60_000).toISOString().replace(/\.\d+Z$/, "Z");
const hourZ = (iso) => `${iso.slice(11, 13)}Z`;
const pad2 = (n) => String(n).padStart(2, "0");

describe("the game's wind in VR: the readout's game line and run-ahead mark, the runs table, the run label", () => {
  let server;
  let context;
  let page;
  let cycles;
  const winds = [];
  // The buoy, and the game boat 0.4 NM north of it.
  const buoy = [-35.5, 42.5];
  const boatAt = { lat: 42.5 + 0.4 / 60, lon: -35.5 };

  // What the browser extension sends: JSON from its own origin.
  async function extensionPost(body) {
    const r = await fetch(`${server.url}/api/game/boat`, {
      method: "POST",
      headers: { "Content-Type": "application/json", Origin: "chrome-extension://abcdefghijklmnopabcdefghijklmnop" },
      body: JSON.stringify(body),
    });
    assert.equal(r.status, 200, await r.text());
  }
  // The page reads the boat again when it comes back into view.
  async function readBoatNow() {
    const read = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/game/boat");
    await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
    await read;
  }
  const boat = (calcMinutesAgo) => ({
    userId: "me",
    name: "Skipper",
    ...boatAt,
    heading: 180,
    twa: 80,
    tws: 14,
    speed: 11,
    calcTime: minutesAgo(calcMinutesAgo),
  });

  before(async () => {
    server = await startProgram({ settings: { welcomed: true } });
    ({ context, page } = await freshPage(browser, server.url));
    page.on("request", (r) => {
      const u = new URL(r.url());
      if (u.pathname === "/api/wind") winds.push(u.searchParams);
    });
    // The game said to sail the older of the two runs: whatever the page reads on the newer one is
    // ahead of the game.
    await page.route("**/api/runs*", async (route) => {
      const response = await route.fetch();
      const body = await response.json();
      cycles = body.loaded.map((r) => r.cycle).sort();
      body.gameActiveCycle = cycles[0];
      await route.fulfill({ response, json: body });
    });
    await page.addInitScript(() => {
      if (sessionStorage.getItem("mrv-test-seeded")) return;
      sessionStorage.setItem("mrv-test-seeded", "1");
      const seed = {
        "mrv.mode": "vr",
        "mrv.race.none": "1",
        "mrv.theme": "dark",
        "mrv.units": JSON.stringify({ time: "utc" }),
        "mrv.hud.open": "1",
        "mrv.hud.tab": "weather",
      };
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    });
    await page.goto(`/#overlay=0&particles=0&c=-35,42,5&buoy=${buoy.join(",")}`);
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 180_000 });
    await settle(page);
  });
  after(async () => {
    await context?.close();
    await server?.stop();
  });

  test("the readout asks the game's wind; a boat 0.4 NM away computed 20 min ago adds the game line, 40 min ago not", async () => {
    await page.locator(".readout .what", { hasText: "from 270°" }).waitFor({ timeout: 30_000 });
    assert.equal(winds.at(-1).get("wind"), "game");
    assert.equal(winds.at(-1).get("step"), null);

    // The program keeps the newest calculation, so the older one goes first.
    await extensionPost(boat(40));
    await readBoatNow();
    await page.waitForFunction(() =>
      document.querySelector(".follow-button")?.getAttribute("data-tip")?.startsWith("follow the game: each of its calculations"),
    );
    const line = page.locator(".readout .game-line");
    assert.equal(await line.count(), 0);

    await extensionPost(boat(20));
    await readBoatNow();
    await line.waitFor({ timeout: 10_000 });
    // Ours 15 kt from 270°, the game's 14 kt from 180 + 80 = 260°.
    assert.equal(await line.textContent(), "game 14.0 kt from 260° (ours +1.0 kt, +10°)");
    assert.match(
      await line.getAttribute("title"),
      /^the wind the game itself gave the boat at its calculation of \w{3} \d\d:\d\d, and how far ours/,
    );
    await shot(page, "runahead-game-line");
  });

  test("a read on a run newer than the game's shows the run-ahead mark with its tooltip", async () => {
    // A day on: the blend of the newer run is over there, so the read is on that run alone.
    const read = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/wind");
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press("ArrowUp");
    await read;
    const mark = page.locator(".readout .run-ahead");
    await mark.waitFor({ timeout: 10_000 });
    // At the real clock the read before may have been within the newer run's blend: its mark
    // said so, and goes once the read a day on lands.
    await page.waitForFunction(() => !document.querySelector(".readout .run-ahead")?.title.includes("→"), null, { timeout: 10_000 });
    const [older, newer] = cycles;
    assert.equal(await mark.textContent(), hourZ(newer));
    const start = Date.parse(newer) + 6 * 3_600_000;
    const clock = (t) => `${pad2(new Date(t).getUTCHours())}:${pad2(new Date(t).getUTCMinutes())}`;
    const tip = await mark.getAttribute("title");
    assert.equal(
      tip.replace(/\w{3} (\d\d:\d\d)/g, "$1"),
      `read on ${hourZ(newer)}, the run the boat will sail at this hour; the game's own map shows ${hourZ(older)} until it blends ${hourZ(newer)} in, from ${clock(start)} to ${clock(start + 3 * 3_600_000)}`,
    );
    await shot(page, "runahead-readout-mark");
  });

  test("the runs table in VR: the routes' tip, the game's run, and the game's blend under it", async () => {
    const table = page.locator(".runs-table");
    await table.waitFor({ timeout: 10_000 });
    const [older, newer] = cycles;
    const label = (c) => `${c.slice(5, 7)}-${c.slice(8, 10)} ${hourZ(c)}`;
    const shown = table.locator("tr", { hasText: label(newer) });
    assert.equal(
      await shown.getAttribute("title"),
      "the run on the map and in the readout, its leads from 0 h without a gap; routes read it once it reaches 48 h, else the newest run that does",
    );
    const game = table.locator("tr", { hasText: label(older) });
    assert.match(
      await game.getAttribute("title"),
      new RegExp(`^the run the game's wind is on; the game blends ${hourZ(older)} in from \\w{3} \\d\\d:00, over 3 hours\\. `),
    );
    const bar = page.locator(".weather-tab .blend-bar");
    assert.match(await bar.getAttribute("title"), /^The game's wind now: the run it blends from in blue, the new run's share in green\./);
    assert.match(
      await bar.locator(".text").textContent(),
      /^the game( blends \d\dZ in from|'s wind is \d\dZ alone; it blends \d\dZ in from) \w{3} \d\d:\d\d to \w{3} \d\d:\d\d$/,
    );
    assert.match(await bar.locator(".share").textContent(), /^\d{1,3} %$/);
    await shot(page, "runahead-runs-table");
  });

  test("the run label says the wind is loading while its grids are held, and stops saying so once they come", async () => {
    let release;
    const held = new Promise((r) => {
      release = r;
    });
    await page.route("**/api/grid*", async (route) => {
      await held;
      await route.continue().catch(() => undefined);
    });
    const asked = page.waitForRequest((r) => new URL(r.url()).pathname === "/api/grid");
    // Two days on: leads no look-ahead fetched.
    await page.keyboard.press("ArrowUp");
    await page.keyboard.press("ArrowUp");
    await asked;
    await page.waitForFunction(() => document.querySelector(".run-label")?.dataset.tip?.endsWith(" (loading the wind…)"), null, {
      timeout: 10_000,
    });
    assert.equal(await page.locator(".run-label.loading").count(), 1);
    release();
    await page.waitForFunction(() => !document.querySelector(".run-label")?.dataset.tip?.includes("loading"), null, { timeout: 30_000 });
    assert.equal(await page.locator(".run-label.loading").count(), 0);
    await page.unroute("**/api/grid*");
  });
});

describe("the compared model's pressure", () => {
  test("isobars with ICON-EU compared ask its pressure grids as values", async () => {
    const server = await startProgram({ settings: { welcomed: true }, fixture: ["--with", "icon-eu", "--pressure", "lowhigh"] });
    const { context, page } = await freshPage(browser, server.url);
    try {
      const grids = [];
      page.on("request", (r) => {
        const u = new URL(r.url());
        if (u.pathname === "/api/grid") grids.push(u.searchParams);
      });
      await openMap(page, { hash: "#overlay=0&particles=0&isobars=1&cmp=icon-eu&c=-18,45,3.2" });
      await page.waitForFunction(() => window.location.hash.includes("cmp=icon-eu"), null, { timeout: 30_000 });
      await page.waitForFunction(() => window.mrv?.weather?.comparedPressure?.textureCount() > 0, null, { timeout: 60_000 });
      const compared = grids.filter((q) => q.get("model") === "icon-eu");
      assert.ok(compared.length >= 1, "no grid of icon-eu asked");
      for (const q of compared) {
        assert.equal(q.get("var"), "pressure");
        assert.equal(q.get("format"), "i16");
        assert.match(q.get("cycle"), /^\d{10}$/);
      }
      const shown = grids.filter((q) => q.get("model") === null && q.get("var") === "pressure");
      assert.ok(shown.length >= 1, "no pressure grid of the shown model asked");
      await page.waitForFunction(() => window.mrv.weather.comparedPressure.status() === "ready", null, { timeout: 60_000 });
      await settle(page);
      await shot(page, "runahead-compared-isobars");
    } finally {
      await context.close();
      await server.stop();
    }
  });
});
