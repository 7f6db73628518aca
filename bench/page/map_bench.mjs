// The map's figures (headless chromium on SwiftShader, the program on loopback, a fresh profile
// each run): page_map_ready_ms, from navigation to the map settled with its base layers drawn, and
// page_landmask_50m_ms, the land worker's projection, triangulation and subdivision of the 1:50m
// land, from the message posted to the vertices received. Usage: node bench/page/map_bench.mjs
// [RUNS]; MRV_BUILD_DIR names the C++ build.
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { launch } from "../../web/e2e/browser.mjs";
import { pageDir, startProgram } from "../../web/e2e/program.mjs";
import { figure } from "./support/figure.mjs";

const runs = Number(process.argv[2] ?? 9);

// Records, in the page, the time at which the map first settles with every base layer loaded.
function watchMap() {
  const wait = () => {
    const map = window.mrv?.map;
    if (!map) return setTimeout(wait, 5);
    const settled = () => {
      if (map.loaded() && map.areTilesLoaded()) window.__mapReady = performance.now();
      else map.once("idle", settled);
    };
    map.once("idle", settled);
  };
  wait();
}

const landWorker = readdirSync(join(pageDir, "assets")).find((f) => /^land\.worker-.*\.js$/.test(f));

const server = await startProgram({ settings: { welcomed: true } });
const browser = await launch();
try {
  const ready = [];
  const mask = [];
  for (let i = 0; i < runs + 1; i++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.addInitScript(() => {
      localStorage.setItem("mrv.mode", "weather");
      localStorage.setItem("mrv.theme", "dark");
    });
    await page.addInitScript(watchMap);
    await page.goto(`${server.url}/#overlay=0&particles=0`);
    await page.waitForFunction(() => window.__mapReady !== undefined, null, { timeout: 60_000 });
    // The first run warms the browser's process and caches; it is not counted.
    if (i > 0) {
      ready.push(await page.evaluate(() => window.__mapReady));
      mask.push(
        await page.evaluate(async (url) => {
          // The map is handed the 1:50m set only near the zooms that draw it.
          const map = window.mrv.map;
          map.jumpTo({ zoom: 3 });
          // Its tiles are cut meanwhile, on the same cores: the mask is timed once they are in.
          await new Promise((resolve) => map.once("idle", resolve));
          const land = map.getSource("land50").serialize().data;
          const polygons = land.features.map((f) => f.geometry.coordinates);
          const worker = new Worker(url, { type: "module" });
          const ask = (message) =>
            new Promise((resolve) => {
              worker.onmessage = (e) => resolve(e.data);
              worker.postMessage(message);
            });
          // A first small polygon starts the worker, so that its module's load is not counted.
          await ask({ level: "110m", polygons: [[[[0, 0], [1, 0], [1, 1], [0, 0]]]] });
          const start = performance.now();
          const answer = await ask({ level: "50m", polygons });
          const ms = performance.now() - start;
          worker.terminate();
          if (!(answer.triangles > 0)) throw new Error("the land worker made no triangles");
          return ms;
        }, `${server.url}/assets/${landWorker}`),
      );
    }
    await context.close();
  }
  figure("page_map_ready_ms", ready, "ms");
  figure("page_landmask_50m_ms", mask, "ms");
} finally {
  await browser.close();
  await server.stop();
}
