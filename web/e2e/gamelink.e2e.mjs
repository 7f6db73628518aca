// The game link beyond following, against the real program with the fixture's races, the
// extension's posts sent to it from loopback as the extension sends them: the "Follow the game"
// dialog, the fleet and its finder, a route from a fleet boat, the game's gate counters, and the
// wrong-sail alarm in a browser and in the desktop program's page.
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

async function extensionPost(path, body, status = 200) {
  const r = await fetch(`${server.url}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Origin: "chrome-extension://abcdefghijklmnopabcdefghijklmnop" },
    body: JSON.stringify(body),
  });
  const text = await r.text();
  assert.equal(r.status, status, text);
  return text ? JSON.parse(text) : null;
}

const minutesAgo = (n) => new Date(Date.now() - n * 60_000).toISOString().replace(/\.\d+Z$/, "Z");
let calcMinutes = 30;
// Each post is a newer calculation, so that the program takes it and the page sees it as new.
const postBoat = (more = {}) =>
  extensionPost("/api/game/boat", {
    userId: "me",
    name: "Skipper",
    race: "779_1",
    lat: 45.5,
    lon: -27,
    heading: 90,
    speed: 12,
    tws: 16,
    twa: 150,
    sail: 2,
    autosail: true,
    options: ["foil", "hull"],
    stamina: 80,
    calcTime: minutesAgo(--calcMinutes / 10),
    source: "game",
    ...more,
  });

async function readBoatNow() {
  const read = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/game/boat");
  await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
  await read;
}

const fleetShown = () =>
  page.evaluate(() =>
    Object.fromEntries(
      window.mrv.map
        .getLayer("game-fleet-boats")
        .implementation.shown()
        .map((m) => [m.id, { colour: m.colour, found: m.found, arrived: m.arrived }]),
    ),
  );

describe("the game link", () => {
  before(async () => {
    browser = await launch();
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--races"] });
    ({ context, page } = await freshPage(browser, server.url));
    await context.grantPermissions(["notifications"], { origin: server.url });
    page.on("request", (r) => {
      const path = new URL(r.url()).pathname;
      if (r.method() === "GET" && path === "/api/game/boat") boatReads.push(Date.now());
      if (r.method() === "POST" && path === "/api/route") routeBodies.push(JSON.parse(r.postData()));
    });
    await page.addInitScript(() => {
      // The browser's notifications, recorded as the page makes and closes them.
      window.mrvNotes = [];
      const Real = window.Notification;
      window.Notification = class extends Real {
        constructor(title, options) {
          super(title, options);
          this.record = { title, body: options?.body, tag: options?.tag, closed: false };
          window.mrvNotes.push(this.record);
        }
        close() {
          this.record.closed = true;
          super.close();
        }
      };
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

  test("f without a boat opens the dialog, asked every 3 s, whose checks turn as the extension and the boat come", async () => {
    await page.keyboard.press("f");
    const dialog = page.locator(".follow-dialog");
    await dialog.waitFor();
    assert.equal(await page.locator(".follow-button").getAttribute("aria-pressed"), "false");
    // Not heard yet: "looking for it" while the program has been up under 75 s, then "not detected"
    // with the way to install it.
    const extension = await dialog.locator('[data-check="extension"]').textContent();
    assert.match(extension, /^!Browser extensionnot detected: install it|^…Browser extensionlooking for it: it reports every minute$/);
    assert.equal(await dialog.locator('[data-check="game"]').textContent(), "–The gameknown once the extension is");
    assert.equal(await dialog.locator(".dialog-actions").textContent(), extension.startsWith("!") ? "how to install itclose" : "helpclose");

    await extensionPost("/api/game/extension", { version: "1.4.2", gameOpen: true, account: true, boat: true }, 204);
    await page.waitForFunction(() => document.querySelector('[data-check="game"]')?.textContent.includes("on its way"), null, {
      timeout: 20_000,
    });
    assert.equal(await dialog.locator('[data-check="extension"]').textContent(), "✓Browser extensioninstalled (1.4.2)");
    const first = boatReads.length;
    while (boatReads.length < first + 5)
      await page.waitForResponse((r) => new URL(r.url()).pathname === "/api/game/boat", { timeout: 10_000 });
    // The middle gap of four or more: on a loaded machine one read can come late and the next early.
    const gaps = boatReads
      .slice(first + 1)
      .map((t, i) => t - boatReads[first + i])
      .sort((a, b) => a - b);
    const gap = gaps[Math.floor(gaps.length / 2)];
    assert.ok(gap > 2_000 && gap < 6_000, `${gap} ms between reads: ${boatReads.map((t) => t - boatReads[0])}`);

    await postBoat();
    await page.waitForFunction(() => /calculation of .+ is in/.test(document.querySelector('[data-check="game"]')?.textContent), null, {
      timeout: 20_000,
    });
    assert.equal(await dialog.locator(".dialog-actions").textContent(), "helpfollow the game");
    await dialog.getByRole("button", { name: "follow the game" }).click();
    await dialog.waitFor({ state: "detached" });
    assert.equal(await page.locator(".follow-button").getAttribute("aria-pressed"), "true");
    await page.locator(".game-boat").waitFor();
  });

  test("the fleet in its colours, found by part of a name without accents, and routed from", async () => {
    const track = [
      { ts: Date.now() - 7_200_000, lat: 45.3, lon: -27.6 },
      { ts: Date.now() - 3_600_000, lat: 45.35, lon: -27.4 },
    ];
    const fleetCalc = minutesAgo(2);
    const at = (lat, lon) => ({ lat, lon, calcTime: fleetCalc });
    await extensionPost("/api/game/fleet", {
      boats: [
        { userId: "a", name: "Éloïse Marin", kind: "top", rank: 3, heading: 80, speed: 11, twa: -70, sail: 1, track, ...at(45.4, -27.3) },
        { userId: "b", name: "Real Deal", kind: "real", rank: 1, heading: 120, speed: 14, ...at(45.7, -26.6) },
        { userId: "c", name: "Team mate", kind: "normal", team: true, rank: 7, heading: 60, speed: 9, ...at(45.2, -26.8) },
        { userId: "d", name: "Arrived One", state: "arrived", rank: 2, heading: 0, speed: 0, ...at(45.6, -27.5) },
        { userId: "e", kind: "pilotBoat", heading: 200, speed: 6, ...at(45.8, -27.1) },
        { userId: "f", name: "Loïs Bernard", kind: "certified", rank: 5, heading: 90, speed: 10, ...at(45.25, -27.6) },
        { userId: "g", name: "Louise", rank: 9, heading: 270, speed: 8, ...at(45.65, -26.9) },
      ],
    });
    // A newer boat is what makes the page ask for the fleet again.
    const asked = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/game/fleet");
    await postBoat();
    await readBoatNow();
    await asked;
    await page.waitForFunction(() => window.mrv.map.getLayer("game-fleet-boats")?.implementation.shown().length === 7, null, {
      timeout: 60_000,
    });
    await settle(page);
    const shown = await fleetShown();
    assert.deepEqual(Object.fromEntries(Object.entries(shown).map(([id, f]) => [id, f.colour])), {
      a: "#fab219",
      b: "#ff4d4d",
      c: "#4cc9f0",
      d: "#c8c8cc",
      e: "#ffffff",
      f: "#2ec4a0",
      g: "#c8c8cc",
    });
    assert.equal(shown.d.arrived, true);
    assert.match(await page.locator(".fleet-button").getAttribute("data-tip"), /^the fleet: 7 boats from the game/);
    await shot(page, "gamelink-fleet");

    // Ctrl+F: "LOIS" finds Loïs first (its name starts so), then Éloïse; Enter eases to it.
    await page.keyboard.press("Control+f");
    const finder = page.locator(".fleet-finder input");
    await finder.waitFor();
    await finder.fill("LOIS");
    assert.deepEqual(await page.locator(".fleet-finder li").allTextContents(), ["Loïs Bernard · rank 5", "Éloïse Marin · rank 3"]);
    await finder.press("ArrowDown");
    await page.evaluate(() => {
      window.mrvMoved = new Promise((resolve) => window.mrv.map.once("moveend", resolve));
    });
    await finder.press("Enter");
    // Marked for 15 s, drawn on top (read from the layer's data: on a loaded machine the redraw
    // can take longer than the mark lasts).
    await page.waitForFunction(
      () => {
        const marks = window.mrv.map.getLayer("game-fleet-boats").implementation.current;
        const found = marks.filter((m) => m.found).map((m) => `${m.id}:${m.layer}`);
        // The found boat is drawn last, over every other.
        return found.join() === "a:4" && marks.at(-1).id === "a";
      },
      null,
      { timeout: 10_000 },
    );
    await page.evaluate(() => window.mrvMoved);
    assert.ok((await page.evaluate(() => window.mrv.map.getZoom())) >= 8);
    const centre = await page.evaluate(() => window.mrv.map.getCenter());
    assert.ok(Math.abs(centre.lat - 45.4) < 0.01 && Math.abs(centre.lng + 27.3) < 0.01, JSON.stringify(centre));
    // Right click on the boat found: a route from where it is now, with its sail and tack.
    const p = await page.evaluate(() => window.mrv.map.project([-27.3, 45.4]));
    const canvas = await page.locator(".maplibregl-canvas").boundingBox();
    await page.mouse.click(canvas.x + p.x, canvas.y + p.y, { button: "right" });
    await page.locator(".fleet-menu").waitFor();
    const before = routeBodies.length;
    const routed = page.waitForRequest((r) => r.method() === "POST" && new URL(r.url()).pathname === "/api/route");
    await page.locator(".fleet-menu").getByRole("menuitem", { name: "route from here" }).click();
    await routed;
    const body = routeBodies[before];
    assert.equal(body.sail, "jib");
    assert.equal(body.tack, "port");
    assert.equal(body.time, undefined);
    // At 11 kt on 80° from the calculation to the request: two minutes and more, 0.37 NM and more.
    const nm = Math.hypot((body.from.lon + 27.3) * 60 * Math.cos((45.4 * Math.PI) / 180), (body.from.lat - 45.4) * 60);
    const most = (11 * (Date.now() - Date.parse(fleetCalc))) / 3_600_000;
    assert.ok(nm > 0.36 && nm <= most + 0.01, `${nm} NM from ${JSON.stringify(body.from)}, at most ${most}`);
    assert.ok(body.from.lat > 45.4 && body.from.lon > -27.3, "carried east-north-east");
    await page.waitForFunction(() => document.querySelector(".go-bar .go")?.textContent !== "route", null, { timeout: 10_000 });
    await page.locator(".go-bar .go").click();
    await page.waitForFunction(() => document.querySelector(".go-bar .go")?.textContent === "route", null, { timeout: 60_000 });
  });

  test("the game's gate counters: another count changes nothing, one per group marks the groups above 0", async () => {
    const passed = () => page.evaluate(() => localStorage.getItem("mrv.race.passed"));
    const before = await passed();
    await postBoat({ gateGroupCounters: [1] });
    await readBoatNow();
    await page.waitForFunction(() =>
      document.querySelector(".game-note")?.textContent.endsWith("the game's gates are not this race's: click the gates passed"),
    );
    assert.equal(await passed(), before);
    await postBoat({ gateGroupCounters: [1, 0] });
    await readBoatNow();
    await page.waitForFunction(() => document.querySelector(".game-note")?.textContent.endsWith(" · passed North"));
    assert.equal(await passed(), '{"779_1":[1]}');
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.race.counts")), '{"779_1":[1,0]}');

    // The gate chips tell where the player's passed gates and the game's counters part.
    const chip = (g) => page.locator(`.chip-gate[data-gate="${g}"]`);
    const counts = ". The game counts it passed";
    assert.equal(await chip(1).getAttribute("aria-pressed"), "true");
    assert.ok(!(await chip(1).getAttribute("title")).includes("The game counts"), "agreed: nothing added");
    await chip(1).click();
    await page.waitForFunction(() => document.querySelector('.chip-gate[data-gate="1"]')?.getAttribute("aria-pressed") === "false");
    assert.ok(
      (await chip(1).getAttribute("title")).includes(`click once the boat has passed it${counts}`),
      await chip(1).getAttribute("title"),
    );
    assert.ok(!(await chip(2).getAttribute("title")).includes("The game counts"));
    assert.equal(JSON.parse((await passed()) ?? "{}")["779_1"], undefined, "the player's click holds against unchanged counters");
    await shot(page, "gate-chips-game");
    await chip(2).click();
    await page.waitForFunction(() => document.querySelector('.chip-gate[data-gate="2"]')?.getAttribute("aria-pressed") === "true");
    assert.ok(
      (await chip(2).getAttribute("title")).includes(". The game counts it not passed: its line not crossed yet, or crossed back"),
      await chip(2).getAttribute("title"),
    );
    // Put back as the game has them.
    await chip(1).click();
    await chip(2).click();
    await page.waitForFunction(() => localStorage.getItem("mrv.race.passed") === '{"779_1":[1]}');
  });

  test("a wrong sail rings in the browser with a notification; Stop quiets it; in the program another sail rings again", async () => {
    await postBoat({ sail: 1, autosail: false, twa: 150 });
    await readBoatNow();
    await page.locator(".alarm-chip.ringing").waitFor({ timeout: 10_000 });
    const chip = await page.locator(".alarm-chip").textContent();
    assert.match(chip, /^⚠ Jib −\d+\.\d %$/);
    assert.equal(await page.locator(".alarm-chip").getAttribute("title"), "Wrong sail: the alarm rings");
    const panel = page.locator(".alarm-panel[role=alert]");
    assert.match(await panel.textContent(), /^⚠ Wrong sailthe Jib is \d+\.\d % slower than the .+ \(TWA 150°, 16\.0 kt\)since \d\d:\d\d/);
    assert.equal(await page.locator(".app.alarm-ringing").count(), 1);
    assert.equal(await page.locator(".game-boat.ringing").count(), 1);
    const notes = await page.evaluate(() => window.mrvNotes);
    assert.equal(notes.length, 1);
    assert.equal(notes[0].tag, "mrv-sail-alarm");
    assert.equal(notes[0].title, `Wrong sail: ${chip.slice(2)}`);
    await shot(page, "gamelink-alarm");

    await panel.getByRole("button", { name: "Stop" }).click();
    await page.locator(".alarm-chip.stopped").waitFor();
    assert.equal(await panel.count(), 0);
    assert.equal(await page.locator(".app.alarm-ringing").count(), 0);
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem("mrv.alarm.ack"))), {
      race: "779_1",
      sail: 1,
      kind: "stop",
    });
    assert.equal((await page.evaluate(() => window.mrvNotes))[0].closed, true);

    // In the desktop program's page the window rings through the program.
    await page.evaluate(() => {
      window.__MRV_APP__ = true;
    });
    const rung = page.waitForResponse((r) => r.request().method() === "POST" && new URL(r.url()).pathname === "/api/app/alarm");
    await postBoat({ sail: 5, autosail: false, twa: 150, options: ["reach", "foil", "hull"] });
    await readBoatNow();
    const answer = await rung;
    assert.equal(answer.status(), 204);
    const sent = JSON.parse(answer.request().postData());
    const short = (await page.locator(".alarm-chip.ringing").textContent()).slice(2);
    assert.match(short, /^Code 0 −\d+\.\d %$/);
    assert.deepEqual(Object.keys(sent), ["title", "body", "notify"]);
    assert.equal(sent.title, `Wrong sail: ${short}`);
    assert.match(sent.body, /^the Code 0 is \d+\.\d % slower than the .+ \(TWA 150°, 16\.0 kt\)$/);
    assert.equal(sent.notify, true);
    assert.equal((await page.evaluate(() => window.mrvNotes)).length, 1);

    const withdrawn = page.waitForResponse((r) => r.request().method() === "DELETE" && new URL(r.url()).pathname === "/api/app/alarm");
    await page.locator("body").press("Escape");
    assert.equal((await withdrawn).status(), 204);
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem("mrv.alarm.ack"))), {
      race: "779_1",
      sail: 5,
      kind: "stop",
    });
  });
});
