// The readout's figures, headless chromium against the real program on the fixture:
// page_readout_move_ms, the main thread's time per pointer move over the map (the readout following
// the pointer); page_weather_table_ms, the weather table of 500 points drawn from its answer, from
// the answer's arrival to the rows filled and laid out. The fixture's run has 41 leads: its runs
// answer is stretched to 500 (hourly after its last), and each table's points are asked of the
// program with their times held inside the real run.
// Usage: node bench/page/readout_bench.mjs [RUNS]; MRV_BUILD_DIR names the C++ build;
// MRV_BENCH_PROFILE=1 prints where the main thread spends the moves and the tables.
import { launch, seedStorage } from "../../web/e2e/browser.mjs";
import { mapIdle } from "../../web/e2e/map.mjs";
import { startProgram } from "../../web/e2e/program.mjs";
import { figure } from "./support/figure.mjs";
import { perMove, profiled, sayLoad } from "./support/main_thread.mjs";

const runs = Number(process.argv[2] ?? 9);
const movesPerRun = 60;
const tableRows = 500;

// In the page: each answer of POST /api/weather marks its arrival; the table's rows, once filled
// and no longer reading, are laid out and the time since the arrival kept.
function watchTable() {
  window.__tableMs = [];
  window.__tableSpans = [];
  let arrived = null;
  const fetched = window.fetch;
  window.fetch = async function (input, init) {
    const response = await fetched.call(this, input, init);
    const url = typeof input === "string" ? input : input.url;
    if (url.includes("/api/weather")) arrived = performance.now();
    return response;
  };
  const drawn = () => {
    const table = document.querySelector(".weather-table");
    if (!table || table.querySelector(".reading")) return false;
    const rows = table.querySelectorAll("tr.row");
    return rows.length > 0 && rows[rows.length - 1].children[2].textContent !== "";
  };
  new MutationObserver(() => {
    if (arrived === null || !drawn()) return;
    void document.body.offsetHeight;
    window.__tableMs.push(performance.now() - arrived);
    window.__tableSpans.push([arrived, performance.now()]);
    arrived = null;
  }).observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
}

const server = await startProgram({ settings: { welcomed: true } });
const browser = await launch();
try {
  const context = await browser.newContext({ baseURL: server.url, viewport: { width: 1280, height: 800 }, timezoneId: "UTC" });
  const page = await context.newPage();
  page.on("pageerror", (e) => console.error("page error:", e));
  await seedStorage(page, { "mrv.mode": "weather", "mrv.side.open": "0" });
  await page.addInitScript(watchTable);
  // The runs stretched to 500 leads; the real last lead of each cycle kept for the weather asks.
  const lastLead = new Map();
  await page.route(/\/api\/runs(\?|$)/, async (route) => {
    const response = await route.fetch();
    const runs = await response.json();
    for (const run of runs.loaded ?? []) {
      const last = run.leads.at(-1);
      lastLead.set(run.cycle.replace(/\D/g, "").slice(0, 10), last);
      const more = Array.from({ length: Math.max(0, tableRows - run.leads.length) }, (_, i) => last + 1 + i);
      run.leads = [...run.leads, ...more];
    }
    // Not the real answer's headers: its length no longer holds.
    await route.fulfill({ status: response.status(), json: runs });
  });
  await page.route("**/api/weather", async (route) => {
    const body = JSON.parse(route.request().postData());
    const cycle = body.cycle;
    const start = Date.UTC(+cycle.slice(0, 4), +cycle.slice(4, 6) - 1, +cycle.slice(6, 8), +cycle.slice(8, 10));
    const end = start + (lastLead.get(cycle) ?? 0) * 3_600_000;
    for (const p of body.points) p.time = new Date(Math.min(Date.parse(p.time), end)).toISOString();
    const response = await route.fetch({ postData: JSON.stringify(body) });
    await route.fulfill({ response });
  });
  await page.goto("/#overlay=0&particles=0&c=-30,40,3");
  await mapIdle(page);

  // The pointer over the sea, a grid of places about the middle of the map.
  const pointsOfRun = (r) =>
    Array.from({ length: movesPerRun }, (_, i) => [400 + ((i * 37 + r * 11) % 480), 250 + ((i * 23 + r * 7) % 300)]);
  await page.evaluate(() => {
    const canvas = window.mrv.map.getCanvas();
    const rect = canvas.getBoundingClientRect();
    canvas.dispatchEvent(new MouseEvent("mousemove", { clientX: rect.left + 500, clientY: rect.top + 300, bubbles: true }));
  });
  await page.locator(".readout .what", { hasText: "from" }).waitFor({ timeout: 30_000 });
  sayLoad("page_readout_move_ms");
  const moves = await profiled(page, "page_readout_move_ms", () => perMove(page, runs, pointsOfRun));
  figure("page_readout_move_ms", moves, "ms");

  // The table: the buoy dropped at a new place each run (the table empty between), the answer
  // filling the rows already drawn for the run's leads.
  await page.locator(".side-trigger").click();
  await page.locator(".weather-table").waitFor({ timeout: 30_000 });
  // Dropped through the address, taken away with Escape (an address without it keeps it).
  const setBuoy = (buoy) =>
    page.evaluate((buoy) => {
      const rest = window.location.hash.replace(/^#/, "").split("&").filter((kv) => kv && !kv.startsWith("buoy="));
      window.location.hash = [...rest, `buoy=${buoy}`].join("&");
    }, buoy);
  // The map's frames, counted inside each table's stretch: under load each one holds the main thread
  // while the GPU process draws it, and the rows wait behind it.
  await page.evaluate(() => {
    window.__frames = [];
    window.mrv.map.on("render", () => window.__frames.push(performance.now()));
  });
  sayLoad("page_weather_table_ms");
  await profiled(page, "page_weather_table_ms", async () => {
    for (let r = 0; r < runs + 1; r++) {
      await page.keyboard.press("Escape");
      await page.locator(".weather-table.empty").waitFor({ timeout: 30_000 });
      await setBuoy(`${(-40 + r).toFixed(3)},${(35 + r / 2).toFixed(3)}`);
      await page.waitForFunction((n) => window.__tableMs.length === n, r + 1, { timeout: 60_000 });
    }
  });
  const rows = await page.locator(".weather-table tr.row").count();
  if (rows !== tableRows) throw new Error(`the table has ${rows} rows, not ${tableRows}`);
  const tables = (await page.evaluate(() => window.__tableMs)).slice(1);
  figure("page_weather_table_ms", tables, "ms");
  const frames = await page.evaluate(() =>
    window.__tableSpans.slice(1).map(([from, to]) => window.__frames.filter((t) => t >= from && t <= to).length),
  );
  console.log(`map frames inside each table's stretch: ${frames.join(", ")}`);
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
