// The routes tab against the real program on the fixture's runs: routes made one after another get
// their own colours, are kept in the page's database with their answers, deleted after a
// confirmation, and found again after a reload with the drawn and open ones; ids that lead nowhere
// are dropped. One page for the group: the map loads once, and once more for the reload.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { startProgram } from "./program.mjs";

const palette = ["#4cc9f0", "#f72585", "#c6ff00", "#b388ff", "#fff176", "#ff80ab", "#80cbc4", "#e0e0e0"];

// The ids in each store of the page's database.
const stored = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open("mrv", 2);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const t = db.transaction(["routes", "route-data"]);
          const out = {};
          const keys = (name) => {
            const r = t.objectStore(name).getAllKeys();
            r.onsuccess = () => {
              out[name] = r.result;
            };
          };
          keys("routes");
          keys("route-data");
          t.oncomplete = () => {
            db.close();
            resolve(out);
          };
        };
      }),
  );

const rows = (page) =>
  page.$$eval(".routes-list .route-line[data-id]", (lines) =>
    lines.map((l) => ({
      id: l.dataset.id,
      color: getComputedStyle(l.querySelector(".swatch")).backgroundColor,
      drawn: l.querySelector("input").checked,
      open: l.classList.contains("open"),
    })),
  );
const hex = (rgb) =>
  `#${rgb
    .match(/\d+/g)
    .slice(0, 3)
    .map((n) => Number(n).toString(16).padStart(2, "0"))
    .join("")}`;
const local = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

describe("the routes tab", () => {
  let server;
  let browser;
  let context;
  let page;
  const posts = [];
  before(async () => {
    [server, browser] = await Promise.all([startProgram({ settings: { welcomed: true } }), launch()]);
    ({ context, page } = await freshPage(browser, server.url, { timezoneId: "UTC" }));
    page.on("request", (r) => {
      if (r.method() === "POST" && new URL(r.url()).pathname === "/api/route") posts.push(JSON.parse(r.postData()));
    });
    await page.addInitScript(() => {
      if (sessionStorage.getItem("mrv-test-seeded")) return;
      sessionStorage.setItem("mrv-test-seeded", "1");
      const seed = { "mrv.mode": "vr", "mrv.race.none": "1", "mrv.theme": "dark", "mrv.hud.open": "1", "mrv.hud.tab": "routes" };
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    });
    await page.goto("/#overlay=0&particles=0&c=-38,40,6&from=-40.0000,40.0000&dest=-38.5000,40.8000&days=1");
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 150_000 });
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await server?.stop();
  });

  test("eight routes made one after another get eight colours, each kept with its answer", async () => {
    const route = page.getByRole("button", { name: "route", exact: true });
    for (let n = 1; n <= 8; n++) {
      await route.click({ timeout: 60_000 });
      await page.waitForFunction((n) => document.querySelectorAll(".routes-list .route-line[data-id]").length === n, n, {
        timeout: 120_000,
      });
      // The next one waits for this one to be done.
      await page.waitForFunction(() => !document.querySelector(".routes-list .route-line.live"), null, { timeout: 60_000 });
    }
    const list = await rows(page);
    assert.deepEqual(new Set(list.map((r) => hex(r.color))), new Set(palette));
    // The newest opens and every one stays drawn; the others are drawn as thin lines.
    assert.equal(list.filter((r) => r.open).length, 1);
    assert.ok(list.every((r) => r.drawn));
    await page.waitForFunction(
      () =>
        window.mrv.map
          .getSource("routes-other")
          .serialize()
          .data.features.filter((f) => f.properties.kind === "line").length === 7,
      null,
      { timeout: 10_000 },
    );
    const db = await stored(page);
    assert.deepEqual([...db.routes].sort(), list.map((r) => r.id).sort());
    assert.deepEqual([...db["route-data"]].sort(), list.map((r) => r.id).sort());
  });

  test("deleting asks first, then removes the record and its answer and closes the route", async () => {
    const before = await rows(page);
    const open = before.find((r) => r.open);
    const line = page.locator(`.route-line[data-id="${open.id}"]`);
    await line.locator(".route-delete").click();
    const dialog = page.getByRole("dialog");
    assert.match(await dialog.locator("h2").textContent(), /^delete the route of \w{3} \d\d\/\d\d \d\d:\d\d\?$/);
    // The action button has the focus; Escape cancels.
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "delete");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    assert.equal((await rows(page)).length, 8);

    await line.locator(".route-delete").click();
    await dialog.getByRole("button", { name: "delete", exact: true }).click();
    await line.waitFor({ state: "detached" });
    assert.equal((await rows(page)).length, 7);
    assert.equal(await local(page, "mrv.routes.open"), "");
    assert.ok(!JSON.parse(await local(page, "mrv.routes.drawn")).includes(open.id));
    await page.waitForFunction(() => window.mrv.map.getSource("route").serialize().data.features.length === 0);
    const db = await stored(page);
    assert.ok(!db.routes.includes(open.id) && !db["route-data"].includes(open.id));
    assert.equal(db.routes.length, 7);
  });

  test("a reload keeps the order and the drawn and open ids; ids that lead nowhere go", async () => {
    const list = await rows(page);
    // Open the third, undraw the fifth.
    await page.locator(`.route-line[data-id="${list[2].id}"] .route-open`).click();
    await page.locator(`.route-line[data-id="${list[4].id}"] input`).uncheck();
    await page.waitForFunction(() => (window.mrv.map.getSource("route")?.serialize().data.features.length ?? 0) > 0, null, {
      timeout: 60_000,
    });
    // A record of an older run whose answer is missing, drawn; and a drawn id no record holds.
    await page.evaluate(
      () =>
        new Promise((resolve, reject) => {
          const open = indexedDB.open("mrv", 2);
          open.onsuccess = () => {
            const db = open.result;
            const t = db.transaction("routes", "readwrite");
            t.objectStore("routes").put({
              id: "no-answer",
              created: 1,
              name: "",
              color: "#e0e0e0",
              setup: {},
              start: "2026-01-01T00:00:00Z",
              end: "2026-01-01T06:00:00Z",
              hours: 6,
              status: "stopped",
              toGo: 12.5,
              distance: 30,
              boat: "imoca",
              cycle: "2026010100",
              model: "gfs",
            });
            t.oncomplete = () => {
              db.close();
              resolve();
            };
            t.onerror = () => reject(t.error);
          };
        }),
    );
    const drawnBefore = JSON.parse(await local(page, "mrv.routes.drawn"));
    await page.evaluate((d) => localStorage.setItem("mrv.routes.drawn", JSON.stringify([...d, "no-answer", "nobody"])), drawnBefore);
    // The open route's answer, kept as the API's text, put back as the object earlier versions kept.
    const form = await page.evaluate(
      (id) =>
        new Promise((resolve, reject) => {
          const open = indexedDB.open("mrv", 2);
          open.onsuccess = () => {
            const db = open.result;
            const t = db.transaction("route-data", "readwrite");
            const store = t.objectStore("route-data");
            const r = store.get(id);
            let kept;
            r.onsuccess = () => {
              kept = typeof r.result;
              store.put(JSON.parse(r.result), id);
            };
            t.oncomplete = () => {
              db.close();
              resolve(kept);
            };
            t.onerror = () => reject(t.error);
          };
        }),
      list[2].id,
    );
    assert.equal(form, "string");

    await page.reload();
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 150_000 });
    // A reload on a loaded machine: the map and the eight answers come in their own time.
    await page.waitForFunction(() => document.querySelectorAll(".routes-list .route-line[data-id]").length === 8, null, {
      timeout: 90_000,
    });
    await page.waitForFunction(() => !JSON.parse(localStorage.getItem("mrv.routes.drawn")).includes("no-answer"), null, {
      timeout: 30_000,
    });
    const again = await rows(page);
    assert.deepEqual(
      again.map((r) => r.id),
      [...list.map((r) => r.id), "no-answer"],
    );
    assert.deepEqual(JSON.parse(await local(page, "mrv.routes.drawn")), drawnBefore);
    assert.equal(await local(page, "mrv.routes.open"), list[2].id);
    assert.deepEqual(
      again.filter((r) => r.open).map((r) => r.id),
      [list[2].id],
    );
    assert.equal(again.find((r) => r.id === list[4].id).drawn, false);
    // The open route from its object, the other drawn ones from their text.
    await page.waitForFunction(() => (window.mrv.map.getSource("route")?.serialize().data.features.length ?? 0) > 0, null, {
      timeout: 60_000,
    });
    await page.waitForFunction(
      (n) =>
        window.mrv.map
          .getSource("routes-other")
          .serialize()
          .data.features.filter((f) => f.properties.kind === "line").length === n,
      drawnBefore.filter((id) => id !== list[2].id).length,
      { timeout: 30_000 },
    );
    // Grouped by run: today's run, then the old one.
    const headers = await page.locator(".routes-list .routes-run").allTextContents();
    assert.equal(headers.length, 2);
    assert.match(headers[0], /^\d\d\/\d\d\/\d\d \d\dZ$/);
    assert.equal(headers[1], "01/01/26 00Z");
    assert.match(
      await page.locator(".route-line[data-id='no-answer'] .route-outcome").textContent(),
      /^stopped at 6 h 00 min, 12\.5 nm short$/,
    );
    await shot(page, "routes-list");
  });

  test("right click on the open route: the menu, and a route from there that says so", async () => {
    // Halfway along the open route's line.
    const at = await page.evaluate(() => {
      const map = window.mrv.map;
      const coords = map
        .getSource("route")
        .serialize()
        .data.features.flatMap((f) => f.geometry.coordinates);
      const i = Math.floor(coords.length / 2);
      const a = map.project(coords[i - 1]);
      const b = map.project(coords[i]);
      const r = map.getCanvas().getBoundingClientRect();
      return { x: r.left + (a.x + b.x) / 2, y: r.top + (a.y + b.y) / 2 };
    });
    await page.mouse.click(at.x, at.y, { button: "right" });
    const menu = page.getByRole("menu");
    await menu.waitFor({ timeout: 5_000 });
    assert.deepEqual(await menu.getByRole("menuitem").allTextContents(), [
      "route from here",
      "start from here",
      "set as destination",
      "add a waypoint",
      "hide this route",
    ]);
    assert.match(await menu.locator(".map-menu-head").textContent(), /^\d+\.\d\d°N \d+\.\d\d°W · \w{3} \d\d\/\d\d \d\d:\d\d$/);
    const title = await menu.getByRole("menuitem", { name: "route from here" }).getAttribute("title");
    assert.match(
      title,
      /^route from this point, leaving when the boat on the route is there, \w{3} \d\d\/\d\d \d\d:\d\d, on the route’s sail and tack$/,
    );
    await shot(page, "routes-menu");
    // Escape closes it.
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });

    const count = (await rows(page)).length;
    const before = await local(page, "mrv.routes.open");
    posts.length = 0;
    await page.mouse.click(at.x, at.y, { button: "right" });
    await menu.getByRole("menuitem", { name: "route from here" }).click();
    await page.waitForFunction((n) => document.querySelectorAll(".routes-list .route-line[data-id]").length === n, count + 1, {
      timeout: 120_000,
    });
    assert.equal(posts.length, 1);
    const body = posts[0];
    assert.match(body.time, /^\d{4}-\d\d-\d\dT/);
    assert.notEqual(body.sail, "auto");
    // The new route is opened after its row shows: until then the key still names the route before.
    const opened = await (
      await page.waitForFunction(
        (b) => {
          const id = localStorage.getItem("mrv.routes.open");
          return id && id !== b ? id : false;
        },
        before,
        { timeout: 10_000 },
      )
    ).jsonValue();
    // The record is stored just after the row shows.
    const record = await (
      await page.waitForFunction(
        (id) =>
          new Promise((resolve) => {
            const open = indexedDB.open("mrv", 2);
            open.onsuccess = () => {
              const r = open.result.transaction("routes").objectStore("routes").get(id);
              r.onsuccess = () => {
                open.result.close();
                resolve(r.result ?? false);
              };
            };
          }),
        opened,
        { timeout: 10_000 },
      )
    ).jsonValue();
    assert.equal(record.setup.fromHere, true);
    assert.deepEqual(record.setup.from, { lat: body.from.lat, lon: body.from.lon });
  });

  test("turning stamina off makes the open route stale: the go button says so and the marks fade", async () => {
    await page.getByRole("tab", { name: "router" }).click();
    const go = page.locator(".router-tab button.go");
    assert.match(await go.getAttribute("title"), /^route from the boat to the destination on the newest run of GFS$/);
    await page.locator('.router-tab [data-row="stamina"]').getByRole("button", { name: "off", exact: true }).click();
    await page.waitForFunction(() => document.querySelector(".router-tab button.go")?.title.startsWith("route again"));
    assert.equal(await go.getAttribute("title"), "route again: an input changed since the open route (the newest run of GFS)");
    assert.equal(await page.evaluate(() => window.mrv.map.getPaintProperty("route-marks", "circle-opacity")), 0.35);
    // The boat, when the displayed time is inside the route, is marked stale too.
    const boats = await page.evaluate(() =>
      window.mrv.map
        .getSource("route-boat")
        .serialize()
        .data.features.map((f) => f.properties.stale),
    );
    assert.ok(boats.every((b) => b === true));
  });

  test("a click on the open route takes its time there, the readout following the boat", async () => {
    const at = await page.evaluate(() => {
      const map = window.mrv.map;
      const coords = map
        .getSource("route")
        .serialize()
        .data.features.flatMap((f) => f.geometry.coordinates);
      const i = Math.floor(coords.length / 2);
      const a = map.project(coords[i - 1]);
      const b = map.project(coords[i]);
      const r = map.getCanvas().getBoundingClientRect();
      return { x: r.left + (a.x + b.x) / 2, y: r.top + (a.y + b.y) / 2 };
    });
    await page.mouse.click(at.x, at.y);
    await page.waitForFunction(() => /[#&]t=\d{4}-/.test(location.hash), null, { timeout: 5_000 });
    const t = Date.parse(/[#&]t=([^&]+)/.exec(await page.evaluate(() => location.hash))[1]);
    await shot(page, "routes-click");
    const open = await local(page, "mrv.routes.open");
    assert.ok(open, "a route is open");
    const record = await (
      await page.waitForFunction(
        (id) =>
          new Promise((resolve) => {
            const o = indexedDB.open("mrv", 2);
            o.onsuccess = () => {
              const r = o.result.transaction("routes").objectStore("routes").get(id);
              r.onsuccess = () => {
                o.result.close();
                resolve(r.result ?? false);
              };
            };
          }),
        open,
        { timeout: 10_000 },
      )
    ).jsonValue();
    assert.ok(
      t > Date.parse(record.start) && t < Date.parse(record.end),
      `${new Date(t).toISOString()} in ${record.start} → ${record.end}`,
    );
    // The readout follows the boat there; Escape lets it go.
    await page.waitForFunction(() => document.querySelector(".readout")?.dataset.source === "boat", null, { timeout: 5_000 });
    // The readout's following is not the router's following of the game.
    assert.equal(await page.locator(".follow-button").getAttribute("aria-pressed"), "false");
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => document.querySelector(".readout")?.dataset.source !== "boat", null, { timeout: 5_000 });
  });
});

describe("a browser that does not keep the routes", () => {
  let server;
  let browser;
  let context;
  let page;
  before(async () => {
    [server, browser] = await Promise.all([startProgram({ settings: { welcomed: true } }), launch()]);
    ({ context, page } = await freshPage(browser, server.url, { timezoneId: "UTC" }));
    await page.addInitScript(() => {
      // Every open fails as a real one does: its request's error event, a moment later.
      IDBFactory.prototype.open = () => {
        const request = { error: new DOMException("storage is off in this profile", "UnknownError"), onerror: null };
        setTimeout(() => request.onerror?.({ target: request }));
        return request;
      };
      const seed = { "mrv.mode": "vr", "mrv.race.none": "1", "mrv.theme": "dark", "mrv.hud.open": "1", "mrv.hud.tab": "routes" };
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    });
    await page.goto("/#overlay=0&particles=0&c=-38,40,6&from=-40.0000,40.0000&dest=-38.5000,40.8000&days=1");
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 150_000 });
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await server?.stop();
  });

  test("says so, and the routes of the page's life stay usable", async () => {
    const note = page.locator(".note.error");
    await note.waitFor({ timeout: 10_000 });
    assert.equal(await note.textContent(), "this browser does not keep the routes (storage is off in this profile): they go with the page");
    await page.getByRole("button", { name: "route", exact: true }).click({ timeout: 60_000 });
    await page.locator(".routes-list .route-line.open").waitFor({ timeout: 120_000 });
    await page.waitForFunction(() => (window.mrv.map.getSource("route")?.serialize().data.features.length ?? 0) > 0);
    // Closed and opened again from memory.
    await page.locator(".routes-list .route-line.open .route-open").click();
    await page.waitForFunction(() => window.mrv.map.getSource("route").serialize().data.features.length === 0);
    await page.locator(".routes-list .route-line .route-open").click();
    await page.waitForFunction(() => (window.mrv.map.getSource("route")?.serialize().data.features.length ?? 0) > 0);
    assert.equal(await page.locator(".routes-list .route-line.open").count(), 1);
  });
});
