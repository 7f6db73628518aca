// The isobars against the real program on the fixture's runs with a low of 980 hPa at 50° N 30° W
// and a high of 1035 hPa at 35° N 30° W.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, layerErrors, shot } from "./browser.mjs";
import { coloursAt, openMap, settle } from "./map.mjs";
import { startProgram } from "./program.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// A ring of points around a centre, 4° of latitude out.
const ring = (lon, lat) =>
  Array.from({ length: 72 }, (_, i) => [lon + 6 * Math.cos((i * Math.PI) / 36), lat + 4 * Math.sin((i * Math.PI) / 36)]);

describe("isobars", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--display-on-demand", "--pressure", "lowhigh"] });
  });
  after(async () => server?.stop());

  test("the key i draws lines around the low and the high", async () => {
    const { context, page } = await freshPage(browser, server.url);
    const errors = layerErrors(page);
    page.on("pageerror", (e) => errors.push(String(e)));
    await openMap(page, { hash: "#overlay=0&particles=0&c=-30,42,3.5" });
    await page.waitForFunction(() => window.mrv?.weather?.wind?.status() === "ready", null, { timeout: 90_000 });
    const points = [...ring(-30, 50), ...ring(-30, 35)];
    const before = await coloursAt(page, points);
    await page.keyboard.press("i");
    await page.waitForFunction(() => location.hash.includes("isobars=1"), null, { timeout: 10_000 });
    await page.waitForFunction(() => window.mrv.weather.pressure.status() === "ready", null, { timeout: 90_000 });
    await settle(page);
    await shot(page, "isobars");
    const after = await coloursAt(page, points);
    const changed = after.filter((c, i) => c !== before[i]).length;
    assert.ok(changed >= 8, `${changed} of ${points.length} points changed`);
    // The labels along the lines round the low and the high.
    await page.waitForFunction(() => window.mrv.map.querySourceFeatures("isobar-labels").length > 0, null, { timeout: 30_000 });
    await settle(page);
    const labels = await page.evaluate(() => [
      ...new Set(window.mrv.map.queryRenderedFeatures({ layers: ["isobar-labels"] }).map((f) => f.properties.label)),
    ]);
    await shot(page, "isobars");
    for (const want of ["988", "1000", "1028"]) assert.ok(labels.includes(want), `${want} in ${labels.join(" ")}`);
    assert.deepEqual(errors, []);
    await context.close();
  });
});
