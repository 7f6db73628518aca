// The wind's particles against the real program on the fixture's runs (a west wind of 15 kt
// everywhere): they move over the sea, never over land with sea only, and follow their switch.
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

// The screen's pixels in a box of 160 × 120 CSS px centred on a point, as RGBA bytes.
async function boxAt(page, [lon, lat]) {
  const image = (await page.screenshot()).toString("base64");
  return page.evaluate(
    async ({ image, lon, lat }) => {
      const img = new Image();
      img.src = `data:image/png;base64,${image}`;
      await img.decode();
      const canvas = new OffscreenCanvas(img.width, img.height);
      const ctx = canvas.getContext("2d");
      ctx.drawImage(img, 0, 0);
      const p = window.mrv.map.project([lon, lat]);
      const rect = window.mrv.map.getCanvas().getBoundingClientRect();
      return Array.from(ctx.getImageData(Math.round(rect.left + p.x - 80), Math.round(rect.top + p.y - 60), 160, 120).data);
    },
    { image, lon, lat },
  );
}

const differing = (a, b) => a.reduce((n, v, i) => n + (v !== b[i] ? 1 : 0), 0);

// Waits until the particle layer has drawn some frames since the last call.
async function framesPass(page, n) {
  const start = await page.evaluate(() => window.mrv.weather.particles.frames);
  await page.waitForFunction((s) => window.mrv.weather.particles.frames >= s, start + n, { timeout: 60_000 });
}

async function withParticles(page, hash) {
  await openMap(page, { hash });
  await page.waitForFunction(() => window.mrv?.weather?.wind?.status() === "ready", null, { timeout: 90_000 });
  await settle(page);
  // The particles keep the map drawing, so they go on once it has settled.
  await page.keyboard.press("p");
  await framesPass(page, 10);
}

describe("the wind's particles", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--display-on-demand"] });
  });
  after(async () => server?.stop());

  test("the key p and the button switch them; they move over the sea", async () => {
    const { context, page } = await freshPage(browser, server.url);
    const errors = layerErrors(page);
    await withParticles(page, "#overlay=0&particles=0&c=-30,20,3");
    const button = page.locator('button[data-field="particles"]');
    assert.equal(await button.getAttribute("aria-pressed"), "true");
    assert.equal(await button.getAttribute("aria-label"), "the wind's particles");
    assert.equal(await button.getAttribute("data-tip"), "the wind's particles: click to hide them (p)");
    assert.match(page.url(), /#/);
    assert.doesNotMatch(page.url(), /particles=0/);
    const layer = await page.evaluate(() => ({
      capacity: window.mrv.weather.particles.capacity,
      count: window.mrv.weather.particles.count,
    }));
    assert.equal(layer.capacity, 262_144);
    assert.ok(layer.count >= 2048 && layer.count <= layer.capacity, JSON.stringify(layer));
    const sea = [-30, 20];
    const first = await boxAt(page, sea);
    await shot(page, "particles-on");
    await page.waitForTimeout(1000);
    await framesPass(page, 2);
    const second = await boxAt(page, sea);
    assert.ok(differing(first, second) > 200, `${differing(first, second)} bytes differ over the sea`);
    assert.deepEqual(errors, []);

    await button.click();
    assert.equal(await button.getAttribute("aria-pressed"), "false");
    assert.match(page.url(), /particles=0/);
    await context.close();
  });

  test("with sea only they leave land alone", async () => {
    const { context, page } = await freshPage(browser, server.url);
    await withParticles(page, "#overlay=0&particles=0&clip=1&c=10,22,4");
    const land = [10, 22];
    const first = await boxAt(page, land);
    await page.waitForTimeout(1000);
    await framesPass(page, 2);
    const second = await boxAt(page, land);
    await shot(page, "particles-clip");
    assert.equal(differing(first, second), 0);
    await context.close();
  });

  test("a narrow window holds 65 536", async () => {
    const { context, page } = await freshPage(browser, server.url, { viewport: { width: 600, height: 800 } });
    await withParticles(page, "#overlay=0&particles=0");
    assert.equal(await page.evaluate(() => window.mrv.weather.particles.capacity), 65_536);
    await context.close();
  });
});
