// The router's page figures, headless chromium against the real program on the fixture:
// page_route_save_ms, from the finished answer to its record and answer stored in one IndexedDB
// transaction, the answer being the 10-day transatlantic route that mrv_bench_route_api keeps in the
// build folder; page_live_apply_ms, the main thread's time to take one progress answer of 24 fronts
// (the same route's first isochrones) into the route-live layer.
// Usage: node bench/page/route_bench.mjs [RUNS]; MRV_BUILD_DIR names the C++ build.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { launch } from "../../web/e2e/browser.mjs";
import { mapIdle } from "../../web/e2e/map.mjs";
import { buildDir, startProgram } from "../../web/e2e/program.mjs";
import { figure } from "./support/figure.mjs";

const runs = Number(process.argv[2] ?? 9);
const answerPath = join(buildDir, "bench", "route_api", "route_api_answer.json");

const server = await startProgram({ settings: { welcomed: true } });
// Without the benchmark's kept answer, a route the program computes on the fixture stands in.
let answerText;
if (existsSync(answerPath)) answerText = readFileSync(answerPath, "utf8");
else {
  console.log(`no ${answerPath} (mrv_bench_route_api keeps it there): a route across the fixture's Atlantic instead`);
  const body = {
    boat: "imoca",
    options: "lhrfpwmjca",
    sail: "auto",
    stamina: 100,
    from: { lat: 40, lon: -60 },
    to: { lat: 45, lon: -10 },
    days: 5,
    isochrones: "hourly",
  };
  const response = await fetch(`${server.url}/api/route`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  answerText = await response.text();
  if (!response.ok) throw new Error(`the fixture's route failed: ${answerText}`);
}
const answer = JSON.parse(answerText);
const fronts = answer.isochrones.slice(0, 24).map((i) => ({ hours: i.hours, lines: i.lines }));
const progress = JSON.stringify({
  search: 1,
  from: 0,
  isochrones: fronts,
  path: answer.points.slice(0, 50).map((p) => [p.lon, p.lat]),
  hours: 24,
  toGo: 2500,
  phase: "route",
});
console.log(
  `answer ${(answerText.length / 1e6).toFixed(2)} MB, ${answer.points.length} points; ${fronts.length} fronts ${(progress.length / 1e3).toFixed(0)} kB`,
);

const browser = await launch();
try {
  const context = await browser.newContext({ baseURL: server.url, viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  let release = null;
  const seen = [];
  page.on("request", (r) => {
    const path = new URL(r.url()).pathname;
    if (path.startsWith("/api/rout")) seen.push(`${r.method()} ${path}`);
  });
  page.on("console", (m) => {
    if (m.type() === "error") console.error("page:", m.text());
  });
  await page.route("**/api/route", (r) => {
    release = () => r.fulfill({ contentType: "application/json", body: answerText });
  });
  await page.route("**/api/routing/**", (r) => r.fulfill({ contentType: "application/json", body: progress }));
  await page.addInitScript(() => {
    localStorage.setItem("mrv.mode", "vr");
    // No race chosen, and none asked for: the races dialog would cover the map.
    localStorage.setItem("mrv.race.none", "1");
    localStorage.setItem("mrv.hud.open", "1");
    localStorage.setItem("mrv.hud.tab", "router");
  });
  await page.goto("/#overlay=0&particles=0&from=-40.0000,40.0000&dest=-10.0000,45.0000");
  await mapIdle(page);
  await page.waitForFunction(() => document.querySelector(".go-bar .go")?.disabled === false, null, { timeout: 30_000 });
  const saves = [];
  const applies = [];
  for (let i = 0; i < runs + 1; i++) {
    await page.evaluate(() => performance.clearMeasures());
    await page.locator(".go-bar .go").click();
    await page
      .waitForFunction(() => performance.getEntriesByName("mrv-live-apply").length >= 3, null, { timeout: 120_000 })
      .catch((e) => {
        throw new Error(`${e.message}; asked: ${seen.slice(-5).join(", ")} (${seen.length})`);
      });
    release();
    await page.waitForFunction(() => performance.getEntriesByName("mrv-route-save").length === 1, null, { timeout: 60_000 });
    const m = await page.evaluate(() => ({
      save: performance.getEntriesByName("mrv-route-save")[0].duration,
      apply: performance.getEntriesByName("mrv-live-apply").map((e) => e.duration),
    }));
    // The first run warms the page's code and the database; it is not counted.
    if (i > 0) {
      saves.push(m.save);
      applies.push(...m.apply.slice(1));
    }
  }
  figure("page_route_save_ms", saves, "ms");
  figure("page_live_apply_ms", applies, "ms");
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
