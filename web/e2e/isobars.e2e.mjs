// The isobars against the real program on the fixture's runs with a low of 980 hPa at 50° N 30° W
// and a high of 1035 hPa at 35° N 30° W (ECMWF IFS, the compared model, has them 10° further east).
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

// The pixels of a box of 160 × 160 CSS px centred on a point that changed between two screenshots,
// grouped into 8-connected pieces: how many pixels changed and in how many pieces.
async function changedPieces(page, before, after, [lon, lat]) {
  return page.evaluate(
    async ({ shots, lon, lat }) => {
      const pixels = [];
      for (const s of shots) {
        const img = new Image();
        img.src = `data:image/png;base64,${s}`;
        await img.decode();
        const canvas = new OffscreenCanvas(img.width, img.height);
        const ctx = canvas.getContext("2d");
        ctx.drawImage(img, 0, 0);
        const p = window.mrv.map.project([lon, lat]);
        const rect = window.mrv.map.getCanvas().getBoundingClientRect();
        pixels.push(ctx.getImageData(Math.round(rect.left + p.x - 80), Math.round(rect.top + p.y - 80), 160, 160).data);
      }
      const [a, b] = pixels;
      const changed = new Uint8Array(160 * 160);
      let count = 0;
      for (let i = 0; i < changed.length; i++) {
        const d = Math.abs(a[4 * i] - b[4 * i]) + Math.abs(a[4 * i + 1] - b[4 * i + 1]) + Math.abs(a[4 * i + 2] - b[4 * i + 2]);
        if (d > 24) {
          changed[i] = 1;
          count++;
        }
      }
      let pieces = 0;
      for (let start = 0; start < changed.length; start++) {
        if (changed[start] !== 1) continue;
        pieces++;
        const stack = [start];
        changed[start] = 2;
        while (stack.length) {
          const i = stack.pop();
          const x = i % 160;
          const y = (i - x) / 160;
          for (let dy = -1; dy <= 1; dy++)
            for (let dx = -1; dx <= 1; dx++) {
              const nx = x + dx;
              const ny = y + dy;
              const j = ny * 160 + nx;
              if (nx >= 0 && nx < 160 && ny >= 0 && ny < 160 && changed[j] === 1) {
                changed[j] = 2;
                stack.push(j);
              }
            }
        }
      }
      return { count, pieces };
    },
    { shots: [before.toString("base64"), after.toString("base64")], lon, lat },
  );
}

describe("isobars", () => {
  let server;
  before(async () => {
    server = await startProgram({
      settings: { welcomed: true },
      fixture: ["--display-on-demand", "--pressure", "lowhigh", "--with", "ecmwf-ifs"],
    });
  });
  after(async () => server?.stop());

  test("the key i draws lines around the low and the high, and the compared model's dashed", async () => {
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

    // The compared model's isobars, dashed, east of GFS's low where GFS draws few lines: many short
    // pieces of new line, where a solid line would give a few long ones.
    const alone = await page.screenshot();
    await page.evaluate(() => {
      location.hash = `${location.hash}&cmp=ecmwf-ifs`;
    });
    await page.waitForFunction(() => window.mrv.weather.comparedPressure.status() === "ready", null, { timeout: 90_000 });
    await settle(page);
    const compared = await page.screenshot();
    await shot(page, "isobars-compared");
    const dashes = await changedPieces(page, alone, compared, [-10, 48]);
    assert.ok(dashes.count > 150, JSON.stringify(dashes));
    assert.ok(dashes.pieces >= 15 && dashes.count / dashes.pieces < 40, JSON.stringify(dashes));
    assert.deepEqual(errors, []);
    await context.close();
  });
});
