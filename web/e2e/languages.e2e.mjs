// The page in another language: the stored choice loads that language's module before the first
// render, and the toolbar, the document and the shown time all read in it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { openMap } from "./map.mjs";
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

test("with German stored, the page loads its German module and reads in German", async () => {
  const { context, page } = await freshPage(browser, server.url);
  await stubShell(page);
  const modules = [];
  page.on("request", (r) => {
    const path = new URL(r.url()).pathname;
    if (/^\/assets\/(en|fr|de|es|it)-/.test(path)) modules.push(path);
  });
  await openMap(page, { hash: "#t=2026-09-13T12:30Z&tz=utc&overlay=0&particles=0", storage: { "mrv.language": "de" } });
  assert.equal(await page.getAttribute("html", "lang"), "de");
  // Only German's module, named with its content hash.
  assert.equal(modules.length, 1, modules.join(", "));
  assert.match(modules[0], /^\/assets\/de-[\w-]{8}\.js$/);
  assert.equal(await page.getByRole("button", { name: "VR-Modus", exact: true }).count(), 1);
  assert.equal(await page.getByRole("button", { name: "Wettermodus", exact: true }).getAttribute("aria-pressed"), "true");
  assert.equal(await page.getByRole("button", { name: "VR mode", exact: true }).count(), 0);
  // The shown time names its weekday in German (Mo., Di., … So.).
  assert.match(await page.locator(".tb-time-text").innerText(), /^(Mo|Di|Mi|Do|Fr|Sa|So)\.? \d\d\/\d\d \d\d:\d\d$/);
  await shot(page, "languages-german");
  await context.close();
});
