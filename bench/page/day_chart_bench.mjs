// The day chart's figures: page_day_chart_ms, building the six bands' series (in Node, on the
// page's own module) for a window of the 10-day transatlantic answer that mrv_bench_route_api
// keeps in the build folder; page_chart_hover_ms, the main thread's time per pointer move over the
// drawn chart, headless chromium against the real program, a 5-day route on its fixture open.
// Usage: node bench/page/day_chart_bench.mjs [RUNS]; MRV_BUILD_DIR names the C++ build.
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launch, seedStorage } from "../../web/e2e/browser.mjs";
import { startProgram } from "../../web/e2e/program.mjs";
import { figure } from "./support/figure.mjs";
import { fixtureRouteText, keptAnswerPath } from "./support/route_answer.mjs";

const runs = Number(process.argv[2] ?? 9);
const web = fileURLToPath(new URL("../../web/", import.meta.url));
const require = createRequire(join(web, "package.json"));
const { rolldown } = await import(pathToFileURL(require.resolve("rolldown")).href);

const server = await startProgram({ settings: { welcomed: true } });
try {
  // A route the program computes on the fixture: the page can show only times within the
  // fixture's run, so the chart in the browser draws this one; the series in Node take the
  // benchmark's kept 10-day answer when there is one.
  const fixtureText = await fixtureRouteText(server.url);
  const answerText = existsSync(keptAnswerPath) ? readFileSync(keptAnswerPath, "utf8") : fixtureText;
  const answer = JSON.parse(answerText);
  const start = Date.parse(answer.points[0].t);
  const end = Date.parse(answer.points.at(-1).t);
  console.log(`answer ${answer.points.length} points over ${((end - start) / 3600_000).toFixed(0)} h`);

  // The series in Node, on the page's module bundled for it.
  const scratch = mkdtempSync(join(tmpdir(), "mrv-day-bench-"));
  const entry = join(scratch, "entry.ts");
  writeFileSync(entry, `export { daySeries } from ${JSON.stringify(join(web, "src/route/day_chart.ts"))};\n`);
  const bundle = await rolldown({ input: entry, platform: "node", logLevel: "warn" });
  await bundle.write({ file: join(scratch, "day.mjs"), format: "esm" });
  await bundle.close();
  const { daySeries } = await import(pathToFileURL(join(scratch, "day.mjs")).href);
  rmSync(scratch, { recursive: true, force: true });
  // Each run a fresh copy: the point times are parsed once per answer, as when a route opens.
  const builds = [];
  for (let i = 0; i < runs + 1; i++) {
    const a = JSON.parse(answerText);
    const t = start + ((end - start - 24 * 3600_000) * i) / (runs + 1);
    const t0 = performance.now();
    daySeries(a, t);
    if (i > 0) builds.push(performance.now() - t0);
  }
  figure("page_day_chart_ms", builds, "ms");

  // The pointer over the drawn chart.
  const browser = await launch();
  try {
    const context = await browser.newContext({ baseURL: server.url, viewport: { width: 1280, height: 800 }, timezoneId: "UTC" });
    const page = await context.newPage();
    await page.route("**/api/route", (r) => r.fulfill({ contentType: "application/json", body: fixtureText }));
    await seedStorage(page, {
        "mrv.mode": "vr",
        "mrv.hud.open": "0",
        "mrv.side.open": "1",
        "mrv.side.tab": "day",
        "mrv.race.none": "1",
      });
    const drawn = JSON.parse(fixtureText);
    const from = drawn.points[0];
    const to = drawn.points.at(-1);
    await page.goto(
      `/#overlay=0&particles=0&from=${from.lon.toFixed(4)},${from.lat.toFixed(4)}&dest=${to.lon.toFixed(4)},${to.lat.toFixed(4)}`,
    );
    await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 120_000 });
    await page.getByRole("button", { name: "route", exact: true }).click({ timeout: 60_000 });
    const t = new Date(Date.parse(drawn.points[0].t) + 24 * 3600_000).toISOString().slice(0, 16);
    await page.evaluate((t) => {
      location.hash = location.hash.replace(/([&#])t=[^&]*/, `$1t=${t}Z`);
      if (!/[&#]t=/.test(location.hash)) location.hash += `&t=${t}Z`;
    }, t);
    await page.locator(".day-svg").waitFor({ timeout: 60_000 });
    // Each move dispatched on the chart, timed through its render (the chart draws within the
    // move) and the layout it causes; a frame between moves.
    const perMove = [];
    for (let r = 0; r < runs + 1; r++) {
      const ms = await page.evaluate(async (moves) => {
        const svg = document.querySelector(".day-svg");
        const rect = svg.getBoundingClientRect();
        let total = 0;
        for (let i = 0; i < moves; i++) {
          const x = rect.left + 40 + ((rect.width - 60) * i) / moves;
          const y = rect.top + 100 + (i % 7) * 20;
          const t0 = performance.now();
          svg.dispatchEvent(new MouseEvent("mousemove", { clientX: x, clientY: y, bubbles: true }));
          void document.body.offsetHeight;
          total += performance.now() - t0;
          await new Promise((res) => requestAnimationFrame(res));
        }
        return total / moves;
      }, 60);
      if (r > 0) perMove.push(ms);
    }
    figure("page_chart_hover_ms", perMove, "ms");
    await context.close();
  } finally {
    await browser.close();
  }
} finally {
  await server.stop();
}
