// The routes backup against the real program on the fixture: a route made through the router,
// then "export-routes" from the shell saves every route with its answer through the shell's save
// endpoint (or as a download when that endpoint fails), and in a plain browser as a download.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import { freshPage, launch } from "./browser.mjs";
import { startProgram } from "./program.mjs";
import { stubShell } from "./shell_stubs.mjs";

let browser;
let server;
before(async () => {
  browser = await launch();
  server = await startProgram({ settings: { welcomed: true } });
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

const exportRoutes = (page) => page.evaluate(() => window.dispatchEvent(new CustomEvent("mrv:app", { detail: { run: "export-routes" } })));

// The page's local date, as the backup's name carries it.
const localDate = (page) =>
  page.evaluate(() => {
    const d = new Date();
    const pad = (n) => String(n).padStart(2, "0");
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  });

// The saved routes as the page's database holds them, each record with its answer.
const stored = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open("mrv", 2);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const t = db.transaction(["routes", "route-data"]);
          const records = t.objectStore("routes").getAll();
          const answers = t.objectStore("route-data").getAll();
          t.oncomplete = () => {
            resolve(records.result.map((r, i) => ({ ...r, route: answers.result[i] })));
            db.close();
          };
        };
      }),
  );

function checkBackup(backup, routes, started) {
  assert.deepEqual(Object.keys(backup), ["format", "version", "exported", "routes"]);
  assert.equal(backup.format, "marovane-routes");
  assert.equal(backup.version, 1);
  assert.match(backup.exported, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  assert.ok(Date.parse(backup.exported) >= started, backup.exported);
  assert.deepEqual(backup.routes, routes);
}

async function downloaded(download) {
  return { name: download.suggestedFilename(), text: await readFile(await download.path(), "utf8") };
}

describe("the routes backup", () => {
  let context;
  let routes;
  before(async () => {
    ({ context } = await freshPage(browser, server.url));
  });
  after(async () => context?.close());

  test("in the shell: a route made, then export-routes saves every route with its answer", async () => {
    const page = await context.newPage();
    await page.addInitScript(() => {
      window.__MRV_APP__ = true;
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      const seed = { "mrv.mode": "vr", "mrv.hud.open": "1", "mrv.hud.tab": "router" };
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    });
    await stubShell(page);
    // The first save fails as an old shell without the endpoint would: the file is downloaded.
    const saves = [];
    await page.route("**/api/app/save?*", async (route) => {
      const request = route.request();
      saves.push({ url: new URL(request.url()), type: await request.headerValue("content-type"), body: request.postData() });
      if (saves.length === 1) return route.fulfill({ status: 404, contentType: "application/json", body: '{"error":"not found"}' });
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ saved: "/home/sailor/Downloads/routes.json" }) });
    });
    await page.goto("/#overlay=0&particles=0&c=-30,35,3&from=-40.0000,40.0000&dest=-36.0000,40.0000");
    await page.waitForFunction(() => document.querySelector('input[aria-label="length"]')?.disabled === false, null, { timeout: 90_000 });
    await page.locator(".go-bar .go").click();
    await page.waitForFunction(() => document.querySelector(".go-bar .go")?.textContent === "route", null, { timeout: 120_000 });
    routes = await stored(page);
    assert.equal(routes.length, 1);
    assert.equal(routes[0].route.status, "arrived");
    assert.ok(routes[0].route.points.length > 2);
    const name = `marovane-routes-${await localDate(page)}.json`;

    const started = Date.now() - 1000;
    const fallback = page.waitForEvent("download");
    await exportRoutes(page);
    const first = await downloaded(await fallback);
    assert.equal(first.name, name);
    checkBackup(JSON.parse(first.text), routes, started);

    let downloads = 0;
    page.on("download", () => downloads++);
    const saved = page.waitForResponse("**/api/app/save?*");
    await exportRoutes(page);
    await saved;
    assert.equal(saves.length, 2);
    const save = saves[1];
    assert.equal(save.url.searchParams.get("name"), name);
    assert.equal(save.type, "application/json");
    checkBackup(JSON.parse(save.body), routes, started);
    assert.equal(save.body, first.text.replace(/"exported":"[^"]*"/, `"exported":"${JSON.parse(save.body).exported}"`));
    assert.equal(downloads, 0);
    await page.close();
  });

  test("in a plain browser: export-routes downloads the same backup", async () => {
    assert.ok(routes, "the route of the test before");
    const page = await context.newPage();
    await page.goto("/#overlay=0&particles=0");
    await page.getByRole("toolbar").waitFor();
    const started = Date.now() - 1000;
    const download = page.waitForEvent("download");
    await exportRoutes(page);
    const file = await downloaded(await download);
    assert.equal(file.name, `marovane-routes-${await localDate(page)}.json`);
    checkBackup(JSON.parse(file.text), routes, started);
    await page.close();
  });
});
