// The gestures on the open route's map, against the real program on the fixture's runs: dragging a
// waypoint pin and the destination pin, a right click that removes a waypoint, a press on the
// route's line pulled into a new waypoint, a click on the start pin that makes the readout follow
// the boat, and the amber rings of sail changes made by hand while the followed game boat has no
// autosail. One page for the group: the map loads once.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { settle } from "./map.mjs";
import { startProgram } from "./program.mjs";

// The hash's waypoints and destination as numbers.
const hashVia = (page) =>
  page.evaluate(() => {
    const m = /[#&]via=([^&]*)/.exec(location.hash);
    return m ? m[1].split(";").map((w) => w.split(",").slice(0, 2).map(Number)) : [];
  });
const hashDest = (page) =>
  page.evaluate(() => {
    const m = /[#&]dest=([^&]*)/.exec(location.hash);
    return m ? m[1].split(",").map(Number) : null;
  });

// The pins as the page draws them, each with its screen point (relative to the page).
const pins = (page) =>
  page.evaluate(() => {
    const map = window.mrv.map;
    const r = map.getCanvas().getBoundingClientRect();
    return map
      .getSource("route-pins")
      .serialize()
      .data.features.map((f) => {
        const p = map.project(f.geometry.coordinates);
        return { ...f.properties, lon: f.geometry.coordinates[0], lat: f.geometry.coordinates[1], x: r.left + p.x, y: r.top + p.y };
      });
  });

// The page point of a screen point of the map, as a position.
const lonLatAt = (page, x, y) =>
  page.evaluate(
    ([x, y]) => {
      const r = window.mrv.map.getCanvas().getBoundingClientRect();
      const l = window.mrv.map.unproject([x - r.left, y - r.top]);
      return [l.lng, l.lat];
    },
    [x, y],
  );

// A drag by the mouse in small steps, as a hand makes it.
async function drag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 8 });
  await page.mouse.up();
}

const near = (a, b, tolerance) => Math.abs(a[0] - b[0]) <= tolerance && Math.abs(a[1] - b[1]) <= tolerance;

describe("the gestures on the held route", () => {
  let server;
  let browser;
  let context;
  let page;
  let centre;

  async function extensionPost(path, body) {
    const r = await fetch(`${server.url}${path}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", Origin: "chrome-extension://abcdefghijklmnopabcdefghijklmnop" },
      body: JSON.stringify(body),
    });
    assert.equal(r.status, 200, await r.text());
  }
  // A newer calculation of the game at the route's start each time, so that the page takes it.
  let calcSeconds = 600;
  async function postBoat(autosail) {
    calcSeconds -= 10;
    await extensionPost("/api/game/boat", {
      userId: "me",
      name: "Skipper",
      lat: 40,
      lon: -40,
      heading: 0,
      speed: 12,
      tws: 15,
      twa: 90,
      sail: 5,
      autosail,
      options: ["foil", "hull"],
      stamina: 90,
      calcTime: new Date(Date.now() - calcSeconds * 1000).toISOString().replace(/\.\d+Z$/, "Z"),
      source: "game",
    });
    const read = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/game/boat");
    await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
    await read;
  }

  before(async () => {
    [server, browser] = await Promise.all([startProgram({ settings: { welcomed: true } }), launch()]);
    ({ context, page } = await freshPage(browser, server.url, { timezoneId: "UTC" }));
    await page.addInitScript(() => {
      if (sessionStorage.getItem("mrv-test-seeded")) return;
      sessionStorage.setItem("mrv-test-seeded", "1");
      const seed = { "mrv.mode": "vr", "mrv.race.none": "1", "mrv.theme": "dark", "mrv.hud.open": "0" };
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    });
    await page.goto("/#overlay=0&particles=0&c=-39.6,40.75,7&from=-40.0000,40.0000&via=-40.0000,41.5000&dest=-37.5000,41.5000");
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 90_000 });
    await page.getByRole("button", { name: "route", exact: true }).click({ timeout: 60_000 });
    await page.waitForFunction(() => (window.mrv.map.getSource("route")?.serialize().data.features.length ?? 0) > 0, null, {
      timeout: 120_000,
    });
    await page.evaluate(() => document.activeElement?.blur());
    // The router tab, for its chips.
    await page.keyboard.press("3");
    await page.locator('[data-chip="0"]').waitFor({ timeout: 20_000 });
    await settle(page);
    centre = await page.evaluate(() => window.mrv.map.getCenter().toArray());
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await server?.stop();
  });

  test("dragging the waypoint pin and the destination pin moves them, not the map; the router's chip follows", async () => {
    const before = await pins(page);
    const via = before.find((p) => p.kind === "via");
    const chip = await page.locator('[data-chip="0"]').textContent();
    // Over the pin the cursor offers to grab it; away from the pins, it is the map's again.
    const cursor = (want) => page.waitForFunction((w) => window.mrv.map.getCanvas().style.cursor === w, want, { timeout: 10_000 });
    await page.mouse.move(via.x, via.y - 10);
    await cursor("grab");
    await page.mouse.move(via.x - 120, via.y + 90);
    await cursor("");
    // The disc stands on its point: pressed at its middle, 10 px above.
    await drag(page, { x: via.x, y: via.y - 10 }, { x: via.x + 60, y: via.y + 30 });
    const want = await lonLatAt(page, via.x + 60, via.y + 40);
    await page.waitForFunction((c) => document.querySelector('[data-chip="0"]')?.textContent !== c, chip, { timeout: 15_000 });
    const [moved] = await hashVia(page);
    assert.ok(near(moved, want, 0.05), `${moved} near ${want}`);
    assert.deepEqual(await page.evaluate(() => window.mrv.map.getCenter().toArray()), centre, "the map did not pan");
    const after = (await pins(page)).find((p) => p.kind === "via");
    assert.ok(near([after.lon, after.lat], want, 0.05));

    // The flag: pressed on its cloth, moved 50 px left; the destination follows, the hash with it.
    const flag = before.find((p) => p.kind === "dest");
    await drag(page, { x: flag.x, y: flag.y - 20 }, { x: flag.x - 50, y: flag.y - 20 });
    const wantDest = await lonLatAt(page, flag.x - 50, flag.y);
    await page.waitForFunction((d) => !location.hash.includes(`dest=${d}`), "-37.5000,41.5000", { timeout: 15_000 });
    assert.ok(near(await hashDest(page), wantDest, 0.05));
    // The route is out of date now: the go bar offers to route again.
    await page.waitForFunction(() => document.querySelector(".router-tab button.go")?.title.startsWith("route again"), null, {
      timeout: 15_000,
    });
    await settle(page);
    await shot(page, "held-gestures-dragged");
  });

  test("a right click on the waypoint pin removes it, and opens no menu", async () => {
    const via = (await pins(page)).find((p) => p.kind === "via");
    await page.mouse.click(via.x, via.y - 10, { button: "right" });
    await page.waitForFunction(() => !/[#&]via=/.test(location.hash), null, { timeout: 15_000 });
    assert.equal(await page.locator('[data-chip="0"]').count(), 0);
    assert.equal(await page.getByRole("menu").count(), 0);
    assert.deepEqual(
      (await pins(page)).map((p) => p.kind),
      ["dest", "start"],
    );
  });

  test("pressing on the route's line and moving inserts a waypoint there, dragged to the release", async () => {
    const on = await page.evaluate(() => {
      const map = window.mrv.map;
      const coords = map
        .getSource("route")
        .serialize()
        .data.features.flatMap((f) => f.geometry.coordinates);
      const r = map.getCanvas().getBoundingClientRect();
      // Well inside the route: clear of the pins and of the boat at its start.
      const i = Math.floor(coords.length * 0.6);
      const a = map.project(coords[i - 1]);
      const b = map.project(coords[i]);
      return { x: r.left + (a.x + b.x) / 2, y: r.top + (a.y + b.y) / 2 };
    });
    // 2 px is a click's wobble, not a waypoint: a click, which takes the route's time there and
    // makes the readout follow the boat; Escape lets it go.
    await drag(page, on, { x: on.x + 2, y: on.y });
    await page.waitForFunction(() => document.querySelector(".readout")?.dataset.source === "boat", null, { timeout: 15_000 });
    assert.deepEqual(await hashVia(page), []);
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => document.querySelector(".readout")?.dataset.source !== "boat", null, { timeout: 15_000 });
    await drag(page, on, { x: on.x + 30, y: on.y + 40 });
    const want = await lonLatAt(page, on.x + 30, on.y + 40);
    await page.waitForFunction(() => /[#&]via=/.test(location.hash), null, { timeout: 15_000 });
    const via = await hashVia(page);
    assert.equal(via.length, 1);
    assert.ok(near(via[0], want, 0.05), `${via[0]} near ${want}`);
    assert.equal(await page.getByRole("menu").count(), 0);
    assert.deepEqual(await page.evaluate(() => window.mrv.map.getCenter().toArray()), centre, "the map did not pan");
  });

  test("a click on the start pin makes the readout follow the boat, and a second lets it go", async () => {
    const start = (await pins(page)).find((p) => p.kind === "start");
    await page.mouse.click(start.x, start.y - 20);
    await page.waitForFunction(() => document.querySelector(".readout")?.dataset.source === "boat", null, { timeout: 15_000 });
    // The boat on the route wears its ring while the readout follows it.
    await page.waitForFunction(
      () => window.mrv.map.getSource("route-boat").serialize().data.features[0]?.properties.following === true,
      null,
      { timeout: 15_000 },
    );
    // No buoy was dropped by that click.
    assert.doesNotMatch(await page.evaluate(() => location.hash), /[#&]buoy=/);
    await page.mouse.click(start.x, start.y - 20);
    await page.waitForFunction(() => document.querySelector(".readout")?.dataset.source !== "boat", null, { timeout: 15_000 });
  });

  test("the boat's pop-over pinned open stays, kept for the next visit, beside the line's; its pin lets it go", async () => {
    const boat = await page.evaluate(() => {
      const map = window.mrv.map;
      const c = map.getSource("route-boat").serialize().data.features[0].geometry.coordinates;
      const p = map.project(c);
      const r = map.getCanvas().getBoundingClientRect();
      return { x: r.left + p.x, y: r.top + p.y };
    });
    await page.mouse.move(boat.x, boat.y);
    const popover = page.locator(".route-popover.boat");
    await popover.waitFor({ timeout: 15_000 });
    await popover.getByRole("button", { name: "keep it open" }).click();
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.boat.pinned")), "1");
    // Away from the boat, on the line: both pop-overs.
    const on = await page.evaluate(() => {
      const map = window.mrv.map;
      const coords = map
        .getSource("route")
        .serialize()
        .data.features.flatMap((f) => f.geometry.coordinates);
      const r = map.getCanvas().getBoundingClientRect();
      // A point of the line clear of the pinned pop-over and of the boat.
      const box = document.querySelector(".route-popover.boat").getBoundingClientRect();
      const boat = map.project(map.getSource("route-boat").serialize().data.features[0].geometry.coordinates);
      for (const c of coords.slice(1, -1)) {
        const p = map.project(c);
        const x = r.left + p.x;
        const y = r.top + p.y;
        const off = x < box.left - 30 || x > box.right + 30 || y < box.top - 30 || y > box.bottom + 30;
        if (off && Math.hypot(p.x - boat.x, p.y - boat.y) > 40) return { x, y };
      }
      return null;
    });
    assert.ok(on, "a point of the line clear of the pop-over");
    await page.mouse.move(on.x, on.y);
    await page.locator(".route-popover.line").waitFor({ timeout: 15_000 });
    await page.waitForTimeout(400);
    assert.equal(await popover.count(), 1, "the pinned pop-over stays");
    await popover.getByRole("button", { name: "let it close" }).click();
    await popover.waitFor({ state: "detached", timeout: 15_000 });
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.boat.pinned")), "0");
  });

  test("sail changes ring amber while the followed game boat has no autosail, and not once it has", async () => {
    const rings = () =>
      page.evaluate(
        () =>
          window.mrv.map
            .getSource("route-marks")
            .serialize()
            .data.features.filter((f) => f.properties.hand).length,
      );
    const sailChanges = await page.evaluate(
      () =>
        window.mrv.map
          .getSource("route-marks")
          .serialize()
          .data.features.filter((f) => f.properties.kind === "sail").length,
    );
    assert.ok(sailChanges >= 1, "the route changes sail");
    assert.equal(await rings(), 0, "no rings before the game is followed");
    await postBoat(false);
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press("f");
    await page.waitForFunction(() => document.querySelector(".follow-button")?.getAttribute("aria-pressed") === "true", null, {
      timeout: 10_000,
    });
    await page.waitForFunction(() => window.mrv.map.queryRenderedFeatures({ layers: ["route-marks-hand"] }).length > 0, null, {
      timeout: 10_000,
    });
    assert.ok((await rings()) >= sailChanges);
    await settle(page);
    await shot(page, "held-gestures-rings");
    await postBoat(true);
    await page.waitForFunction(() => window.mrv.map.queryRenderedFeatures({ layers: ["route-marks-hand"] }).length === 0, null, {
      timeout: 10_000,
    });
    assert.equal(await rings(), 0);
  });
});
