// The boat's figures, headless chromium against the real program and its shipped rules, VR mode:
// page_polar_chart_ms, the main thread's time from the IMOCA's polar answer to its chart drawn in
// the "all" mode (a new wind speed each run: the answer is held until the page is quiet, then let
// through); page_speed_table_ms, the main thread's time to draw the 37 × 41 speed table in each of
// its three views ("show": sail, speed, table), the slowest of the three each run. Beside them, not
// as a figure: the chart with the options lacking light, heavy and reach (a second answer, five
// sails dashed).
// Usage: node bench/page/polar_bench.mjs [RUNS]; MRV_BUILD_DIR names the C++ build;
// MRV_BENCH_PROFILE=FILE keeps a CPU profile of each timed stretch.
import { launch, seedStorage } from "../../web/e2e/browser.mjs";
import { startProgram } from "../../web/e2e/program.mjs";
import { figure } from "./support/figure.mjs";
import { load, mainThread, partsText, twoFrames } from "./support/trace_time.mjs";

const runs = Number(process.argv[2] ?? 9);
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
// A wind speed to 0.1 kt for each run, none twice in a row.
const twsOfRun = (i) => Math.round((8 + i * 0.7) * 10) / 10;
const range = (v) => `median ${median(v).toFixed(1)} ms (${Math.min(...v).toFixed(1)} to ${Math.max(...v).toFixed(1)})`;
// Timed stretches: their wall time, and their thread time beside it.
const spread = (t) => `${range(t.map((x) => x.ms))}; cpu ${range(t.map((x) => x.cpu))}`;
const walls = (t) => t.map((x) => x.ms);
// The stretch nearest the median, in parts.
const typical = (t) => partsText([...t].sort((a, b) => a.ms - b.ms)[Math.floor(t.length / 2)]);

const server = await startProgram({ settings: { welcomed: true } });
const browser = await launch();
try {
  const context = await browser.newContext({ baseURL: server.url, viewport: { width: 1280, height: 800 }, timezoneId: "UTC" });
  const page = await context.newPage();
  page.on("pageerror", (e) => console.error("page error:", e));
  // The polar answers, asked of the program as they leave and handed to the page only when let
  // through, so that the timed stretch holds the page's work and not the program's.
  let gate = null;
  const held = [];
  await page.route(
    (url) => /^\/api\/boats\/[^/]+\/polar$/.test(url.pathname),
    async (route) => {
      const response = await route.fetch();
      if (gate) {
        held.push(route.request().url());
        await gate.promise;
      }
      // A request the page gave up (a newer wind speed) has nobody to answer.
      await route.fulfill({ response }).catch(() => {});
    },
  );
  const hold = () => {
    held.length = 0;
    let open;
    gate = { promise: new Promise((r) => (open = r)) };
    gate.open = open;
  };
  const letThrough = () => {
    gate?.open();
    gate = null;
  };
  const heldCount = async (n) => {
    for (let i = 0; held.length < n; i++) {
      if (i > 2000) throw new Error(`${held.length} polar answers held, ${n} awaited`);
      await new Promise((r) => setTimeout(r, 5));
    }
  };

  await seedStorage(page, {
      "mrv.mode": "vr",
      "mrv.race.none": "1",
      "mrv.theme": "dark",
      "mrv.hud.open": "0",
      "mrv.side.open": "1",
      "mrv.side.tab": "polar",
      "mrv.polar.sails": "all",
      "mrv.polar.heat": "table",
    });
  await page.goto("/#overlay=0&particles=0&c=-30,35,3&ptws=12");
  await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 120_000 });
  const drawn = (tws) =>
    page.waitForFunction(
      (t) => document.querySelector(".polar-tws")?.textContent === t && document.querySelector(".polar-chart")?.getAttribute("aria-busy") === "false",
      `${tws.toFixed(1)} kt`,
      { timeout: 60_000 },
    );
  await drawn(12);
  const main = await mainThread(page);
  console.log(`the page's main thread over a second with nothing asked: ${partsText(await main.quiet())}`);

  // The chart for a new wind speed: the answers held until the page is quiet, then timed from
  // their arrival to the chart drawn with them.
  const setTws = (tws) =>
    page.evaluate((t) => {
      window.location.hash = `${window.location.hash.replace(/&?ptws=[\d.]+/, "")}&ptws=${t}`;
    }, tws);
  const setOptions = async (opt) => {
    const answered = page.waitForResponse((r) => new URL(r.url()).pathname.endsWith("/polar"));
    await page.evaluate((o) => {
      window.location.hash = `${window.location.hash.replace(/&?opt=[a-z-]+/, "")}${o ? `&opt=${o}` : ""}`;
    }, opt);
    await answered;
    await page.waitForFunction(() => document.querySelector(".polar-chart")?.getAttribute("aria-busy") === "false");
  };
  async function chartRuns(answers) {
    const times = [];
    for (let i = 0; i < runs + 1; i++) {
      const tws = twsOfRun(i);
      hold();
      await setTws(tws);
      await heldCount(answers);
      await page.evaluate(twoFrames);
      const t = await main.time(async () => {
        letThrough();
        await drawn(tws);
        await page.evaluate(twoFrames);
      });
      // The first run warms the page's code paths; it is not counted.
      if (i > 0) times.push(t);
    }
    const curves = await page.locator(".polar-chart .sail-curve").count();
    const dashed = await page.locator(".polar-chart .sail-curve.dashed").count();
    if (curves !== 7) throw new Error(`${curves} sail curves drawn in the "all" mode, not 7`);
    return { times, dashed };
  }
  const all = await chartRuns(1);
  await setOptions("fpwmjca");
  const lacking = await chartRuns(2);
  console.log(`chart, options lacking light, heavy and reach (2 answers, ${lacking.dashed} sails dashed): ${spread(lacking.times)}`);
  console.log(`  typical: ${typical(lacking.times)}`);
  await setOptions("");

  console.log(`load: ${load()}`);
  console.log(`chart, all ten options (1 answer, the seven sails the boat's own): ${spread(all.times)}`);
  console.log(`  typical: ${typical(all.times)}`);
  figure("page_polar_chart_ms", walls(all.times), "ms");

  // The speed table: each view drawn in turn by its "show" button, from the one before it.
  await page.getByRole("tab", { name: "speeds" }).click();
  await page.locator(".speeds-numbers").waitFor({ timeout: 60_000 });
  const cells = await page.evaluate(() => document.querySelectorAll(".speeds-numbers tbody tr").length);
  const views = { sail: [], speed: [], table: [] };
  const perRun = [];
  for (let i = 0; i < runs + 1; i++) {
    let slowest = null;
    for (const [k, view] of ["sail", "speed", "table"].entries()) {
      await page.evaluate(twoFrames);
      const t = await main.time(() =>
        page.evaluate(async (k) => {
          document.querySelectorAll(".speeds-tab .polar-toggles button")[k].click();
          await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        }, k),
      );
      const shown = await page.evaluate(() => ({
        paths: document.querySelectorAll(".speeds-chart .cells path").length,
        labels: document.querySelectorAll(".speeds-chart .region-label").length,
        ramp: document.querySelectorAll(".speeds-ramp i").length,
        numbers: document.querySelectorAll(".speeds-numbers td").length,
      }));
      const right =
        view === "table"
          ? shown.numbers === 37 * 21
          : shown.paths >= 2 && (view === "sail" ? shown.labels >= 3 : shown.ramp === 13 && shown.labels === 0);
      if (!right) throw new Error(`the ${view} view drew ${JSON.stringify(shown)}`);
      if (i > 0) views[view].push(t);
      if (!slowest || t.ms > slowest.ms) slowest = t;
    }
    if (i > 0) perRun.push(slowest);
  }
  console.log(`speed table of ${cells} TWA rows by 41 TWS columns`);
  for (const [view, times] of Object.entries(views)) console.log(`view ${view}: ${spread(times)}\n  typical: ${typical(times)}`);
  console.log(`slowest view of each run: ${spread(perRun)}`);
  console.log(`load: ${load()}`);
  figure("page_speed_table_ms", walls(perRun), "ms");
  await main.close();
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
