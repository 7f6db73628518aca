// The map of the earth against the real program: the globe and Mercator in both palettes, the calls
// at start, the 1:10m detail loaded once, the limits with and without a coast archive, the frame's
// labels, and what a broken base file, detail file or archive does.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { coloursAt, jumpTo, mapIdle, openMap, recordPaths, settle } from "./map.mjs";
import { startProgram } from "./program.mjs";
import { gridsQuiet, watchGrids } from "./weather.mjs";

const sea = [-35.5, 25.5]; // the middle of the North Atlantic
const sahara = [12.5, 24.5]; // southern Libya
const dark = { sea: "#2b2b2b", land: "#404040" };
const light = { sea: "#b4c0ca", land: "#e4e0d6" };
const statusPolls = ["/api/fetch", "/api/downloads"];

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

describe("without a coast archive", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true } });
  });
  after(async () => server?.stop());

  test("the dark globe: white coasts, the graticule labelled in its frame, sea and Sahara colours", async () => {
    const { context, page } = await freshPage(browser, server.url);
    const paths = recordPaths(page, ["/data/", "/fonts/", "/tiles/"]);
    await openMap(page);
    assert.deepEqual(await coloursAt(page, [sea, sahara]), [dark.sea, dark.land]);
    assert.equal(await page.locator(".zoom-level").textContent(), "z1.8");
    assert.equal(await page.evaluate(() => window.mrv.map.getMaxZoom()), 10);
    assert.equal(await page.evaluate(() => window.mrv.map.getStyle().name), "seawend-router earth look");
    assert.equal(await page.locator(".app.framed").count(), 1);
    const left = await page.locator(".frame-strip.left span").allTextContents();
    const bottom = await page.locator(".frame-strip.bottom span").allTextContents();
    assert.ok(left.includes("30°N") && left.includes("0°"), left.join(" "));
    assert.ok(bottom.includes("30°W") || bottom.includes("40°W"), bottom.join(" "));
    assert.match(await page.locator(".scale-bar").textContent(), /^[125]0* nm$|^\d{1,3}( \d{3})* nm$/);
    const got = paths.map((p) => p.path);
    for (const path of ["/data/cities.json", "/data/countries.json", "/fonts/Noto%20Sans%20Regular/0-255.pbf"])
      assert.ok(got.includes(path), `${path} in ${got}`);
    for (const path of ["/tiles/coast.pmtiles", "/tiles/coast-gshhg.pmtiles"]) {
      assert.ok(
        paths.some((p) => p.path === path && p.range?.startsWith("bytes=")),
        `a range read of ${path}`,
      );
    }
    assert.equal(got.includes("/data/land-10m.json"), false);
    await shot(page, "map-globe-dark");
    await context.close();
  });

  test("until the map first settles, no tile of the base sources is cut twice", async () => {
    const { context, page } = await freshPage(browser, server.url);
    // Counts, from the map's creation to its first settled frame, the tiles each source delivered:
    // a source reloaded on the way (a style write that changes nothing still reloads it) delivers
    // its tiles twice, and every frame spent waiting for them redraws the whole globe.
    await page.addInitScript(() => {
      const loads = {};
      window.__tileLoads = loads;
      const wait = () => {
        const map = window.mrv?.map;
        if (!map) return setTimeout(wait, 5);
        const count = (e) => {
          if (e.dataType !== "source" || !e.tile) return;
          const key = `${e.sourceId} ${e.tile.tileID.key}`;
          loads[key] = (loads[key] ?? 0) + 1;
        };
        map.on("data", count);
        const settled = () => {
          if (map.loaded() && map.areTilesLoaded()) map.off("data", count);
          else map.once("idle", settled);
        };
        map.once("idle", settled);
      };
      wait();
    });
    await openMap(page);
    const loads = await page.evaluate(() => window.__tileLoads);
    const sources = new Set(Object.keys(loads).map((k) => k.split(" ")[0]));
    for (const source of ["land110", "coast110", "borders110", "graticule", "parallels", "cities", "countries"])
      assert.ok(sources.has(source), `tiles of ${source} in ${[...sources]}`);
    // The layers of the other parts fill their own sources after the map stands: only the base
    // style's sources are counted.
    const base = /^(land|coast|borders)(110|50|10)$|^graticule\d*$|^(parallels|cities|countries)$/;
    const twice = Object.entries(loads).filter(([k, n]) => base.test(k.split(" ")[0]) && n > 1);
    assert.deepEqual(twice, []);
    await context.close();
  });

  for (const projection of ["globe", "mercator"]) {
    test(`in ${projection}, the key d (auto under a dark preference, to light) recolours the map in place`, async () => {
      const { context, page } = await freshPage(browser, server.url, { colorScheme: "dark" });
      const grids = watchGrids(page);
      // A time of its own, half past the next hour: at the clock's time a new hour during the check
      // would rightly ask the next lead's grids.
      const hour = 3_600_000;
      const fixed = `${new Date((Math.floor(Date.now() / hour) + 1.5) * hour).toISOString().slice(0, 16)}Z`;
      await openMap(page, { theme: "auto", hash: `#overlay=0&particles=0&t=${fixed}` });
      if (projection === "mercator") {
        await page.keyboard.press("g");
        await page.waitForFunction(() => window.mrv.map.getProjection().type === "mercator");
        await mapIdle(page);
      }
      assert.deepEqual(await coloursAt(page, [sea, sahara]), [dark.sea, dark.land]);
      await gridsQuiet(grids);
      // Every request but the page's status polls, which run on their own clocks.
      const later = recordPaths(page, ["/"], { except: statusPolls });
      await page.keyboard.press("d");
      await page.waitForFunction(() => document.documentElement.dataset.theme === "light");
      await settle(page);
      assert.deepEqual(await coloursAt(page, [sea, sahara]), [light.sea, light.land]);
      assert.deepEqual(later, []);
      assert.equal(await page.locator(".stage").getAttribute("data-map-theme"), "light");
      await shot(page, `map-${projection}-light`);
      await context.close();
    });
  }

  test("without pitch the sky's pass changes no pixel, on the globe and in Mercator, near and far", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await openMap(page);
    const views = [];
    for (const projection of ["globe", "mercator"]) {
      for (const zoom of [0.5, 1.8, 3.5, 6]) {
        await page.evaluate(
          ({ projection, zoom }) => {
            const map = window.mrv.map;
            map.setProjection({ type: projection });
            map.jumpTo({ center: [-20, 45], zoom });
          },
          { projection, zoom },
        );
        await mapIdle(page);
        views.push(
          await page.evaluate(() => {
            const map = window.mrv.map;
            const gl = map.painter.context.gl;
            const draws = map.painter.drawFunctions;
            const frame = () => {
              map.redraw();
              const px = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
              gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, px);
              return px;
            };
            const skipped = draws.sky;
            const without = frame();
            draws.sky = skipped.always;
            const drawn = frame();
            draws.sky = skipped;
            // A pixel's four bytes as one word.
            const [a, b] = [drawn, without].map((px) => new Uint32Array(px.buffer));
            let changed = 0;
            for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) changed++;
            return `${map.getProjection().type} z${map.getZoom()}: ${changed} pixels changed by the sky`;
          }),
        );
      }
    }
    assert.deepEqual(
      views,
      views.map((v) => v.replace(/\d+ pixels/, "0 pixels")),
    );
    await context.close();
  });

  test("the 1:10m detail loads once, at the first zoom of 4.5", async () => {
    const { context, page } = await freshPage(browser, server.url);
    const notes = [];
    page.on("console", (m) => notes.push(m.text()));
    await openMap(page);
    const detail = recordPaths(page, ["/data/land-10m.json", "/vendor/mrv-detail-protocol.mjs"]);
    for (const zoom of [2, 3, 4, 4.4]) await jumpTo(page, { center: [-5, 47], zoom });
    assert.deepEqual(detail, []);
    await jumpTo(page, { center: [-5, 47], zoom: 4.5 });
    await page.waitForFunction(() => window.mrv.map.getLayer("land-50").maxzoom === 5, null, { timeout: 60_000 });
    const loads = detail.filter((d) => d.path === "/data/land-10m.json").length;
    assert.ok(loads >= 1, "the detail is fetched");
    assert.ok(notes.includes("mrv: Natural Earth 1:10m detail loaded, shown from zoom 5"), notes.join("\n"));
    for (const zoom of [3, 2, 4.6, 6]) await jumpTo(page, { center: [-5, 47], zoom });
    assert.equal(detail.filter((d) => d.path === "/data/land-10m.json").length, loads);
    assert.equal(detail.filter((d) => d.path === "/vendor/mrv-detail-protocol.mjs").length >= 1, true);
    await context.close();
  });

  // The Dutch and Belgian coast: the base's 1 211 cities hold six there, of tiers 1 and 2.
  test("at zoom 5 over a coast with cities: labels, the scale bar and z5.0", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await openMap(page, { hash: "#overlay=0&particles=0&c=4.5,52,5" });
    await page.waitForFunction(() => window.mrv.map.getLayer("land-50").maxzoom === 5, null, { timeout: 60_000 });
    await mapIdle(page);
    assert.equal(await page.locator(".zoom-level").textContent(), "z5.0");
    assert.ok(await page.locator(".scale-bar").isVisible());
    const names = await page.evaluate(() =>
      window.mrv.map.queryRenderedFeatures({ layers: ["city-labels-0", "city-labels-1", "city-labels-2"] }).map((f) => f.properties.name),
    );
    assert.ok(names.includes("Amsterdam") && names.includes("Rotterdam"), names.join(", "));
    assert.equal(await page.evaluate(() => window.mrv.map.getProjection().type), "globe");
    await shot(page, "map-zoom-5-holland");
    await context.close();
  });

  test("at zoom 6.5 the frame labels step by 1°, and + - and the zoom control work", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await openMap(page, { hash: "#overlay=0&particles=0&proj=mercator&c=-20.3,40.3,6.5" });
    const left = await page.locator(".frame-strip.left span").allTextContents();
    const values = left.map((t) => Number(t.replace(/°.*/, "")));
    assert.ok(values.length >= 3, left.join(" "));
    for (let i = 1; i < values.length; i++) assert.equal(Math.abs(values[i] - values[i - 1]), 1, left.join(" "));
    await page.keyboard.press("+");
    await page.waitForFunction(() => Math.abs(window.mrv.map.getZoom() - 7.5) < 1e-6);
    await page.keyboard.press("-");
    await page.keyboard.press("-");
    await page.waitForFunction(() => Math.abs(window.mrv.map.getZoom() - 5.5) < 1e-6);
    await page.getByRole("button", { name: "zoom in (+)" }).click();
    await page.waitForFunction(() => Math.abs(window.mrv.map.getZoom() - 6.5) < 1e-6);
    await context.close();
  });

  test("the map tab: no coastline row without an archive, and the units chooser", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await openMap(page);
    await page.getByRole("tab", { name: "map" }).click();
    await page.locator(".map-tab").waitFor();
    assert.equal(await page.locator('[data-row="coastline"]').count(), 0);
    const rows = await page.locator(".map-tab .row-label").allTextContents();
    assert.deepEqual(rows, ["map mode", "projection", "map", "frame rate", "speed", "distance", "position", "time", "temp", "pressure"]);
    assert.deepEqual(await page.locator('[data-row="units-position"] button').allTextContents(), ["46.16°", "46°09′36″"]);
    await page.locator('[data-row="units-distance"] button', { hasText: "km" }).click();
    await page.waitForFunction(() => / km$/.test(document.querySelector(".scale-bar")?.textContent ?? ""));
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem("mrv.units"))).distance, "km");
    await page.locator('[data-row="layers"] button', { hasText: "graticule" }).click();
    await page.waitForFunction(() => document.querySelector(".frame-strip") === null);
    assert.equal(await page.evaluate(() => window.mrv.map.getLayoutProperty("graticule", "visibility")), "none");
    await shot(page, "map-tab");
    await context.close();
  });

  test("a 404 on the detail shows the page error and keeps the 1:50m land", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await page.route("**/data/land-10m.json", (route) => route.fulfill({ status: 404, body: "gone" }));
    await openMap(page, { hash: "#overlay=0&particles=0&c=-3,48,5" });
    await page
      .getByText(/^detail map: /)
      .first()
      .waitFor({ timeout: 60_000 });
    await mapIdle(page);
    // No maximum set (MapLibre's own default, 24): the 1:50m land stays past zoom 5.
    assert.equal(await page.evaluate(() => window.mrv.map.getLayer("land-50").maxzoom ?? 24), 24);
    assert.equal(await page.evaluate(() => window.mrv.map.queryRenderedFeatures({ layers: ["land-50"] }).length > 0), true);
    await context.close();
  });

  test("a base data file that fails leaves the map empty with the page error, the rest of the page working", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await page.route("**/data/cities.json", (route) =>
      route.fulfill({ status: 500, contentType: "application/json", body: '{"error":"cities broke"}' }),
    );
    await page.addInitScript(() => {
      localStorage.setItem("mrv.mode", "weather");
    });
    await page.goto("/#overlay=0&particles=0");
    await page.getByText("cities broke").waitFor();
    assert.equal(await page.evaluate(() => window.mrv === undefined), true);
    await page.getByRole("tab", { name: "map" }).click();
    await page.locator(".map-tab").waitFor();
    await context.close();
  });

  test("an archive whose header does not read counts as absent", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await page.route("**/tiles/coast.pmtiles", (route) => route.fulfill({ status: 200, body: "not an archive at all" }));
    await openMap(page);
    assert.equal(await page.evaluate(() => window.mrv.map.getMaxZoom()), 10);
    assert.equal(await page.evaluate(() => window.mrv.map.getSource("coast")), undefined);
    await context.close();
  });
});

describe("with the coast fixture archive", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true }, coast: true });
  });
  after(async () => server?.stop());

  test("the map goes to zoom 15, the high-res archive shown, the router's disabled, a stored gshhg ignored", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await openMap(page, { storage: { "mrv.coast": "gshhg" } });
    assert.equal(await page.evaluate(() => window.mrv.map.getMaxZoom()), 15);
    await page.getByRole("tab", { name: "map" }).click();
    const row = page.locator('[data-row="coastline"]');
    await row.waitFor();
    assert.equal(await row.getByRole("button", { name: "high-res" }).isEnabled(), true);
    assert.equal(await row.getByRole("button", { name: "high-res" }).getAttribute("aria-pressed"), "true");
    assert.equal(await row.getByRole("button", { name: "router’s" }).isDisabled(), true);
    assert.ok((await row.textContent()).includes("from zoom 7"));
    // Past zoom 7 the archive's land draws, and the map info credits OpenStreetMap.
    await jumpTo(page, { center: [-5, 47], zoom: 8 });
    await mapIdle(page);
    assert.equal(await page.evaluate(() => window.mrv.map.queryRenderedFeatures({ layers: ["land-full"] }).length > 0), true);
    assert.equal(await page.locator(".map-info .credit").textContent(), "© OpenStreetMap contributors");
    await shot(page, "map-archive-zoom-8");
    await context.close();
  });
});
