// The held route's figures, on the 10-day transatlantic answer that mrv_bench_route_api keeps in
// the build folder: page_iso_thin_ms, thinning its isochrones (in Node, on the page's own module,
// as a route opens: the times parsed, every front thinned); page_route_hover_ms, the main thread's
// time per pointer move over the route drawn (the hit test and the pop-over at the nearest point),
// headless chromium against the real program, the same answer open.
// Usage: node bench/page/held_route_bench.mjs [RUNS]; MRV_BUILD_DIR names the C++ build;
// MRV_BENCH_PROFILE=1 prints where the main thread spends the moves; MRV_BENCH_PARTS=1 splits a
// further run of moves into the event, the tasks after it and the layout.
import { launch, seedStorage } from "../../web/e2e/browser.mjs";
import { mapIdle, settle } from "../../web/e2e/map.mjs";
import { startProgram } from "../../web/e2e/program.mjs";
import { figure } from "./support/figure.mjs";
import { moveParts, perMove, profiled, sayLoad, timeMoves } from "./support/main_thread.mjs";
import { pageModules } from "./support/page_modules.mjs";
import { routeAnswerText } from "./support/route_answer.mjs";

const runs = Number(process.argv[2] ?? 9);
const movesPerRun = 60;

const server = await startProgram({ settings: { welcomed: true } });
try {
  const answerText = await routeAnswerText(server.url);
  const answer = JSON.parse(answerText);
  const isoPoints = answer.isochrones.reduce((n, i) => n + i.lines.reduce((m, l) => m + l.length, 0), 0);
  console.log(`answer ${answer.points.length} points, ${answer.isochrones.length} isochrones of ${isoPoints} points`);

  // Thinning, each run on a fresh copy of the answer: the page thins once per route it opens.
  const { thinnedOnce } = await pageModules({ "src/route/thin.ts": ["thinnedOnce"] });
  const thins = [];
  let kept = 0;
  for (let i = 0; i < runs + 1; i++) {
    const a = JSON.parse(answerText);
    const t0 = performance.now();
    const out = thinnedOnce(a.isochrones, a.from ?? a.points[0]);
    if (i > 0) thins.push(performance.now() - t0);
    kept = out.reduce((n, iso) => n + iso.lines.reduce((m, l) => m + l.length, 0), 0);
  }
  console.log(`thinned: ${kept} of ${isoPoints} isochrone points kept`);
  sayLoad("page_iso_thin_ms");
  figure("page_iso_thin_ms", thins, "ms");

  const browser = await launch();
  try {
    const context = await browser.newContext({ baseURL: server.url, viewport: { width: 1280, height: 800 }, timezoneId: "UTC" });
    const page = await context.newPage();
    page.on("pageerror", (e) => console.error("page error:", e));
    await page.route("**/api/route", (r) => r.fulfill({ contentType: "application/json", body: answerText }));
    await seedStorage(page, {
        "mrv.mode": "vr",
        "mrv.hud.open": "0",
        "mrv.side.open": "0",
        "mrv.race.none": "1",
      });
    const from = answer.points[0];
    const to = answer.points.at(-1);
    const lons = answer.points.map((p) => p.lon);
    const lats = answer.points.map((p) => p.lat);
    const centre = [(Math.min(...lons) + Math.max(...lons)) / 2, (Math.min(...lats) + Math.max(...lats)) / 2];
    await page.goto(
      `/#overlay=0&particles=0&c=${centre[0].toFixed(2)},${centre[1].toFixed(2)},3&from=${from.lon.toFixed(4)},${from.lat.toFixed(4)}&dest=${to.lon.toFixed(4)},${to.lat.toFixed(4)}`,
    );
    await mapIdle(page);
    await page.getByRole("button", { name: "route", exact: true }).click({ timeout: 60_000 });
    await page.waitForFunction(() => window.mrv.map.querySourceFeatures("route").length > 0, null, { timeout: 60_000 });
    await settle(page);

    // The moves: along the route's segments, each 0 to 12 px off the line (inside its 16 px).
    const screen = await page.evaluate(
      (coords) => {
        const map = window.mrv.map;
        const canvas = map.getCanvas();
        return { w: canvas.clientWidth, h: canvas.clientHeight, points: coords.map(([lon, lat]) => map.project([lon, lat])).map((p) => [p.x, p.y]) };
      },
      answer.points.map((p) => [p.lon, p.lat]),
    );
    // Away from the route's ends: the boat stands at one of them (the page's time is outside the
    // route) and its own pop-over takes the place of the line's.
    const ends = [screen.points[0], screen.points.at(-1)];
    const clear = (x, y) =>
      x > 20 && y > 20 && x < screen.w - 20 && y < screen.h - 20 && ends.every(([ex, ey]) => Math.hypot(x - ex, y - ey) > 40);
    const segments = [];
    for (let i = 0; i + 1 < screen.points.length; i++) {
      const [ax, ay] = screen.points[i];
      const [bx, by] = screen.points[i + 1];
      if (Math.hypot(bx - ax, by - ay) > 2 && clear(ax, ay) && clear(bx, by)) segments.push([ax, ay, bx, by]);
    }
    if (segments.length < 10) throw new Error(`the route is not in view: ${segments.length} segments on screen`);
    const pointsOfRun = (r) =>
      Array.from({ length: movesPerRun }, (_, i) => {
        const [ax, ay, bx, by] = segments[Math.floor(((i + r / (runs + 1)) * segments.length) / movesPerRun) % segments.length];
        const share = ((i * 7 + r) % 10) / 10;
        const len = Math.hypot(bx - ax, by - ay);
        const off = (((i + r) % 5) - 2) * 6;
        return [ax + share * (bx - ax) - (off * (by - ay)) / len, ay + share * (by - ay) + (off * (bx - ax)) / len];
      });
    // The pop-over must stand at the line: a move that hit nothing would time too little.
    const first = pointsOfRun(0)[5];
    await timeMoves(page, [first]);
    await page.locator(".route-popover.line").waitFor({ timeout: 10_000 });
    sayLoad("page_route_hover_ms");
    const moves = await profiled(page, "page_route_hover_ms", () => perMove(page, runs, pointsOfRun));
    const shown = await page.locator(".route-popover.line").count();
    if (shown !== 1) throw new Error("no pop-over at the line after the moves");
    figure("page_route_hover_ms", moves, "ms");
    if (process.env.MRV_BENCH_PARTS) {
      const parts = await moveParts(page, pointsOfRun(runs + 1));
      console.log(
        `a move's parts: event ${parts.event.toFixed(2)} ms, tasks after it ${parts.tasks.toFixed(2)} ms, layout ${parts.layout.toFixed(2)} ms`,
      );
    }
    await context.close();
  } finally {
    await browser.close();
  }
} finally {
  await server.stop();
}
