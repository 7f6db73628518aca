// The page in a plain browser: the API answers /api/app, but the window has no __MRV_APP__.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { freshPage, hasWebGl2, launch, recordCalls, shot } from "./browser.mjs";
import { startProgram } from "./program.mjs";
import { stubShell } from "./shell_stubs.mjs";

let server;
let browser;
before(async () => {
  server = await startProgram({ settings: { welcomed: true } });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

test("the browser has WebGL2", async () => {
  const { context, page } = await freshPage(browser, server.url);
  await page.goto("/");
  assert.equal(await hasWebGl2(page), true);
  await context.close();
});

test("an empty storage opens on the mode chooser, without the shell's menu or update call", async () => {
  const { context, page } = await freshPage(browser, server.url);
  const calls = recordCalls(page);
  await stubShell(page);
  const settingsRead = page.waitForResponse((r) => r.url().endsWith("/api/settings"));
  await page.goto("/");
  await page.getByText("What are you here for?").waitFor();
  await settingsRead;
  assert.equal(await page.title(), "Marovane");
  assert.equal(await page.getAttribute("html", "lang"), "en");
  const cards = page.locator(".mode-card strong");
  assert.deepEqual(await cards.allTextContents(), ["weather", "VR"]);
  assert.equal(await page.evaluate(() => document.activeElement?.textContent?.startsWith("weather")), true);
  assert.equal(await page.getByRole("button", { name: "menu", exact: true }).count(), 0);
  await page.waitForTimeout(300);
  const shell = calls.map((c) => c.call).filter((c) => c.startsWith("GET /api/app") || c.includes("/api/settings"));
  assert.deepEqual(shell, ["GET /api/app", "GET /api/settings"]);
  await shot(page, "browser-mode-chooser");
  await context.close();
});

test("the mode chooser: arrows move the focus round the cards, Escape does nothing, a click chooses", async () => {
  const { context, page } = await freshPage(browser, server.url);
  await stubShell(page);
  // "No race" chosen before: the races dialog does not open by itself over VR mode here.
  await page.addInitScript(() => localStorage.setItem("mrv.race.none", "1"));
  await page.goto("/");
  await page.getByText("What are you here for?").waitFor();
  const focused = () => page.evaluate(() => document.activeElement?.querySelector("strong")?.textContent);
  await page.keyboard.press("ArrowRight");
  assert.equal(await focused(), "VR");
  await page.keyboard.press("ArrowDown");
  assert.equal(await focused(), "weather");
  await page.keyboard.press("ArrowLeft");
  assert.equal(await focused(), "VR");
  await page.keyboard.press("Escape");
  assert.equal(await page.getByText("What are you here for?").count(), 1);
  await page.locator(".mode-card", { hasText: "VR" }).click();
  assert.equal(await page.getByText("What are you here for?").count(), 0);
  assert.equal(await page.evaluate(() => localStorage.getItem("mrv.mode")), "vr");
  assert.equal(await page.getByRole("button", { name: "VR mode" }).getAttribute("aria-pressed"), "true");
  // The key v switches the mode once the chooser is gone.
  await page.keyboard.press("v");
  assert.equal(await page.evaluate(() => localStorage.getItem("mrv.mode")), "weather");
  await shot(page, "browser-weather-mode");
  await context.close();
});

test("the page's hash: the default view is written, and a stored view reopens at the present time", async () => {
  const { context, page } = await freshPage(browser, server.url);
  await stubShell(page);
  await page.goto("/");
  await page.waitForFunction(() => location.hash.length > 1);
  assert.equal(new URL(page.url()).hash, "#proj=globe&c=-30.00,30.00,1.80&t=now&boat=imoca");
  assert.equal(await page.evaluate(() => localStorage.getItem("mrv.hash")), "#proj=globe&c=-30.00,30.00,1.80&t=now&boat=imoca");
  await page.evaluate(() => localStorage.setItem("mrv.hash", "#t=2026-01-01T00:00Z&proj=mercator"));
  await page.goto("/");
  await page.waitForFunction(() => location.hash.includes("mercator"));
  assert.equal(new URL(page.url()).hash, "#proj=mercator&c=-30.00,30.00,1.80&t=now&boat=imoca");
  await context.close();
});

test("the toolbar's tooltip shows 350 ms after the pointer enters, 6 px below its button", async () => {
  const { context, page } = await freshPage(browser, server.url);
  await stubShell(page);
  await page.addInitScript(() => {
    localStorage.setItem("mrv.mode", "vr");
    localStorage.setItem("mrv.race.none", "1");
  });
  await page.goto("/");
  const help = page.getByRole("button", { name: "help", exact: true });
  await help.waitFor();
  // The page notes when the pointer entered and when the tooltip appeared, so a slow machine cannot
  // blur the delay.
  await page.evaluate(() => {
    const button = document.querySelector('[data-tip^="help:"]');
    button.addEventListener("pointerover", () => (window.__entered ??= performance.now()));
    new MutationObserver((_m, o) => {
      if (document.querySelector('[role="tooltip"]')) {
        window.__tipShown = performance.now();
        o.disconnect();
      }
    }).observe(document.body, { childList: true, subtree: true });
  });
  await help.hover();
  const tip = page.getByRole("tooltip");
  await tip.waitFor({ timeout: 5000 });
  const delay = await page.evaluate(() => window.__tipShown - window.__entered);
  assert.ok(delay >= 350 && delay < 3000, `the tooltip showed ${delay} ms after the pointer entered`);
  assert.equal(await tip.textContent(), "help: the toolbar, the map, the keys, the tabs and following the game (?)");
  const b = await help.boundingBox();
  const t = await tip.boundingBox();
  assert.ok(Math.abs(t.y - (b.y + b.height + 6)) < 1, `tooltip top ${t.y}, button bottom ${b.y + b.height}`);
  await page.keyboard.press("d");
  assert.equal(await tip.count(), 0);
  await context.close();
});

test("a click on a toolbar button leaves a text field without the focus", async () => {
  const { context, page } = await freshPage(browser, server.url);
  await stubShell(page);
  // "No race" chosen before: the races dialog does not open by itself over these checks.
  await page.addInitScript(() => {
    localStorage.setItem("mrv.mode", "vr");
    localStorage.setItem("mrv.race.none", "1");
  });
  await page.goto("/");
  await page.evaluate(() => {
    const input = document.createElement("input");
    input.id = "probe";
    document.body.appendChild(input);
    input.focus();
  });
  await page.getByRole("button", { name: "weather mode" }).click();
  assert.equal(await page.evaluate(() => document.activeElement?.id ?? ""), "");
  assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
  await context.close();
});

test("the side panel: t opens it, its divider resizes it by keys and stores the width; 640 px is the narrow layout", async () => {
  const { context, page } = await freshPage(browser, server.url);
  await stubShell(page);
  // "No race" chosen before: the races dialog does not open by itself over these checks.
  await page.addInitScript(() => {
    localStorage.setItem("mrv.mode", "vr");
    localStorage.setItem("mrv.race.none", "1");
  });
  await page.goto("/");
  await page.getByRole("toolbar").waitFor();
  await page.keyboard.press("t");
  const panel = page.locator(".side-panel");
  await panel.waitFor();
  assert.equal(Math.round((await panel.boundingBox()).width), 420);
  assert.deepEqual(await page.locator(".side-tabs [role=tab]").allTextContents(), ["route", "day", "polar", "speeds"]);
  await page.getByRole("separator").focus();
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("Shift+ArrowLeft");
  assert.equal(Math.round((await panel.boundingBox()).width), 540);
  assert.equal(await page.evaluate(() => localStorage.getItem("mrv.side.width")), "540");
  await page.keyboard.press("Home");
  assert.equal(Math.round((await panel.boundingBox()).width), 420);
  await page.locator("body").click({ position: { x: 600, y: 500 } });
  await page.keyboard.press("v");
  assert.deepEqual(await page.locator(".side-tabs [role=tab]").allTextContents(), ["weather"]);
  await page.setViewportSize({ width: 640, height: 800 });
  await page.locator(".app.vertical").waitFor();
  assert.equal(Math.round((await panel.boundingBox()).height), 360);
  await shot(page, "browser-narrow-side-panel");
  await context.close();
});

test("an edited address's hash applies its keys", async () => {
  const { context, page } = await freshPage(browser, server.url);
  await stubShell(page);
  await page.goto("/#boat=figaro3&tz=utc");
  await page.waitForFunction(() => location.hash.includes("c="));
  assert.equal(new URL(page.url()).hash, "#proj=globe&c=-30.00,30.00,1.80&t=now&boat=figaro3&tz=utc");
  await page.evaluate(() => (location.hash = "#proj=mercator&opt=fl&days=17"));
  const expected = "#proj=mercator&c=-30.00,30.00,1.80&t=now&boat=imoca&opt=lf&tz=utc";
  await page.waitForFunction((h) => location.hash === h, expected, { timeout: 5000 });
  assert.equal(await page.evaluate(() => localStorage.getItem("mrv.hash")), expected);
  await context.close();
});
