// The wind's figures against the real program (headless chromium on SwiftShader, 1280 × 800, the
// fixture's runs at 0.25° with a low and a high): page_particles_fps, the frames a second with
// 65 536 particles and the overlay off; page_particles_main_ms, the median main thread's time of
// one particle frame (advection, trails, draw) as JavaScript sees it; page_particles_step_ms, the
// median of one particle frame with gl.finish around it, so the card's work counts; and
// page_isobar_labels_ms, the median of marching squares and chaining over about 100 000 values in
// the labels' worker (page_isobar_label_values says how many; page_isobar_labels_main_ms is what
// the main thread spends to mix the grids and post them).
// Usage: node bench/page/particles_bench.mjs; MRV_BUILD_DIR names the C++ build.
import { launch } from "../../web/e2e/browser.mjs";
import { openMap, settle } from "../../web/e2e/map.mjs";
import { startProgram } from "../../web/e2e/program.mjs";
import { figure } from "./support/figure.mjs";

const server = await startProgram({
  settings: { welcomed: true },
  fixture: ["--display-on-demand", "--grid", "0.25", "--pressure", "lowhigh"],
});
const browser = await launch();
try {
  const context = await browser.newContext({ baseURL: server.url, viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await openMap(page, { hash: "#overlay=0&particles=0&proj=mercator&c=-30,20,3" });
  await page.waitForFunction(() => window.mrv?.weather?.wind?.status() === "ready", null, { timeout: 120_000 });
  await settle(page);
  await page.keyboard.press("p");
  await page.evaluate(() => {
    window.mrv.weather.particles.bench = { count: 65_536, finish: false, ms: [] };
  });
  // Warm up, then count the frames of five seconds.
  await page.waitForTimeout(2000);
  const fps = await page.evaluate(async () => {
    const layer = window.mrv.weather.particles;
    layer.bench.ms = [];
    const frames = layer.frames;
    const start = performance.now();
    await new Promise((r) => setTimeout(r, 5000));
    return ((layer.frames - frames) * 1000) / (performance.now() - start);
  });
  const count = await page.evaluate(() => window.mrv.weather.particles.count);
  if (count !== 65_536) throw new Error(`${count} particles drawn, not 65 536`);
  const main = await page.evaluate(() => window.mrv.weather.particles.bench.ms.slice());
  const step = await page.evaluate(async () => {
    const layer = window.mrv.weather.particles;
    layer.bench = { count: 65_536, finish: true, ms: [] };
    while (layer.bench.ms.length < 40) await new Promise((r) => setTimeout(r, 100));
    const ms = layer.bench.ms.slice();
    layer.bench = null;
    return ms;
  });
  figure("page_particles_fps", [fps], "fps");
  figure("page_particles_main_ms", main, "ms");
  figure("page_particles_step_ms", step, "ms");

  // The labels over a view whose area holds close to 100 000 values at the stride 1.
  await page.keyboard.press("p");
  await page.keyboard.press("i");
  await page.waitForFunction(() => window.mrv.weather.pressure.status() === "ready", null, { timeout: 120_000 });
  await page.evaluate(() => window.mrv.map.jumpTo({ center: [-30, 20], zoom: 2.4 }));
  await settle(page);
  const labels = await page.evaluate(async () => {
    const weather = window.mrv.weather;
    const ms = [];
    const main = [];
    for (let i = 0; i < 15; i++) {
      await weather.labels();
      ms.push(weather.labelWork.ms);
      main.push(weather.labelWork.mainMs);
    }
    return { ms, main, values: weather.labelWork.values };
  });
  if (labels.values === 0) throw new Error("no label grid");
  figure("page_isobar_labels_ms", labels.ms, "ms");
  figure("page_isobar_labels_main_ms", labels.main, "ms");
  console.log(`figure: page_isobar_label_values ${labels.values} values`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
