// The router's page figures, headless chromium against the real program on the fixture:
// page_route_save_ms, from the finished answer to its record and answer stored in one IndexedDB
// transaction, the answer being the 10-day transatlantic route that mrv_bench_route_api keeps in the
// build folder; page_live_apply_ms, the main thread's time to take one progress answer of 24 fronts
// (the same route's first isochrones) into the route-live layer. Beside them, not a figure: how
// long after the save begins the finished route is handed to the map and drawn there.
// Usage: node bench/page/route_bench.mjs [RUNS]; MRV_BUILD_DIR names the C++ build.
// MRV_BENCH_TRACE=FILE keeps a browser trace of the last finish (FILE, for Chrome's DevTools) and
// prints the page's tasks from the save's start to its end, and the saver's.
import { writeFileSync } from "node:fs";
import { launch } from "../../web/e2e/browser.mjs";
import { mapIdle } from "../../web/e2e/map.mjs";
import { startProgram } from "../../web/e2e/program.mjs";
import { figure } from "./support/figure.mjs";
import { load, rendererPid, traceWhile } from "./support/trace_time.mjs";
import { routeAnswerText } from "./support/route_answer.mjs";

const runs = Number(process.argv[2] ?? 9);
const traceTo = process.env.MRV_BENCH_TRACE;
const saveCategories = ["toplevel", "blink.user_timing", "devtools.timeline", "disabled-by-default-devtools.timeline", "v8", "IndexedDB"];

// The tasks of the page's main thread and of its workers that ran between the save's start and
// its end, each with its longest parts: "+offset ms, duration ms: part ms, …".
function saveTasks(events, url) {
  const pid = rendererPid(events, url);
  const save = events.filter((e) => e.pid === pid && e.name === "mrv-route-save" && (e.ph === "b" || e.ph === "e"));
  const start = save.find((e) => e.ph === "b")?.ts;
  const end = save.find((e) => e.ph === "e")?.ts;
  if (start === undefined || end === undefined) return "  the save's measure is not in the trace";
  const threads = new Map(events.filter((e) => e.pid === pid && e.ph === "M" && e.name === "thread_name").map((e) => [e.tid, e.args.name]));
  const label = (e) => {
    const d = e.args?.data ?? {};
    const where = d.functionName || d.url ? ` ${d.functionName ?? ""}@${(d.url ?? "").split("/").pop()}:${d.lineNumber ?? ""}` : "";
    return `${e.name}${where} ${(e.dur / 1000).toFixed(1)}`;
  };
  const lines = [`  the save: ${((end - start) / 1000).toFixed(1)} ms`];
  for (const [tid, name] of threads) {
    if (name !== "CrRendererMain" && !name.startsWith("DedicatedWorker")) continue;
    const mine = events.filter((e) => e.pid === pid && e.tid === tid && e.ph === "X" && e.dur !== undefined);
    const tasks = mine.filter(
      (e) => (e.name === "RunTask" || e.name === "ThreadControllerImpl::RunTask") && e.ts + e.dur > start && e.ts < end,
    );
    const busy = tasks.reduce((a, e) => a + Math.min(end, e.ts + e.dur) - Math.max(start, e.ts), 0) / 1000;
    lines.push(`  ${name}: ${tasks.length} tasks, ${busy.toFixed(1)} ms busy in the save`);
    for (const t of tasks.filter((x) => x.dur >= 2000)) {
      const inner = mine
        .filter((e) => e !== t && e.ts >= t.ts && e.ts + e.dur <= t.ts + t.dur && e.name !== "RunTask" && e.dur >= 1000)
        .sort((a, b) => b.dur - a.dur)
        .slice(0, 6)
        .map(label);
      lines.push(`    +${((t.ts - start) / 1000).toFixed(1)} ms, ${(t.dur / 1000).toFixed(1)} ms: ${inner.join(", ")}`);
    }
  }
  return lines.join("\n");
}

const server = await startProgram({ settings: { welcomed: true } });
const answerText = await routeAnswerText(server.url);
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
  // A loaded machine takes minutes to draw the first map.
  await mapIdle(page, 300_000);
  await page.waitForFunction(() => document.querySelector(".go-bar .go")?.disabled === false, null, { timeout: 30_000 });
  // The open route reaches the map through its "route" source: marked when it gets the route's
  // lines, and again at the map's first idle frame after.
  await page.evaluate(() => {
    const map = window.mrv.map;
    const source = map.getSource("route");
    const setData = source.setData.bind(source);
    source.setData = (data, ...rest) => {
      if (data?.features?.length) {
        performance.mark("mrv-route-set");
        map.once("idle", () => performance.mark("mrv-route-drawn"));
      }
      return setData(data, ...rest);
    };
  });
  const saves = [];
  const applies = [];
  const sets = [];
  const drawn = [];
  for (let i = 0; i < runs + 1; i++) {
    await page.evaluate(() => {
      performance.clearMeasures();
      performance.clearMarks();
    });
    // The previous route may still be drawing on a loaded machine: the button answers after.
    await page.locator(".go-bar .go").click({ timeout: 180_000 });
    await page
      .waitForFunction(() => performance.getEntriesByName("mrv-live-apply").length >= 3, null, { timeout: 120_000 })
      .catch((e) => {
        throw new Error(`${e.message}; asked: ${seen.slice(-5).join(", ")} (${seen.length})`);
      });
    const finish = async () => {
      release();
      await page.waitForFunction(() => performance.getEntriesByName("mrv-route-save").length === 1, null, { timeout: 60_000 });
      await page.waitForFunction(() => performance.getEntriesByName("mrv-route-drawn").length === 1, null, { timeout: 120_000 });
    };
    if (traceTo && i === runs) {
      const cdp = await page.context().newCDPSession(page);
      const events = await traceWhile(cdp, saveCategories, finish);
      await cdp.detach();
      writeFileSync(traceTo, JSON.stringify({ traceEvents: events }));
      console.log(`trace ${traceTo}:\n${saveTasks(events, server.url)}`);
    } else await finish();
    const m = await page.evaluate(() => {
      const save = performance.getEntriesByName("mrv-route-save")[0];
      const after = (name) => performance.getEntriesByName(name)[0].startTime - save.startTime;
      return {
        save: save.duration,
        apply: performance.getEntriesByName("mrv-live-apply").map((e) => e.duration),
        set: after("mrv-route-set"),
        drawn: after("mrv-route-drawn"),
      };
    });
    // The first run warms the page's code and the database; it is not counted.
    if (i > 0) {
      saves.push(m.save);
      applies.push(...m.apply.slice(1));
      sets.push(m.set);
      drawn.push(m.drawn);
    }
  }
  console.log(load());
  figure("page_route_save_ms", saves, "ms");
  figure("page_live_apply_ms", applies, "ms");
  const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)].toFixed(0);
  console.log(`the new route, after the save began: on the map's source ${median(sets)} ms, drawn ${median(drawn)} ms (medians)`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
