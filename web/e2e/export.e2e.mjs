// The route tab's export picker against the real program on the fixture's runs: a route made
// through the router, then saved as GPX through the program's own save endpoint (headless: nobody
// to ask, so {saved: null} and no download), through a failing shell (a download and a log line),
// and in each of the five formats as a plain browser's download, read back and checked. One page
// for the group, in a zone half an hour off UTC so that the file names' local time shows.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { startProgram } from "./program.mjs";

const timezoneId = "Asia/Kolkata";

// mrv-route-YYYY-MM-DD-HHMM from the start's local time, as the page names a GFS route without a name.
function stem(start) {
  const parts = Object.fromEntries(
    new Intl.DateTimeFormat("en-CA", {
      timeZone: timezoneId,
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    })
      .formatToParts(new Date(start))
      .map((p) => [p.type, p.value]),
  );
  return `mrv-route-${parts.year}-${parts.month}-${parts.day}-${parts.hour}${parts.minute}`;
}

// The open route's answer as the page's database keeps it (the API's text), parsed.
const storedAnswer = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open("mrv", 2);
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const all = open.result.transaction("route-data").objectStore("route-data").getAll();
          all.onsuccess = () => resolve(all.result.map((a) => (typeof a === "string" ? JSON.parse(a) : a)));
        };
      }),
  );

const count = (text, pattern) => (text.match(pattern) ?? []).length;

// What each format must hold for a route of n points: every point, in the format's own shape.
const checks = {
  csv: (bytes, n) => {
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const text = bytes.toString("utf8").slice(1);
    assert.ok(text.endsWith("\r\n"));
    const rows = text.split("\r\n").slice(0, -1);
    assert.equal(rows.length, n + 1);
    assert.match(rows[0], /^time \(UTC\),local time,hours,lat,lon,heading,TWA,tack,sail,/);
  },
  xlsx: (bytes) => {
    assert.equal(bytes.readUInt32LE(0), 0x04034b50);
    assert.equal(bytes.readUInt32LE(bytes.length - 22), 0x06054b50);
    assert.equal(bytes.readUInt16LE(bytes.length - 12), 5);
    assert.ok(bytes.includes("xl/worksheets/sheet1.xml"));
  },
  gpx: (bytes, n) => {
    const text = bytes.toString("utf8");
    assert.match(text, /^<\?xml version="1.0" encoding="UTF-8"\?>\n<gpx /);
    assert.equal(count(text, /<rtept /g), n);
  },
  kml: (bytes, n) => {
    const text = bytes.toString("utf8");
    assert.match(text, /<kml xmlns="http:\/\/www.opengis.net\/kml\/2.2">/);
    assert.equal(count(text, /<Placemark>/g), n + 1);
  },
  geojson: (bytes, n) => {
    const doc = JSON.parse(bytes.toString("utf8"));
    assert.equal(doc.type, "FeatureCollection");
    assert.equal(doc.features.length, n + 1);
    assert.equal(doc.features[0].geometry.type, "LineString");
    assert.equal(doc.features[0].geometry.coordinates.length, n);
  },
};

describe("the export picker", () => {
  let server;
  let browser;
  let context;
  let page;
  let answer;
  // The GPX the program was sent, to compare with the one downloaded when the shell fails.
  let shellGpx;
  const warnings = [];
  let downloads = 0;
  before(async () => {
    [server, browser] = await Promise.all([startProgram({ settings: { welcomed: true } }), launch()]);
    ({ context, page } = await freshPage(browser, server.url, { timezoneId }));
    // The machine may be shared with other builds and browsers: a slow frame is no failure here.
    context.setDefaultTimeout(90_000);
    await page.addInitScript(() => {
      // Inside the desktop program: the real one answers /api/app with its platform.
      window.__MRV_APP__ = true;
      if (sessionStorage.getItem("mrv-test-seeded")) return;
      sessionStorage.setItem("mrv-test-seeded", "1");
      const seed = { "mrv.mode": "vr", "mrv.hud.open": "0", "mrv.side.open": "1", "mrv.side.tab": "route", "mrv.race.none": "1" };
      for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
    });
    page.on("console", (m) => {
      if (m.type() === "warning") warnings.push(m.text());
    });
    page.on("download", () => downloads++);
    await page.goto("/#overlay=0&particles=0&c=-38,40,6&from=-40.0000,40.0000&dest=-37.5000,41.0000&days=2");
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 90_000 });
    await page.getByRole("button", { name: "route", exact: true }).click({ timeout: 60_000 });
    await page.locator(".route-table .route-row").first().waitFor({ timeout: 120_000 });
    [answer] = await storedAnswer(page);
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await server?.stop();
  });

  const picker = () => page.locator(".route-export select");

  test("in the program: GPX goes to its save endpoint with every point; headless, nobody saves and nothing downloads", async () => {
    assert.ok(answer.points.length > 2, `${answer.points.length} points`);
    const select = picker();
    assert.equal(await select.getAttribute("title"), `every step of the route (${answer.points.length}), whatever the table shows`);
    assert.deepEqual(await select.locator("option").allTextContents(), ["every step as…", "CSV", "Excel", "GPX", "KML", "GeoJSON"]);
    await shot(page, "export-picker");

    // The body is read on its way to the program, which answers it.
    let body = null;
    await page.route(
      "**/api/app/save?*",
      (route) => {
        body = route.request().postDataBuffer();
        return route.continue();
      },
      { times: 1 },
    );
    const saved = page.waitForResponse((r) => r.url().includes("/api/app/save?"));
    await select.selectOption("gpx");
    const response = await saved;
    const request = response.request();
    assert.equal(new URL(request.url()).searchParams.get("name"), `${stem(answer.start)}.gpx`);
    assert.equal(await request.headerValue("content-type"), "application/gpx+xml");
    checks.gpx(body, answer.points.length);
    shellGpx = body.toString("utf8");
    assert.deepEqual(await response.json(), { saved: null });
    // The picker is free again and back at its first line; nothing was downloaded.
    await page.waitForFunction(() => document.querySelector(".route-export select")?.disabled === false);
    assert.equal(await select.inputValue(), "");
    assert.equal(downloads, 0);
    assert.equal(await page.locator(".route-export-error").count(), 0);
  });

  test("a shell whose save fails: the same file is downloaded and the log says so", async () => {
    await page.route(
      "**/api/app/save?*",
      (route) => route.fulfill({ status: 404, contentType: "application/json", body: '{"error":"not found"}' }),
      {
        times: 1,
      },
    );
    warnings.length = 0;
    const download = page.waitForEvent("download");
    await picker().selectOption("gpx");
    const file = await download;
    assert.equal(file.suggestedFilename(), `${stem(answer.start)}.gpx`);
    const bytes = await readFile(await file.path());
    checks.gpx(bytes, answer.points.length);
    // The same file but for the time of export in its metadata.
    const exportTime = (text) => text.replace(/(<metadata>[\s\S]*?<time>)[^<]*/, "$1");
    assert.equal(exportTime(bytes.toString("utf8")), exportTime(shellGpx));
    assert.ok(
      warnings.some((w) => w.startsWith("mrv: the app did not save")),
      warnings.join("\n"),
    );
  });

  test("in a plain browser each format downloads under the route's name, holding every point", async () => {
    // The page reads the shell's flag at each save: without it there is no shell to ask.
    await page.evaluate(() => {
      window.__MRV_APP__ = false;
    });
    let saves = 0;
    page.on("request", (r) => {
      if (r.url().includes("/api/app/save")) saves++;
    });
    for (const [format, extension] of [
      ["csv", "csv"],
      ["xlsx", "xlsx"],
      ["gpx", "gpx"],
      ["kml", "kml"],
      ["geojson", "geojson"],
    ]) {
      const download = page.waitForEvent("download");
      await picker().selectOption(format);
      const file = await download;
      assert.equal(file.suggestedFilename(), `${stem(answer.start)}.${extension}`);
      checks[format](await readFile(await file.path()), answer.points.length);
    }
    assert.equal(saves, 0);
  });
});
