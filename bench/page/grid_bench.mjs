// The weather grids' figures against the real program on a 0.25° fixture (1440 × 721), headless
// chromium on SwiftShader: page_grid_cold_ms, the median over 20 leads from a wind grid's request to
// its texture uploaded (the source emptied before each lead); page_step_cached_ms, the median from
// ArrowRight onto a lead the look-ahead already fetched to the map drawn with it.
// Usage: node bench/page/grid_bench.mjs; MRV_BUILD_DIR names the C++ build.
import { launch } from "../../web/e2e/browser.mjs";
import { openMap } from "../../web/e2e/map.mjs";
import { startProgram } from "../../web/e2e/program.mjs";
import { figure } from "./support/figure.mjs";

const server = await startProgram({ settings: { welcomed: true }, fixture: ["--grid", "0.25"] });
const browser = await launch();
try {
  const context = await browser.newContext({ baseURL: server.url, viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await openMap(page, { hash: "#particles=0" });
  await page.waitForFunction(() => window.mrv?.weather?.wind?.status() === "ready", null, { timeout: 120_000 });
  // The first lead of the run, then the cold leads one by one.
  await page.keyboard.press("n");
  for (let i = 0; i < 8; i++) await page.keyboard.press("ArrowDown");
  const cold = [];
  for (let i = 0; i < 20; i++) {
    const ms = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const wind = window.mrv.weather.wind;
          wind.clear();
          let first = null;
          wind.onUploaded = (_url, ms) => {
            first ??= ms;
            if (wind.status() === "ready") {
              wind.onUploaded = null;
              resolve(first);
            }
          };
          window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight" }));
        }),
    );
    cold.push(ms);
  }
  figure("page_grid_cold_ms", cold, "ms");
  for (let i = 0; i < 8; i++) await page.keyboard.press("ArrowDown");
  const steps = [];
  for (let i = 0; i < 20; i++) {
    // Waits for the look-ahead to be on the card, then steps onto it.
    await page.waitForFunction(() => window.mrv.weather.wind.textureCount() >= 2 && window.mrv.weather.wind.status() === "ready");
    await new Promise((r) => setTimeout(r, 300));
    const ms = await page.evaluate(
      () =>
        new Promise((resolve) => {
          const map = window.mrv.map;
          const wind = window.mrv.weather.wind;
          const before = wind.bracket().a.lead;
          const t0 = performance.now();
          const drawn = () => {
            if (wind.bracket().a.lead !== before && wind.status() === "ready") resolve(performance.now() - t0);
            else map.once("render", drawn);
          };
          map.once("render", drawn);
          window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight" }));
        }),
    );
    steps.push(ms);
  }
  figure("page_step_cached_ms", steps, "ms");
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
