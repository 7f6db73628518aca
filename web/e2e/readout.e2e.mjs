// The readout, the buoy and the weather table against the real program on the fixture's runs (a
// west wind of 15 kt everywhere, the Natural Earth land): one map load per group of checks.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { clearOfMinuteTick, coloursAt, openMap, settle } from "./map.mjs";
import { startProgram } from "./program.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// The page's pixel of a longitude and latitude.
async function pixel(page, lon, lat) {
  return page.evaluate(
    ([lon, lat]) => {
      const p = window.mrv.map.project([lon, lat]);
      const r = window.mrv.map.getCanvas().getBoundingClientRect();
      return { x: r.left + p.x, y: r.top + p.y };
    },
    [lon, lat],
  );
}

const windCalls = (page) => {
  const calls = [];
  page.on("request", (r) => {
    const u = new URL(r.url());
    if (u.pathname === "/api/wind") calls.push({ url: `${u.pathname}${u.search}`, at: Date.now(), request: r });
  });
  return calls;
};

const buoyOf = (page) => page.evaluate(() => /(?:^|[#&])buoy=([^&]*)/.exec(window.location.hash)?.[1] ?? null);
// The image the buoy's layer draws, and the colour drawn 5 px above its anchor: the float of the
// buoy (#f2c200) or the windmill's tower (#d9d2c3). The point is the layer's own: the address
// follows the view at most once a second, and may not carry a buoy just dropped yet.
const buoyImage = (page) => page.evaluate(() => window.mrv.map.getLayer("buoy")?.implementation.shown?.image ?? null);
const buoyColour = async (page) => {
  const at = await page.evaluate(() => window.mrv.map.getLayer("buoy")?.implementation.shown?.point ?? null);
  assert.ok(at, "no buoy drawn");
  return (await coloursAt(page, [[at[0], at[1], 0, -5]]))[0];
};

describe("the readout, the buoy and the table on the fixture's runs", () => {
  let server;
  let context;
  let page;
  let calls;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true } });
    ({ context, page } = await freshPage(browser, server.url));
    calls = windCalls(page);
    await openMap(page, { hash: "#overlay=0&particles=0&c=-30,40,3" });
  });
  after(async () => {
    await context?.close();
    await server?.stop();
  });

  test("the pointer over the sea reads once about 30 ms after it stops; a move before the answer aborts it", async () => {
    const p = await pixel(page, -35.5, 42.5);
    await clearOfMinuteTick(page);
    await page.mouse.move(p.x, p.y);
    const moved = Date.now();
    const first = page.waitForRequest((r) => new URL(r.url()).pathname === "/api/wind");
    await first;
    await page.locator(".readout .what", { hasText: "from 270°" }).waitFor({ timeout: 10_000 });
    assert.equal(calls.length, 1, calls.map((c) => c.url).join(" "));
    assert.match(calls[0].url, /^\/api\/wind\?lat=42\.\d{5}&lon=-35\.\d{5}&time=\d{4}-\d\d-\d\dT\d\d:\d\d:00\.000Z&cycle=\d{10}$/);
    const delay = calls[0].at - moved;
    // Not before its 30 ms wait; the upper bound only rules out a read tied to something else: a
    // page drawing in software on a loaded machine runs its timers whole frames late.
    assert.ok(delay >= 20 && delay < 5000, `read ${delay} ms after the move`);
    assert.match(await page.locator(".readout .what").textContent(), /^15\.0 kt from 270°$/);
    await shot(page, "readout-folded");

    // The answer held back until the next read comes (10 s at most), which aborts it: a fixed
    // hold can end first on a page whose timers run late.
    let release = null;
    await page.route("**/api/wind*", async (route) => {
      if (release) release();
      else {
        await new Promise((r) => {
          release = r;
          setTimeout(r, 10_000);
        });
      }
      await route.continue().catch(() => undefined);
    });
    const failed = page.waitForEvent("requestfailed", { timeout: 20_000 });
    const second = page.waitForRequest((r) => new URL(r.url()).pathname === "/api/wind", { timeout: 10_000 });
    const q = await pixel(page, -33.5, 41.5);
    await page.mouse.move(q.x, q.y);
    const held = await second;
    const r2 = await pixel(page, -32.5, 40.5);
    await page.mouse.move(r2.x, r2.y);
    // The new place shows at once, with no wind yet, and stays with the answer.
    const there = /^40\.\d{2}°N 32\.\d{2}°W$/;
    assert.match(await page.locator(".readout .where").textContent(), there);
    assert.equal(await page.locator(".readout .what").textContent(), "…");
    const aborted = await failed;
    assert.equal(new URL(aborted.url()).search, new URL(held.url()).search);
    await page.locator(".readout .what", { hasText: "from 270°" }).waitFor({ timeout: 10_000 });
    await page.unroute("**/api/wind*");
    assert.match(calls.at(-1).url, /lat=40\.\d{5}&lon=-32\.\d{5}/);
    assert.match(await page.locator(".readout .where").textContent(), there);
  });

  test("the readout unfolds with its wind section, and the fold is kept", async () => {
    await page.locator(".readout-head").click();
    const wind = page.locator('.readout-section[data-section="wind"]');
    await wind.waitFor();
    const text = await wind.textContent();
    for (const word of ["speed", "7.72 m/s", "u, v", "MSLP", "run", "GFS"]) assert.ok(text.includes(word), `${word} in ${text}`);
    // The panels above leave the dock its room as it grows: stretched as tall as they may be,
    // they end above it.
    await page.waitForFunction(() => {
      const hud = document.querySelector(".hud");
      const height = hud.style.height;
      hud.style.height = "100000px";
      const bottom = hud.getBoundingClientRect().bottom;
      hud.style.height = height;
      return bottom <= document.querySelector(".dock").getBoundingClientRect().top;
    });
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.readout.collapsed")), "0");
    await shot(page, "readout-unfolded");
    await page.locator(".readout-head").click();
    await page.locator(".readout .weather-line").waitFor();
  });

  test("a click drops the buoy, a drag moves it, a click removes it", async () => {
    const p = await pixel(page, -40, 35);
    await page.mouse.click(p.x, p.y);
    await page.waitForFunction(() => window.location.hash.includes("buoy="));
    assert.match(await buoyOf(page), /^-40\.\d{3},35\.\d{3}$/);
    await settle(page);
    assert.equal(await buoyImage(page), "buoy");
    assert.equal(await buoyColour(page), "#f2c200");
    assert.equal(await page.locator(".readout").getAttribute("data-source"), "buoy");
    // Over its image the cursor offers to grab it; away from it, it is the map's again.
    const cursor = (want) => page.waitForFunction((w) => window.mrv.map.getCanvas().style.cursor === w, want, { timeout: 10_000 });
    await page.mouse.move(p.x + 3, p.y - 20);
    await cursor("grab");
    await page.mouse.move(p.x + 60, p.y + 60);
    await cursor("");
    // Pressed in the image, above its anchor: the offset is kept.
    await page.mouse.move(p.x, p.y - 12);
    await page.mouse.down();
    await page.mouse.move(p.x + 40, p.y - 12, { steps: 5 });
    await page.mouse.move(p.x + 80, p.y - 12, { steps: 5 });
    await page.mouse.up();
    await page.waitForFunction(() => !window.location.hash.includes("buoy=-40.000,35.000"));
    const [lon, lat] = (await buoyOf(page)).split(",").map(Number);
    assert.ok(lon > -40 && Math.abs(lat - 35) < 1, `moved to ${lon}, ${lat}`);
    await settle(page);
    const q = await pixel(page, lon, lat);
    await page.mouse.click(q.x, q.y - 12);
    await page.waitForFunction(() => !window.location.hash.includes("buoy="));
  });

  test("a buoy from the address is drawn in one frame and reloads no tile", async () => {
    await settle(page);
    await clearOfMinuteTick(page);
    await page.evaluate(() => {
      window.__loads = [];
      window.mrv.map.on("sourcedata", (e) => {
        if (e.sourceDataType === "content") window.__loads.push(e.sourceId);
        else if (e.tile) window.__loads.push(`${e.sourceId} ${e.tile.tileID.key}`);
      });
      window.__frames = 0;
      window.mrv.map.on("render", () => {
        window.__frames += 1;
      });
      window.location.hash += "&buoy=-40.000,35.000";
    });
    await page.waitForFunction(() => window.mrv.map.getLayer("buoy")?.implementation.shown !== null);
    // Its frame, then a second in which a tile or a label's placement would have asked for more.
    await page.waitForFunction(() => window.__frames >= 1);
    await page.waitForTimeout(1000);
    assert.equal(await page.evaluate(() => window.__frames), 1);
    await settle(page);
    assert.deepEqual(await page.evaluate(() => window.__loads), []);
    assert.equal(await buoyImage(page), "buoy");
    assert.equal(await buoyColour(page), "#f2c200");
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => !window.location.hash.includes("buoy="));
    await page.waitForFunction(() => window.mrv.map.getLayer("buoy")?.implementation.shown === null);
  });

  test("on land the windmill, and the weather still reads", async () => {
    const p = await pixel(page, -4, 40);
    const read = page.waitForRequest((r) => r.url().includes("/api/wind?lat=40."));
    await page.mouse.click(p.x, p.y);
    await read;
    await settle(page);
    assert.equal(await buoyImage(page), "windmill");
    assert.equal(await buoyColour(page), "#d9d2c3");
    await page.locator(".readout .what", { hasText: "from 270°" }).waitFor({ timeout: 10_000 });
    await page.mouse.move(p.x + 200, p.y + 200);
    await shot(page, "readout-windmill");
  });

  test("the weather table asks one point per lead, rows by day, a row click takes the time", async () => {
    const posts = [];
    page.on("request", (r) => {
      if (new URL(r.url()).pathname === "/api/weather") posts.push(JSON.parse(r.postData()));
    });
    await page.locator(".side-trigger").click();
    await page.locator(".weather-table tr.row").first().waitFor();
    await page.waitForFunction(() => !document.querySelector(".weather-table .reading"));
    await page.locator(".weather-table td", { hasText: "270°" }).first().waitFor({ timeout: 10_000 });
    assert.equal(posts.length, 1);
    assert.equal(posts[0].points.length, 41);
    assert.match(posts[0].cycle, /^\d{10}$/);
    assert.equal(await page.locator(".weather-table tr.row").count(), 41);
    assert.ok((await page.locator(".weather-table tr.day-row").count()) >= 2);
    assert.match(await page.locator(".weather-table .place-line").textContent(), /^at the buoy 40\.0\d°N 4\.0\d°W/);
    // The columns measured from the rows' texts are those the browser's own table layout gives.
    const widths = await page.evaluate(() => {
      const table = document.querySelector(".weather-table table");
      const heads = () => [...table.querySelectorAll("th")].map((th) => th.getBoundingClientRect().width);
      const fixed = { layout: getComputedStyle(table).tableLayout, widths: heads() };
      // Without the measured widths, laid out by the cells themselves.
      const cols = table.querySelector("colgroup");
      cols.remove();
      table.style.tableLayout = "auto";
      const auto = heads();
      table.style.removeProperty("table-layout");
      table.prepend(cols);
      return { ...fixed, auto };
    });
    assert.equal(widths.layout, "fixed");
    for (const [i, w] of widths.auto.entries()) {
      assert.ok(Math.abs(widths.widths[i] - w) < 0.5, `column ${i}: ${widths.widths[i]} px, ${w} px laid out`);
    }
    const row = page.locator(".weather-table tr.row").nth(8);
    const tip = await row.getAttribute("title");
    assert.match(tip, /; a click takes the time there$/);
    const before = await page.evaluate(() => window.location.hash);
    await row.click();
    await page.waitForFunction((h) => window.location.hash !== h, before);
    assert.equal(await page.locator(".weather-table tr.marked").count(), 1);
    assert.equal(await page.locator(".weather-table tr.row").nth(8).getAttribute("class"), "row marked");
    await shot(page, "readout-table");
  });
});

describe("a regional model", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--with", "icon-eu"] });
  });
  after(async () => server?.stop());

  test("the pointer outside Europe with ICON-EU shown: the outside note", async () => {
    const { context, page } = await freshPage(browser, server.url);
    try {
      await openMap(page, { hash: "#overlay=0&particles=0&model=icon-eu&c=-30,40,3" });
      await page.waitForFunction(() => window.location.hash.includes("model=icon-eu"), null, { timeout: 30_000 });
      const p = await pixel(page, -40.5, 30.5);
      const read = page.waitForRequest((r) => r.url().includes("/api/wind?") && r.url().includes("model=icon-eu"));
      await page.mouse.move(p.x, p.y);
      await read;
      await page.locator(".readout .what.note").waitFor({ timeout: 10_000 });
      assert.equal(await page.locator(".readout .what").textContent(), "outside ICON-EU (Europe only)");
    } finally {
      await context.close();
    }
  });
});

describe("the boat in VR mode", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true } });
  });
  after(async () => server?.stop());

  test("the boat's top speed, VMGs and penalties in the wind read", async () => {
    const { context, page } = await freshPage(browser, server.url);
    try {
      await page.addInitScript(() => {
        if (sessionStorage.getItem("mrv-test-seeded")) return;
        sessionStorage.setItem("mrv-test-seeded", "1");
        for (const [k, v] of Object.entries({ "mrv.mode": "vr", "mrv.race.none": "1", "mrv.theme": "dark", "mrv.readout.collapsed": "0" }))
          localStorage.setItem(k, v);
      });
      await page.goto("/#overlay=0&particles=0&c=-30,40,3");
      await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 90_000 });
      await page
        .waitForFunction(() => document.querySelectorAll('select[aria-label="boat"] option').length > 1, null, { timeout: 30_000 })
        .catch(() => undefined);
      const speed = page.waitForRequest((r) => new URL(r.url()).pathname === "/api/boats/imoca/speed", { timeout: 30_000 });
      const p = await pixel(page, -35.5, 42.5);
      await page.mouse.move(p.x, p.y);
      const url = new URL((await speed).url());
      assert.match(url.search, /^\?tws=15\.000&options=[a-z]*&stamina=100$/);
      const boat = page.locator('.readout-section[data-section="boat"]');
      await boat.locator("dt", { hasText: "penalties" }).waitFor({ timeout: 10_000 });
      const terms = await boat.locator("dt").allTextContents();
      assert.deepEqual(terms, ["top", "VMG up", "VMG down", "penalties"]);
      assert.match(await boat.locator("dd").first().textContent(), /^\d+\.\d\d kt at \d+°/);
      await shot(page, "readout-boat");
    } finally {
      await context.close();
    }
  });
});
