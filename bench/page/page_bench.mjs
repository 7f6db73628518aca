// The page's figures: page_start_ms, from navigation to the mode chooser painted (headless
// chromium, a fresh profile each run, the program on loopback), and page_main_kb, the main module's
// size gzipped. With a language code, page_start_{code}_ms instead: the same start with
// mrv.language set, so its module is loaded before the first render.
// Usage: node bench/page/page_bench.mjs [RUNS] [LANGUAGE]; MRV_BUILD_DIR names the C++ build.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { launch } from "../../web/e2e/browser.mjs";
import { pageDir, startProgram } from "../../web/e2e/program.mjs";
import { figure } from "./support/figure.mjs";

const runs = Number(process.argv[2] ?? 9);
const language = process.argv[3] ?? null;
if (language !== null && !/^(en|fr|de|es|it)$/.test(language)) throw new Error(`no page language ${language}`);

// Records, in the page, the time of the first frame painted after the mode chooser appears.
function watchChooser() {
  const seen = () => {
    if (!document.querySelector(".mode-chooser")) return false;
    requestAnimationFrame(() => requestAnimationFrame(() => (window.__chooserPainted = performance.now())));
    return true;
  };
  new MutationObserver((_m, observer) => {
    if (seen()) observer.disconnect();
  }).observe(document, { childList: true, subtree: true });
}

const mainModule = readdirSync(join(pageDir, "assets")).find((f) => /^index-.*\.js$/.test(f));
const mainKb = gzipSync(readFileSync(join(pageDir, "assets", mainModule))).length / 1024;

const server = await startProgram({ settings: { welcomed: true } });
const browser = await launch();
try {
  const times = [];
  for (let i = 0; i < runs + 1; i++) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    await page.addInitScript(watchChooser);
    if (language) await page.addInitScript((code) => localStorage.setItem("mrv.language", code), language);
    await page.goto(server.url + "/");
    await page.waitForFunction(() => window.__chooserPainted !== undefined, null, { timeout: 30_000 });
    // A language that did not load would measure the English start.
    if (language && (await page.evaluate(() => document.documentElement.lang)) !== language) {
      throw new Error(`the page did not start in ${language}`);
    }
    // The first run warms the browser's process and caches; it is not counted.
    if (i > 0) times.push(await page.evaluate(() => window.__chooserPainted));
    await context.close();
  }
  if (language) {
    figure(`page_start_${language}_ms`, times, "ms");
  } else {
    figure("page_start_ms", times, "ms");
    figure("page_main_kb", [mainKb], "KiB");
  }
} finally {
  await browser.close();
  await server.stop();
}
