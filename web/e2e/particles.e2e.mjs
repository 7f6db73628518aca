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

// How far the flow goes in a second: the median over the first particles that kept their life
// between two readings ~1.5 s apart, in degrees of arc a second (Mercator's scale taken out).
async function travelPerSecond(page) {
  const read = () => page.evaluate(() => window.mrv.weather.particles.positions(8192));
  const first = await read();
  await page.waitForTimeout(1500);
  await framesPass(page, 2);
  const second = await read();
  const seconds = (second.at - first.at) / 1000;
  const speeds = [];
  const n = Math.min(first.data.length, second.data.length) / 4;
  for (let i = 0; i < n; i++) {
    const [x1, y1, z1, w1] = first.data.slice(4 * i, 4 * i + 4);
    const [x2, y2, z2, w2] = second.data.slice(4 * i, 4 * i + 4);
    if (w1 !== w2 || z1 < 0 || z2 < 0) continue;
    let dx = x2 - x1;
    if (dx > 0.5) dx -= 1;
    if (dx < -0.5) dx += 1;
    const lat = Math.atan(Math.sinh(Math.PI * (1 - (2 * (y1 + y2)) / 2)));
    speeds.push((Math.hypot(dx, y2 - y1) * Math.cos(lat) * 360) / seconds);
  }
  speeds.sort((a, b) => a - b);
  return { kept: speeds.length, perSecond: speeds[Math.floor(speeds.length / 2)] };
}

// The frame rate that the map info shows, once it has counted a full second at the present pace.
async function shownFps(page) {
  await page.waitForTimeout(2200);
  const text = await page.waitForFunction(
    () => {
      const t = document.querySelector(".map-info .fps")?.textContent ?? "";
      return /^\d+ fps$/.test(t) && t;
    },
    null,
    { timeout: 30_000 },
  );
  return Number.parseInt(await text.jsonValue(), 10);
}

async function withParticles(page, hash, storage = {}) {
  await openMap(page, { hash, storage });
  await page.waitForFunction(() => window.mrv?.weather?.wind?.status() === "ready", null, { timeout: 90_000 });
  await settle(page);
  // The particles keep the map drawing, so they go on once it has settled.
  await page.keyboard.press("p");
  await framesPass(page, 10);
}

describe("the wind's particles", () => {
  let server;
  before(async () => {
    server = await startProgram({ settings: { welcomed: true }, fixture: ["--display-on-demand", "--with", "icon-eu"] });
  });
  after(async () => server?.stop());

  test("the key p and the button switch them; they move over the sea, at one pace under a 30 fps cap", async () => {
    const { context, page } = await freshPage(browser, server.url);
    const errors = layerErrors(page);
    await withParticles(page, "#overlay=0&particles=0&c=-30,20,3", { "mrv.hud.open": "1", "mrv.hud.tab": "map" });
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

    // The cap: the map info shows at most 31 fps, and the flow keeps the uncapped run's pace.
    const free = await travelPerSecond(page);
    const freeFps = await shownFps(page);
    await page.locator('[data-row="fps"] button', { hasText: /^30$/ }).click();
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.fps")), "30");
    const cappedFps = await shownFps(page);
    const capped = await travelPerSecond(page);
    const pace = JSON.stringify({ free, freeFps, capped, cappedFps });
    assert.ok(cappedFps > 0 && cappedFps <= 31, pace);
    assert.ok(free.kept > 100 && capped.kept > 100, pace);
    assert.ok(Math.abs(capped.perSecond - free.perSecond) <= 0.1 * free.perSecond, pace);
    console.log(`# pace ${pace}`);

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

  test("a narrow window holds 65 536; a regional model's run seen from outside its grid keeps 2 048 unseen", async () => {
    const { context, page } = await freshPage(browser, server.url, { viewport: { width: 600, height: 800 } });
    // ICON-EU over the Pacific.
    await withParticles(page, "#overlay=0&particles=0&model=icon-eu&c=-140,-10,3.5");
    assert.equal(await page.evaluate(() => window.mrv.weather.particles.capacity), 65_536);
    await framesPass(page, 10);
    const held = await page.evaluate(() => {
      const b = window.mrv.map.getBounds();
      const { data } = window.mrv.weather.particles.positions(65_536);
      const seen = [];
      for (let i = 0; i < data.length; i += 4) {
        const lon = data[i] * 360 - 180;
        const lat = (Math.atan(Math.sinh(Math.PI * (1 - 2 * data[i + 1]))) * 180) / Math.PI;
        if (data[i + 2] > -1.5 && lon > b.getWest() && lon < b.getEast() && lat > b.getSouth() && lat < b.getNorth()) seen.push([lon, lat]);
      }
      return { count: window.mrv.weather.particles.count, read: data.length / 4, seen: seen.slice(0, 5) };
    });
    assert.deepEqual(held, { count: 2048, read: 2048, seen: [] });
    await shot(page, "particles-regional-outside");
    await context.close();
  });
});
