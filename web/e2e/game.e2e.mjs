// Following the game in VR mode against the real program with the fixture's races, the game's
// boat and track posted to it from loopback exactly as the browser extension posts them: no
// extension, a boat of the picked race followed (position, departure, sail, tack, options,
// stamina, locked rows, the boat and its track on the map, the start carried forward), a boat of
// another race, and a calculation too old to carry forward.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { settle } from "./map.mjs";
import { startProgram } from "./program.mjs";

let browser;
let server;
let context;
let page;
const boatReads = [];
const routeBodies = [];

// What the extension's background sends: JSON from its own origin.
async function extensionPost(path, body) {
  const r = await fetch(`${server.url}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Origin: "chrome-extension://abcdefghijklmnopabcdefghijklmnop" },
    body: JSON.stringify(body),
  });
  const text = await r.text();
  assert.equal(r.status, 200, text);
  return JSON.parse(text);
}

const minutesAgo = (n) => new Date(Date.now() - n * 60_000).toISOString().replace(/\.\d+Z$/, "Z");

// The page reads the boat again when it comes back into view; that is the read awaited here.
async function readBoatNow() {
  const read = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/game/boat");
  await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
  await read;
}

// The route request the page sends; the route is stopped once it is asked.
async function routeFrom() {
  const before = routeBodies.length;
  await page.waitForFunction(() => document.querySelector(".go-bar .go")?.disabled === false, null, { timeout: 60_000 });
  const asked = page.waitForRequest((r) => r.method() === "POST" && new URL(r.url()).pathname === "/api/route");
  await page.locator(".go-bar .go").click();
  await asked;
  await page.waitForFunction(() => document.querySelector(".go-bar .go")?.textContent !== "route", null, { timeout: 10_000 });
  assert.equal(routeBodies.length, before + 1);
  await page.locator(".go-bar .go").click();
  await page.waitForFunction(() => document.querySelector(".go-bar .go")?.textContent === "route", null, { timeout: 60_000 });
  return routeBodies.at(-1).from;
}

const boatOnScreen = () =>
  page.evaluate(() => {
    const el = document.querySelector(".game-boat");
    if (!el) return null;
    const r = el.getBoundingClientRect();
    const c = window.mrv.map.getCanvas().getBoundingClientRect();
    return { x: r.left + r.width / 2 - c.left, y: r.top + r.height / 2 - c.top, title: el.title };
  });
const project = (lon, lat) => page.evaluate(([lon, lat]) => window.mrv.map.project([lon, lat]), [lon, lat]);

const notOpenTip =
  "follow the game: it is not open (open it in Chrome with the extension on (a tab opened before the extension needs a reload)); click for how to connect it";

describe("following the game", () => {
  before(async () => {
    browser = await launch();
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--races"] });
    ({ context, page } = await freshPage(browser, server.url));
    page.on("request", (r) => {
      const path = new URL(r.url()).pathname;
      if (r.method() === "GET" && path === "/api/game/boat") boatReads.push(Date.now());
      if (r.method() === "POST" && path === "/api/route") routeBodies.push(JSON.parse(r.postData()));
    });
    await page.addInitScript(() => {
      if (sessionStorage.getItem("mrv-test-seeded")) return;
      sessionStorage.setItem("mrv-test-seeded", "1");
      const seed = { "mrv.mode": "vr", "mrv.theme": "dark", "mrv.hud.open": "1", "mrv.hud.tab": "router", "mrv.race": "779_1" };
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    });
    await page.goto("/#overlay=0&particles=0&c=-27,45.5,6&dest=-15,45");
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 90_000 });
    await page.locator(".race-header").waitFor({ timeout: 30_000 });
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await server?.stop();
  });

  test("with no extension the page asks every 10 s and tells how to open the game, with no error", async () => {
    const first = boatReads.length;
    while (boatReads.length < first + 2)
      await page.waitForResponse((r) => new URL(r.url()).pathname === "/api/game/boat", { timeout: 15_000 });
    const gap = boatReads.at(-1) - boatReads.at(-2);
    assert.ok(gap > 9_000 && gap < 12_000, `${gap} ms between reads`);
    assert.equal(await page.locator(".follow-button").getAttribute("data-tip"), `${notOpenTip} (f)`);
    assert.equal(await page.locator(".page-error").count(), 0);
    assert.equal(await page.locator(".game-boat").count(), 0);
  });

  test("a calculation more than half an hour old is followed and routed from where it was", async () => {
    await extensionPost("/api/game/boat", {
      userId: "me",
      name: "Skipper",
      race: "779_1",
      lat: 45.2,
      lon: -28.5,
      heading: 90,
      speed: 12,
      tws: 14,
      twa: 120,
      sail: 2,
      autosail: false,
      options: ["foil", "hull"],
      stamina: 70,
      calcTime: minutesAgo(40),
      source: "game",
    });
    await readBoatNow();
    await page.waitForFunction(() =>
      document.querySelector(".follow-button")?.dataset.tip?.startsWith("follow the game: each of its calculations"),
    );
    await page.keyboard.press("f");
    await page.locator(".game-boat").waitFor();
    assert.equal(await page.locator(".follow-button").getAttribute("aria-pressed"), "true");
    assert.match(
      await page.locator(".game-note").textContent(),
      /^following the game: its calculation of .+, (39|40) min ago · no newer one/,
    );
    assert.deepEqual(await routeFrom(), { lat: 45.2, lon: -28.5 });
  });

  test("a fresh boat of the picked race: drawn green at its place, followed, rows locked, start carried forward", async () => {
    const fresh = minutesAgo(2);
    await extensionPost("/api/game/boat", {
      userId: "me",
      name: "Skipper",
      race: "779_1",
      lat: 45.5,
      lon: -27,
      heading: 90,
      speed: 12,
      tws: 16,
      twa: -100,
      sail: 5,
      autosail: false,
      options: ["reach", "foil", "hull", "winch"],
      stamina: 87.6,
      calcTime: fresh,
      source: "game",
    });
    const ts = Date.now() - 3 * 3_600_000;
    await extensionPost("/api/game/track", {
      userId: "me",
      race: "779_1",
      points: [
        { ts, lat: 45.3, lon: -28.2, tag: "twa" },
        { ts: ts + 3_600_000, lat: 45.4, lon: -27.8 },
        { ts: ts + 7_200_000, lat: 45.45, lon: -27.4, tag: "hdg" },
      ],
    });
    await readBoatNow();
    await page.waitForFunction(() =>
      /2 min ago|under a minute ago|1 min ago/.test(document.querySelector(".game-note")?.textContent ?? ""),
    );
    const note = await page.locator(".game-note").textContent();
    assert.match(
      note,
      /^following the game: its calculation of .+ ago · Code 0 · port tack · reach, foils, polish, pro winches · stamina 88 % · no gate passed yet$/,
    );

    // The boat where the game puts it, titled with the game's facts.
    const at = await project(-27, 45.5);
    const boat = await boatOnScreen();
    assert.ok(Math.hypot(boat.x - at.x, boat.y - at.y) < 3, JSON.stringify({ boat, at }));
    assert.match(
      boat.title,
      /^the boat in the game, at its calculation of .+ · 12\.0 kt · heading 90° · TWA -100° · Code 0: the router starts here$/,
    );
    assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector(".game-boat path")).fill), "rgb(58, 255, 58)");

    // The player's name from the game, first under the race.
    assert.equal(await page.locator('[data-row="player"] .player-name').textContent(), "Skipper");
    assert.equal(
      await page.locator('[data-row="player"] .player-name').getAttribute("title"),
      "your name in the game, as the extension reads it",
    );

    // The router's rows as the game set them, locked with the game's titles: the sail and tack
    // selects show auto, titled with the game's, which the route request carries.
    const config = page.locator('[data-row="config"] select');
    assert.deepEqual(await config.evaluateAll((ss) => ss.map((s) => [s.value, s.disabled, s.title])), [
      ["auto", true, "the game's sail while the router follows it: Code 0"],
      ["auto", true, "the game's tack while the router follows it: port tack"],
    ]);
    assert.equal(await page.locator('[data-row="stamina"] input[type="range"]').inputValue(), "88");
    const options = await page
      .locator("button[data-option]")
      .evaluateAll((bs) => bs.map((b) => [b.dataset.option, b.getAttribute("aria-pressed"), b.disabled, b.title]));
    const pressed = options.filter(([, on]) => on === "true").map(([name]) => name);
    assert.deepEqual(pressed.sort(), ["foil", "hull", "reach", "winch"]);
    for (const [name, , disabled, title] of options) {
      if (name === "autosail") continue;
      assert.ok(disabled && title.endsWith(" (the game's while the router follows it)"), `${name}: ${title}`);
    }
    const autosail = options.find(([name]) => name === "autosail");
    assert.equal(autosail[2], false, "autosail off in the game stays the player's to turn on for the router");
    assert.match(autosail[3], /^autosail: .+\. Off in the game: click to route as if it were on, setting the sails yourself$/);
    assert.ok(await page.locator('[data-row="boat"] select').isDisabled());
    assert.equal(
      await page.locator('fieldset.locked:has([data-row="from"])').getAttribute("title"),
      "the game sets the boat's position while the router follows it",
    );
    assert.ok(await page.locator('[data-row="from"] input').isDisabled());
    assert.ok(await page.locator('[data-row="departure"] button').first().isDisabled());

    // The game's track, on a click of the boat: one line and the game's two orders.
    await page.locator(".game-boat").click();
    await page.waitForFunction(() => window.mrv.map.queryRenderedFeatures({ layers: ["game-track-line"] }).length > 0, null, {
      timeout: 20_000,
    });
    await settle(page);
    const orders = await page.evaluate(() => window.mrv.map.queryRenderedFeatures({ layers: ["game-track-orders"] }).length);
    assert.equal(orders, 2);
    await shot(page, "game-following");

    // At 12 kt east from the calculation to the request: 0.4 NM and a little more.
    const from = await routeFrom();
    assert.deepEqual(
      [routeBodies.at(-1).options, routeBodies.at(-1).sail, routeBodies.at(-1).tack, routeBodies.at(-1).stamina],
      ["rfpw", "code0", "port", 88],
    );
    const most = (12 * (Date.now() - Date.parse(fresh))) / 3_600_000;
    assert.ok(Math.abs(from.lat - 45.5) < 1e-4, JSON.stringify(from));
    const nm = (from.lon + 27) * 60 * Math.cos((45.5 * Math.PI) / 180);
    assert.ok(nm > 0.39 && nm <= most + 0.01, `${nm} NM, at most ${most}`);
  });

  test("autosail off in the game: the router may route with it, and routes then ask for it", async () => {
    const autosail = page.locator('button[data-option="autosail"]');
    await autosail.click();
    await page.waitForFunction(() => document.querySelector('button[data-option="autosail"]')?.getAttribute("aria-pressed") === "true");
    assert.match(
      await autosail.getAttribute("title"),
      /\. On for the router only: off in the game, so you set the sails yourself \(amber rings on the route\)$/,
    );
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.autosail.own")), "1");
    await routeFrom();
    assert.equal(routeBodies.at(-1).options, "rfpwa");
    await autosail.click();
    await page.waitForFunction(() => document.querySelector('button[data-option="autosail"]')?.getAttribute("aria-pressed") === "false");
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.autosail.own")), "0");
    await routeFrom();
    assert.equal(routeBodies.at(-1).options, "rfpw");
  });

  test("a boat of another race shows why and routes nothing from it", async () => {
    await extensionPost("/api/game/boat", {
      userId: "me",
      race: "779_2",
      lat: 40,
      lon: -20,
      heading: 0,
      speed: 10,
      twa: 50,
      sail: 1,
      calcTime: minutesAgo(1),
      source: "game",
    });
    await readBoatNow();
    await page.waitForFunction(() => document.querySelector(".game-note")?.classList.contains("error"));
    assert.equal(
      await page.locator(".game-note").textContent(),
      "following the game, which is not open: your boat in the game sails another race than the one picked: pick its race to follow it again; the router follows it again once it is back",
    );
    assert.equal(await page.locator(".game-boat").count(), 0);
    assert.equal(await page.locator('[data-row="config"] select').nth(1).inputValue(), "port");
    // The start stays the last boat of the picked race, no longer carried forward.
    assert.deepEqual(await routeFrom(), { lat: 45.5, lon: -27 });
  });
});
