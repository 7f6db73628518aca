// The wind's barbs and arrows against the real program on the fixture's runs (a west wind of 15 kt
// everywhere: each barb a staff to the west with one long and one short barb).
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, layerErrors, shot } from "./browser.mjs";
import { openMap, settle } from "./map.mjs";
import { startProgram } from "./program.mjs";

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

// The screen's pixels in a box of w × h CSS px centred on a point, as RGBA bytes.
async function boxAt(page, [lon, lat], w = 240, h = 160) {
  const image = (await page.screenshot()).toString("base64");
  return page.evaluate(
    async ({ image, lon, lat, w, h }) => {
      const img = new Image();
      img.src = `data:image/png;base64,${image}`;
      await img.decode();
      const canvas = new OffscreenCanvas(img.width, img.height);
      const ctx = canvas.getContext("2d");
      ctx.drawImage(img, 0, 0);
      const p = window.mrv.map.project([lon, lat]);
      const rect = window.mrv.map.getCanvas().getBoundingClientRect();
      return Array.from(ctx.getImageData(Math.round(rect.left + p.x - w / 2), Math.round(rect.top + p.y - h / 2), w, h).data);
    },
    { image, lon, lat, w, h },
  );
}

// Pixels whose colour changed by more than a little between two boxes.
const changed = (a, b) => {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (Math.abs(a[i] - b[i]) + Math.abs(a[i + 1] - b[i + 1]) + Math.abs(a[i + 2] - b[i + 2]) > 30) n++;
  }
  return n;
};

describe("barbs and arrows", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--display-on-demand"] });
  });
  after(async () => server?.stop());

  test("the keys b and a draw barbs and arrows over the sea, built once for a still map", async () => {
    const { context, page } = await freshPage(browser, server.url);
    const errors = layerErrors(page);
    await openMap(page, { hash: "#overlay=0&particles=0&proj=mercator&c=-30,30,4" });
    await page.waitForFunction(() => window.mrv?.weather?.wind?.status() === "ready", null, { timeout: 90_000 });
    await settle(page);
    const sea = [-30, 30];
    const bare = await boxAt(page, sea);

    await page.keyboard.press("b");
    await page.waitForFunction(() => location.hash.includes("glyphs=barbs"), null, { timeout: 10_000 });
    await settle(page);
    await shot(page, "glyphs-barbs");
    const barbs = await boxAt(page, sea);
    assert.ok(changed(bare, barbs) > 400, `${changed(bare, barbs)} pixels changed by the barbs`);
    const built = await page.evaluate(() => window.mrv.weather.glyphs.builds);
    const anchors = await page.evaluate(() => window.mrv.weather.glyphs.anchors);
    assert.ok(anchors > 50 && anchors <= 20_000, `${anchors} anchors`);
    // Redraws of a still map keep the anchors.
    await settle(page);
    await settle(page);
    assert.equal(await page.evaluate(() => window.mrv.weather.glyphs.builds), built);

    await page.keyboard.press("a");
    await page.waitForFunction(() => location.hash.includes("glyphs=arrows"), null, { timeout: 10_000 });
    await settle(page);
    await shot(page, "glyphs-arrows");
    const arrows = await boxAt(page, sea);
    assert.ok(changed(bare, arrows) > 300, `${changed(bare, arrows)} pixels changed by the arrows`);
    assert.ok(changed(barbs, arrows) > 200, "arrows are not barbs");
    assert.equal(await page.evaluate(() => window.mrv.weather.glyphs.builds), built + 1);

    // Again: off.
    await page.keyboard.press("a");
    await page.waitForFunction(() => !location.hash.includes("glyphs="), null, { timeout: 10_000 });
    await settle(page);
    assert.ok(changed(bare, await boxAt(page, sea)) < 20);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("a barb's staff runs into the west wind, its feathers to the north, the particles' shader broken", async () => {
    const { context, page } = await freshPage(browser, server.url);
    // The particles' advection shader made not to compile: the page tells it at the particles'
    // first frame (they are on), the console holds the numbered source, and the rest of the map
    // (the barbs here) still draws.
    await page.addInitScript(() => {
      const source = WebGL2RenderingContext.prototype.shaderSource;
      WebGL2RenderingContext.prototype.shaderSource = function (shader, text) {
        const broken = text.includes("out vec4 v_particle;")
          ? text.replace("out vec4 v_particle;", "out vec4 v_particle;\nbroken here;")
          : text;
        source.call(this, shader, broken);
      };
    });
    const errors = layerErrors(page);
    await openMap(page, { hash: "#overlay=0&glyphs=barbs&proj=mercator&c=-30,30,5" });
    await page.waitForFunction(() => window.mrv?.weather?.wind?.status() === "ready", null, { timeout: 90_000 });
    await settle(page);
    await page
      .locator(".note.error")
      .filter({ hasText: /^shader compile failed: .*\S/ })
      .waitFor();
    assert.equal(errors.length, 1, errors.join("\n---\n"));
    assert.match(errors[0], /^mrv: shader compile failed: /);
    assert.match(errors[0], /\n\s+1 {2}#version 300 es\n/);
    // The log names the fault; the source below it is the page's own, numbered.
    assert.match(errors[0], /^mrv: shader compile failed: ERROR: 0:\d+: 'broken'/);
    assert.match(errors[0], /\n\s+\d+ {2}out vec4 v_particle;\n/);
    assert.equal(await page.evaluate(() => window.mrv.weather.particles.frames), 0);
    await shot(page, "glyphs-barb-close");
    // The anchor nearest the centre: the bright pixels lie west of it (the staff) and north of the
    // staff (the feathers), none east.
    const anchor = await page.evaluate(() => {
      const z = Math.floor(window.mrv.map.getZoom() * 2) / 2;
      const step = (360 * 46) / (512 * 2 ** z);
      const lat = Math.round(30 / step) * step;
      const along = step / Math.cos((lat * Math.PI) / 180);
      return [Math.round(-30 / along) * along, lat];
    });
    const box = await boxAt(page, anchor, 80, 80);
    // The glyph's colour for 15 kt is a bright cyan; the neighbours' staffs start 46 px away, so
    // only x from −28 to +12 px round the anchor is looked at.
    let west = 0;
    let east = 0;
    let north = 0;
    let south = 0;
    for (let y = 0; y < 80; y++) {
      for (let x = 12; x <= 52; x++) {
        const i = (y * 80 + x) * 4;
        if (box[i + 1] + box[i + 2] < 220) continue;
        if (x < 38) west++;
        if (x > 42) east++;
        if (y < 38) north++;
        if (y > 42) south++;
      }
    }
    assert.ok(west > 20 && west > 4 * east, `west ${west}, east ${east}`);
    assert.ok(north > 2 * south, `north ${north}, south ${south}`);
    await context.close();
  });

  test("the weather tab's wind row", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await openMap(page, { hash: "#overlay=0&particles=0&c=-30,30,4" });
    await page.waitForFunction(() => window.mrv?.weather?.wind?.status() === "ready", null, { timeout: 90_000 });
    await page.keyboard.press("1");
    const barbs = page.locator('[data-row="wind"] button[data-glyphs="barbs"]');
    await barbs.click();
    assert.equal(await barbs.getAttribute("aria-pressed"), "true");
    assert.match(page.url(), /glyphs=barbs/);
    await shot(page, "glyphs-wind-row");
    await context.close();
  });
});
