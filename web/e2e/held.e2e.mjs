// The open route on the map, against the real program on the fixture's runs (a west wind of 15 kt
// everywhere): a finished route drawn by sail with its marks, night band, isochrones, pins and the
// boat at the displayed time, and the boat's and the line's pop-overs. One page for the group: the
// map loads once.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { settle } from "./map.mjs";
import { startProgram } from "./program.mjs";

const sails = ["#c98500", "#199e70", "#008300", "#d55181", "#3987e5", "#e66767", "#d95926"];
const pad2 = (n) => String(n).padStart(2, "0");

// The page's zone, whole hours east of UTC, such that a major isochrone (a local hour that is a
// multiple of 6) falls 2.5 to 3.5 h after the start, when the fan from the start is wide enough for
// a label. In one fixed zone the route, some 12 h long, can meet its majors only a few minutes
// after the start, just past the via and at its very end, with no room for one.
function zoneHours() {
  const major = new Date(Date.now() + 2.5 * 3_600_000);
  major.setUTCHours(major.getUTCHours() + 1, 0, 0, 0);
  return (6 - (major.getUTCHours() % 6)) % 6;
}

// A night window starting two hours from now in the page's zone, so that the route meets it.
function nightHash(zone) {
  const h = new Date().getUTCHours() + zone;
  return `night=${pad2((h + 2) % 24)}:00-${pad2((h + 6) % 24)}:00`;
}

// What the map shows of a layer now, as the features' properties.
const rendered = (page, layer) =>
  page.evaluate((l) => window.mrv.map.queryRenderedFeatures({ layers: [l] }).map((f) => f.properties), layer);

// A source's data as the page set it.
const sourceData = (page, id) => page.evaluate((s) => window.mrv.map.getSource(s).serialize().data, id);

// The screen point of a position, relative to the page.
const screenAt = (page, lon, lat) =>
  page.evaluate(
    ([lon, lat]) => {
      const p = window.mrv.map.project([lon, lat]);
      const r = window.mrv.map.getCanvas().getBoundingClientRect();
      return { x: r.left + p.x, y: r.top + p.y };
    },
    [lon, lat],
  );

describe("the held route on the map", () => {
  let server;
  let browser;
  let context;
  let page;
  let lines;
  const posts = [];
  const bestGets = [];
  const nearGets = [];
  before(async () => {
    [server, browser] = await Promise.all([startProgram({ settings: { welcomed: true } }), launch()]);
    const zone = zoneHours();
    ({ context, page } = await freshPage(browser, server.url, { timezoneId: zone === 0 ? "UTC" : `Etc/GMT-${zone}` }));
    page.on("request", (r) => {
      const u = new URL(r.url());
      if (r.method() === "POST" && u.pathname === "/api/route") posts.push(JSON.parse(r.postData()));
      if (/^\/api\/route\/[^/]+\/best$/.test(u.pathname)) bestGets.push(u.pathname);
      if (/^\/api\/route\/[^/]+\/near$/.test(u.pathname)) nearGets.push(u.pathname + u.search);
    });
    // The API has let the route go by the time the page first asks for its best ways.
    let first = true;
    await page.route("**/api/route/*/best", (r) => {
      if (!first) return r.continue();
      first = false;
      return r.fulfill({
        status: 404,
        contentType: "application/json",
        body: JSON.stringify({ error: "this route is no longer held (mrv-api restarted, or routed many times since): route again" }),
      });
    });
    // Every note the page shows, however short its stay.
    await page.addInitScript(() => {
      window.notes = [];
      new MutationObserver(() => {
        for (const n of document.querySelectorAll(".held-note"))
          if (!window.notes.includes(n.textContent)) window.notes.push(n.textContent);
      }).observe(document, { childList: true, subtree: true });
    });
    await page.addInitScript(() => {
      if (sessionStorage.getItem("mrv-test-seeded")) return;
      sessionStorage.setItem("mrv-test-seeded", "1");
      const seed = { "mrv.mode": "vr", "mrv.race.none": "1", "mrv.theme": "dark", "mrv.hud.open": "0" };
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    });
    await page.goto(
      `/#overlay=0&particles=0&c=-38,40,6&from=-40.0000,40.0000&via=-40.0000,41.5000&dest=-37.5000,41.5000&alt=on&best=on&${nightHash(zone)}`,
    );
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 90_000 });
    // The toolbar's route button, once the boats and the runs are known (it waits to be enabled).
    await page.getByRole("button", { name: "route", exact: true }).click({ timeout: 60_000 });
    await page.waitForFunction(() => (window.mrv.map.getSource("route")?.serialize().data.features.length ?? 0) > 0, null, {
      timeout: 120_000,
    });
    lines = (await sourceData(page, "route")).features;
    // Six hours on: the boat stands inside the route, clear of the start pin.
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.evaluate(() => {
      const coords = window.mrv.map
        .getSource("route")
        .serialize()
        .data.features.flatMap((f) => f.geometry.coordinates);
      const lons = coords.map((c) => c[0]);
      const lats = coords.map((c) => c[1]);
      window.mrv.map.fitBounds(
        [
          [Math.min(...lons), Math.min(...lats)],
          [Math.max(...lons), Math.max(...lats)],
        ],
        { padding: { top: 120, bottom: 120, left: 160, right: 160 }, animate: false },
      );
    });
    await settle(page);
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await server?.stop();
  });

  test("a finished route: the line by sail, tack and gybe marks, the night band, major isochrones labelled, the pins and the boat", async () => {
    await shot(page, "held-route");
    // North on a beam reach, then east before the wind: two sails at least.
    assert.ok(new Set(lines.map((f) => f.properties.sail)).size >= 2, JSON.stringify(lines.map((f) => f.properties.sail)));
    for (const f of lines) assert.ok(sails.includes(f.properties.color), f.properties.color);
    // Neighbouring lines of one route change sail and meet at one point.
    for (let i = 1; i < lines.length; i++) {
      assert.notEqual(lines[i].properties.sail, lines[i - 1].properties.sail);
      assert.deepEqual(lines[i].geometry.coordinates[0], lines[i - 1].geometry.coordinates.at(-1));
    }
    const drawn = await rendered(page, "route");
    assert.ok(drawn.length >= 1);
    // Before a steady west wind the route gybes: white marks.
    const marks = await rendered(page, "route-marks");
    assert.ok(
      marks.some((m) => m.kind === "gybe" || m.kind === "tack"),
      JSON.stringify(marks),
    );
    assert.ok((await rendered(page, "route-night")).length >= 1);
    const isochrones = await rendered(page, "isochrones");
    assert.ok(isochrones.some((i) => !i.major));
    // Along the route a major isochrone is an arc round the boat, its label placed or not by the
    // arc's bend; all of it is the whole front, with room for the label.
    await page.evaluate(() => {
      window.isoPoints = () =>
        window.mrv.map
          .getSource("isochrones")
          .serialize()
          .data.features.reduce((n, f) => n + f.geometry.coordinates.flat().length, 0);
    });
    const along = await page.evaluate(() => window.isoPoints());
    await page.evaluate(() => (location.hash += "&iso=all"));
    await page.waitForFunction((n) => window.isoPoints() > n, along);
    await settle(page);
    const labels = await rendered(page, "isochrones-labels");
    assert.ok(labels.length >= 1);
    for (const l of labels) assert.match(l.label, /^[A-Z][a-z]{2} (00|06|12|18):00$/);
    await page.evaluate(() => (location.hash = location.hash.replace("&iso=all", "&iso=route")));
    await page.waitForFunction((n) => window.isoPoints() === n, along);
    await settle(page);
    const pins = (await rendered(page, "route-pins")).map((p) => p.kind).sort();
    assert.deepEqual([...new Set(pins)], ["dest", "start", "via"]);
    assert.equal((await rendered(page, "route-boat")).length, 1);
  });

  test("the boat's pop-over after 350 ms on it, and the line's under the pointer", async () => {
    const boat = (await sourceData(page, "route-boat")).features[0].geometry.coordinates;
    const at = await screenAt(page, boat[0], boat[1]);
    await page.mouse.move(at.x, at.y);
    const popover = page.locator(".route-popover.boat");
    assert.equal(await popover.count(), 0, "not before 350 ms");
    await popover.waitFor({ timeout: 5_000 });
    assert.deepEqual(await popover.locator("dt").allTextContents(), ["heading", "TWA", "TWS", "sail", "stamina"]);
    const values = await popover.locator("dd").allTextContents();
    assert.match(values[0], /^\d{3}°$/);
    assert.match(values[1], /^[+-]?\d+° (port|starboard)$/);
    assert.match(values[2], /^\d+\.\d kt from \d{3}°$/);
    assert.match(values[4], /^\d+ %/);
    assert.match(await popover.locator(".route-popover-title span").textContent(), /^\w{3} \d{2}\/\d{2} \d{2}:\d{2} \+\d h \d{2} min$/);
    assert.match(await popover.locator(".route-popover-run").textContent(), /^GFS \d{2}Z \+\d+ h( · \d+ newer runs? by then)?$/);
    await shot(page, "held-popover");

    // Off the boat and the line: it closes.
    await page.mouse.move(at.x, at.y + 120);
    await popover.waitFor({ state: "detached", timeout: 5_000 });

    // On the line, away from the boat: the line's pop-over with its dot.
    const c = lines[0].geometry.coordinates;
    const on = await screenAt(page, (c[0][0] + c[1][0]) / 2, (c[0][1] + c[1][1]) / 2);
    await page.mouse.move(on.x, on.y + 4);
    await page.locator(".route-popover.line").waitFor({ timeout: 5_000 });
    await page.locator(".route-hover-dot").waitFor();
    assert.match(await page.locator(".route-popover.line .route-popover-title span").textContent(), /\+0 h \d{2} min$/);

    // Near the right edge it opens to the left of the point, with the room its lines need.
    const width = await page.evaluate(() => window.mrv.map.getCanvas().clientWidth);
    const shift = on.x - (width - 30);
    const pan = (dx) => page.evaluate((dx) => window.mrv.map.panBy([dx, 0], { duration: 0 }), dx);
    await pan(shift);
    await settle(page);
    const edge = await screenAt(page, (c[0][0] + c[1][0]) / 2, (c[0][1] + c[1][1]) / 2);
    await page.mouse.move(edge.x, edge.y + 4);
    const line = page.locator(".route-popover.line");
    await page.waitForFunction(
      (x) => {
        const box = document.querySelector(".route-popover.line");
        return box !== null && box.getBoundingClientRect().right < x;
      },
      edge.x,
      { timeout: 5_000 },
    );
    // A run's line as long as the longest the pop-over writes, so that it needs more than the
    // pop-over's least width.
    const heights = await line.evaluate((box) => {
      box.querySelector(".route-popover-run").textContent = "ECMWF IFS 12Z +126 h · 11 newer runs by then";
      return [...box.querySelectorAll("dl > div, .route-popover-title span, .route-popover-run")].map(
        (e) => e.getBoundingClientRect().height,
      );
    });
    const row = Math.min(...heights);
    assert.ok(
      heights.every((h) => h < 1.5 * row),
      `a line wraps: ${heights.join(", ")}`,
    );
    await pan(-shift);
    await settle(page);
  });
  test("the best ways once per opening, through a held copy made after the 404", async () => {
    await page.waitForFunction(() => window.notes.length > 0 && !document.querySelector(".held-note"), null, { timeout: 60_000 });
    assert.deepEqual(await page.evaluate(() => window.notes), ["reading the route's isochrones again…"]);
    assert.equal(posts.length, 2, JSON.stringify(posts.map((p) => Object.keys(p))));
    const [route, copy] = posts;
    assert.equal(copy.isochrones, "none");
    assert.equal(copy.night.compare, false);
    assert.ok(!("live" in copy));
    assert.deepEqual([copy.from, copy.to, copy.via], [route.from, route.to, route.via]);
    assert.match(copy.cycle, /^\d{10}$/);
    assert.match(copy.time, /^\d{4}-\d{2}-\d{2}T/);
    assert.equal(bestGets.length, 2);
    assert.notEqual(bestGets[0], bestGets[1]);
    const ways = (await sourceData(page, "best-ways")).features;
    for (const w of ways.filter((f) => f.properties.kind === "end"))
      assert.match(w.properties.label, /^\+\d+ h · \d[\d\u2009]* nm (closer|farther)$/);
    await settle(page);
    await shot(page, "held-best");
  });

  test("the alternative to the isochrone's point under the pointer", async () => {
    // A point of a drawn isochrone well off the route, on the screen.
    const target = await page.evaluate(() => {
      const map = window.mrv.map;
      const route = map
        .getSource("route")
        .serialize()
        .data.features.flatMap((f) => f.geometry.coordinates)
        .map((c) => map.project(c));
      const { width, height } = map.getCanvas().getBoundingClientRect();
      for (const f of map.getSource("isochrones").serialize().data.features) {
        for (const line of f.geometry.coordinates) {
          for (let i = 1; i + 1 < line.length; i++) {
            const p = map.project(line[i]);
            if (p.x < 100 || p.y < 120 || p.x > width - 100 || p.y > height - 100) continue;
            if (route.every((q) => Math.hypot(q.x - p.x, q.y - p.y) > 60)) return { x: p.x, y: p.y, t: f.properties.t };
          }
        }
      }
      return null;
    });
    assert.ok(target, "an isochrone point off the route");
    const box = await page.locator("#map").boundingBox();
    await page.mouse.move(box.x + target.x, box.y + target.y);
    await page.waitForFunction(() => (window.mrv.map.getSource("iso-path").serialize().data.features.length ?? 0) > 1, null, {
      timeout: 30_000,
    });
    assert.ok(nearGets.length >= 1);
    assert.match(nearGets[0], /\/near\?t=\d{4}-\d{2}-\d{2}T\d{2}%3A\d{2}%3A\d{2}Z&lat=-?\d+\.\d{5}&lon=-?\d+\.\d{5}$/);
    const path = (await sourceData(page, "iso-path")).features;
    assert.equal(path.filter((f) => f.properties.kind === "end").length, 1);
    for (const f of path.filter((f) => f.properties.kind === "line")) assert.ok([...sails, "#ffffff"].includes(f.properties.color));
    await settle(page);
    await shot(page, "held-alternative");
    // Leaving the isochrones clears it.
    await page.mouse.move(box.x + 20, box.y + box.height - 60);
    await page.waitForFunction(() => window.mrv.map.getSource("iso-path").serialize().data.features.length === 0, null, { timeout: 5_000 });
  });
});
