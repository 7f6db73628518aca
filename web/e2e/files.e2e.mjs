// The routes backup against the real program on the fixture: a route made through the router,
// then "export-routes" from the shell saves every route with its answer through the shell's save
// endpoint (or as a download when that endpoint fails), and in a plain browser as a download.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import { strToU8, zipSync } from "fflate";
import { freshPage, launch, shot } from "./browser.mjs";
import { mapIdle } from "./map.mjs";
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

// The saved routes as the page's database holds them, each record with its answer as it is kept
// (the API's text, or an object from earlier versions).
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
const parsed = (routes) => routes.map((r) => ({ ...r, route: typeof r.route === "string" ? JSON.parse(r.route) : r.route }));

// A route saved by an earlier version of the page, its answer kept as an object.
const putLegacy = (page, record, answer) =>
  page.evaluate(
    ([record, answer]) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open("mrv", 2);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const t = db.transaction(["routes", "route-data"], "readwrite");
          t.objectStore("routes").put(record);
          t.objectStore("route-data").put(answer, record.id);
          t.oncomplete = () => {
            db.close();
            resolve();
          };
          t.onerror = () => reject(t.error);
        };
      }),
    [record, answer],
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
  // The shell's page, its map loaded once for the route and again used by the imported list.
  let shellPage;
  before(async () => {
    ({ context } = await freshPage(browser, server.url));
    // The machine may be shared with other builds and browsers: a slow frame is no failure here.
    context.setDefaultTimeout(90_000);
  });
  after(async () => context?.close());

  test("in the shell: a route made, then export-routes saves every route with its answer", async () => {
    const page = await context.newPage();
    shellPage = page;
    await page.addInitScript(() => {
      window.__MRV_APP__ = true;
      if (sessionStorage.getItem("seeded")) return;
      sessionStorage.setItem("seeded", "1");
      const seed = { "mrv.mode": "vr", "mrv.race.none": "1", "mrv.hud.open": "1", "mrv.hud.tab": "router" };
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
    const kept = await stored(page);
    assert.equal(kept.length, 1);
    // The answer is kept as the text the API sent, one string.
    assert.equal(typeof kept[0].route, "string");
    routes = parsed(kept);
    assert.equal(routes[0].route.status, "arrived");
    assert.ok(routes[0].route.points.length > 2);
    const before = await localDate(page);

    const started = Date.now() - 1000;
    const fallback = page.waitForEvent("download");
    await exportRoutes(page);
    const first = await downloaded(await fallback);
    // The name carries the export's local date, which may turn over at midnight during the test.
    const name = [before, await localDate(page)].map((d) => `marovane-routes-${d}.json`).find((n) => n === first.name);
    assert.ok(name, `${first.name} is named for the day of the export (from ${before})`);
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
  });

  test("in a plain browser: export-routes downloads the same backup, with a route of an earlier version", async () => {
    assert.ok(routes, "the route of the test before");
    const page = await context.newPage();
    await page.goto("/#overlay=0&particles=0");
    await page.getByRole("toolbar").waitFor();
    const legacy = { ...routes[0], id: "kept-as-object", created: routes[0].created - 60_000 };
    const { route: legacyAnswer, ...legacyRecord } = legacy;
    await putLegacy(page, legacyRecord, { ...legacyAnswer, id: "held-legacy" });
    const started = Date.now() - 1000;
    const download = page.waitForEvent("download");
    await exportRoutes(page);
    const file = await downloaded(await download);
    assert.equal(file.name, `marovane-routes-${await localDate(page)}.json`);
    checkBackup(JSON.parse(file.text), [...routes, { ...legacy, route: { ...legacyAnswer, id: "held-legacy" } }], started);
    await page.close();
  });

  test("the imported list: three files (a GPX, a broken one, a deflated KMZ), then one file fitted, drawn and deleted", async () => {
    assert.ok(shellPage, "the page of the first test");
    const page = shellPage;
    await page.getByRole("tab", { name: "routes" }).click();
    const list = page.locator(".imports");
    await list.getByText("a route or a trace from a file").waitFor();
    const gpx = (name, lat) =>
      `<gpx xmlns="http://www.topografix.com/GPX/1/1"><trk><name>${name}</name><trkseg>` +
      `<trkpt lat="${lat}" lon="-40"/><trkpt lat="${lat + 1}" lon="-38"/><trkpt lat="${lat}" lon="-36"/></trkseg></trk></gpx>`;
    const kml =
      '<kml xmlns="http://www.opengis.net/kml/2.2"><Document><name>the KML</name><Placemark><LineString>' +
      "<coordinates>-42,30 -30,32 -20,31</coordinates></LineString></Placemark></Document></kml>";
    const files = [
      { name: "north.gpx", mimeType: "application/gpx+xml", buffer: Buffer.from(gpx("the north", 44)) },
      { name: "broken.gpx", mimeType: "application/gpx+xml", buffer: Buffer.from("<gpx><trk>") },
      // Deflated: the browser's own raw inflate reads it.
      {
        name: "south.kmz",
        mimeType: "application/vnd.google-earth.kmz",
        buffer: Buffer.from(zipSync({ "doc.kml": strToU8(kml) }, { level: 6 })),
      },
    ];
    const picker = page.waitForEvent("filechooser");
    await list.getByRole("button", { name: "import…" }).click();
    await (await picker).setFiles(files);
    await list.locator(".import-row").nth(1).waitFor();
    assert.deepEqual(await list.locator(".import-error").allTextContents(), ["broken.gpx: the file is not well-formed XML"]);
    assert.deepEqual(await list.locator(".import-name").allTextContents(), ["the KML", "the north"]);
    assert.deepEqual(await list.locator(".import-kind").allTextContents(), ["route", "trace"]);
    assert.equal(await list.locator(".section-summary").textContent(), "2 · 2 drawn");
    // The error line, the two rows, and on the map the KML's dashed route and the GPX's trace.
    await mapIdle(page);
    await shot(page, "files-imports-three");

    // One file: the map fits its line, and the error lines of the import before are gone.
    const moved = page.evaluate(() => new Promise((resolve) => window.mrv.map.once("moveend", resolve)));
    await list
      .locator('input[type="file"]')
      .setInputFiles({ name: "far.gpx", mimeType: "application/gpx+xml", buffer: Buffer.from(gpx("far", -30)) });
    await moved;
    assert.equal(await list.locator(".import-error").count(), 0);
    const centre = await page.evaluate(() => window.mrv.map.getCenter().toArray());
    assert.ok(Math.abs(centre[0] + 38) < 0.5 && Math.abs(centre[1] + 29.5) < 1, JSON.stringify(centre));
    await mapIdle(page);
    const drawn = await page.evaluate(() =>
      window.mrv.map.queryRenderedFeatures({ layers: ["imports-route", "imports-track"] }).map((f) => f.properties.kind),
    );
    assert.ok(drawn.includes("track"), JSON.stringify(drawn));
    await shot(page, "files-imports");
    const colours = await list.locator(".swatch").evaluateAll((els) => els.map((e) => getComputedStyle(e).backgroundColor));
    assert.equal(new Set(colours).size, 3, JSON.stringify(colours));

    // Untick one, then delete it on the second click: a first click and a blur change nothing.
    await list.getByRole("checkbox", { name: "the north" }).uncheck();
    assert.equal(await list.locator(".section-summary").textContent(), "3 · 2 drawn");
    const row = list.locator(".import-row", { hasText: "the north" });
    await row.getByRole("button", { name: "delete" }).click();
    await list.getByRole("button", { name: "import…" }).focus();
    await row.getByRole("button", { name: "delete" }).click();
    await row.getByRole("button", { name: "click again to delete it" }).click();
    await row.waitFor({ state: "detached" });
    const kept = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const open = indexedDB.open("mrv", 2);
          open.onsuccess = () => {
            const all = open.result.transaction("imports").objectStore("imports").getAll();
            all.onsuccess = () => resolve(all.result.map((r) => [r.name, r.drawn, r.points]).sort());
          };
        }),
    );
    assert.deepEqual(kept, [
      ["far", true, 3],
      ["the KML", true, 3],
    ]);
    await page.close();
  });
});
