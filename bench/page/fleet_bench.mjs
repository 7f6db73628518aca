// The fleet's figures, headless chromium against the real program (the fixture's races, VR mode,
// the router following the game's boat): a fleet of 5 000 boats posted as mrv_bench_game posts it
// (every key of a boat, two track points each), from 127.0.0.1 with the extension's Origin.
// page_fleet_draw_ms: the main thread's time from the fleet's answer to its layer drawn with it, each
// run a fleet whose every boat has moved since the last (a newer boat each run makes the page ask
// again; the answer is held until the page is quiet, then let through), the whole world in view on
// the Mercator map. Beside it, not a figure: the same fleet asked again unchanged. page_finder_ms:
// the main thread's time of one finder search over the 5 000 names, from the text typed to its rows
// drawn; beside it, the same typed into a bare input of the page.
// Usage: node bench/page/fleet_bench.mjs [RUNS]; MRV_BUILD_DIR names the C++ build;
// MRV_BENCH_PROFILE=FILE keeps a CPU profile of each timed stretch.
import { launch, seedStorage } from "../../web/e2e/browser.mjs";
import { settle } from "../../web/e2e/map.mjs";
import { startProgram } from "../../web/e2e/program.mjs";
import { figure } from "./support/figure.mjs";
import { load, mainThread, partsText, twoFrames } from "./support/trace_time.mjs";

const runs = Number(process.argv[2] ?? 9);
const boats = 5_000;
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const range = (v) => `median ${median(v).toFixed(1)} ms (${Math.min(...v).toFixed(1)} to ${Math.max(...v).toFixed(1)})`;
// Timed stretches: their wall time, and their thread time beside it.
const spread = (t) => `${range(t.map((x) => x.ms))}; cpu ${range(t.map((x) => x.cpu))}`;
const walls = (t) => t.map((x) => x.ms);
// The stretch nearest the median, in parts.
const typical = (t) => partsText([...t].sort((a, b) => a.ms - b.ms)[Math.floor(t.length / 2)]);
const iso = (ms) => new Date(ms).toISOString().replace(/\.\d+Z$/, "Z");

// The fleet of mrv_bench_game: spread over the globe, every key of a boat, a short track each; at
// each further step every boat a little further on.
function fleetBody(now, step = 0) {
  const round = (x, d) => Number(x.toFixed(d));
  const list = [];
  for (let i = 0; i < boats; i++) {
    const lat = round(-60 + (120 * i) / boats + step * 0.02, 6);
    const lon = round(-180 + (360 * ((i * 7919) % boats)) / boats + step * 0.03, 6);
    list.push({
      userId: `5f0c${i.toString(16).padStart(20, "0")}`,
      name: `Skipper ${i}`,
      lat,
      lon,
      heading: (i * 37) % 360,
      speed: round(8 + (i % 100) * 0.1, 2),
      twa: -150 + (i % 300),
      tws: round(5 + (i % 200) * 0.1, 2),
      sail: 1 + (i % 7),
      kind: "normal",
      state: "racing",
      rank: i + 1,
      team: false,
      followed: i % 50 === 0,
      calcTime: iso(now),
      track: [0, 1].map((p) => ({ ts: now - (2 - p) * 600_000, lat: round(lat - p * 0.01, 6), lon: round(lon - p * 0.01, 6) })),
    });
  }
  return { boats: list };
}

const server = await startProgram({ settings: { welcomed: true }, fixture: ["--races"] });
async function extensionPost(path, body) {
  const r = await fetch(`${server.url}${path}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", Origin: "chrome-extension://abcdefghijklmnopabcdefghijklmnop" },
    body: JSON.stringify(body),
  });
  if (!r.ok) throw new Error(`POST ${path} answered ${r.status}: ${await r.text()}`);
}
// The player's boat in the fixture's race 779_1; each post a newer calculation.
let calcMinutes = 60;
const postBoat = () =>
  extensionPost("/api/game/boat", {
    userId: "me",
    name: "Skipper",
    race: "779_1",
    lat: 45.5,
    lon: -27,
    heading: 90,
    speed: 12,
    tws: 16,
    twa: 150,
    sail: 2,
    autosail: true,
    options: ["foil", "hull"],
    stamina: 80,
    calcTime: iso(Date.now() - --calcMinutes * 6_000),
    source: "game",
  });

const browser = await launch();
try {
  const context = await browser.newContext({ baseURL: server.url, viewport: { width: 1280, height: 800 }, timezoneId: "UTC" });
  const page = await context.newPage();
  page.on("pageerror", (e) => console.error("page error:", e));
  let gate = null;
  const held = [];
  await page.route(
    (url) => url.pathname === "/api/game/fleet",
    async (route) => {
      const response = await route.fetch();
      if (gate) {
        held.push(route.request().url());
        await gate.promise;
      }
      await route.fulfill({ response }).catch(() => {});
    },
  );
  await seedStorage(page, {
      "mrv.mode": "vr",
      "mrv.theme": "dark",
      "mrv.hud.open": "0",
      "mrv.race": "779_1",
    });
  await page.goto("/#overlay=0&particles=0&proj=mercator&c=0,0,1.3");
  await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 120_000 });
  const readBoatNow = async () => {
    const read = page.waitForResponse((r) => new URL(r.url()).pathname === "/api/game/boat");
    await page.evaluate(() => document.dispatchEvent(new Event("visibilitychange")));
    await read;
  };
  await postBoat();
  await readBoatNow();
  // The page knows the boat once the follow button no longer says the game is not open.
  await page
    .waitForFunction(() => !/not open/.test(document.querySelector(".follow-button")?.getAttribute("data-tip") ?? "not open"), null, {
      timeout: 30_000,
    })
    .catch(async (e) => {
      throw new Error(`the page has no boat: "${await page.locator(".follow-button").getAttribute("data-tip")}"`, { cause: e });
    });
  await page.locator(".follow-button").click();
  await page.waitForFunction(() => document.querySelector(".follow-button")?.getAttribute("aria-pressed") === "true", null, {
    timeout: 30_000,
  });
  const body = fleetBody(Date.now());
  console.log(`fleet post: ${JSON.stringify(body).length} bytes, ${boats} boats`);
  await extensionPost("/api/game/fleet", body);
  // Back to the whole world, should anything have moved the map.
  await page.evaluate(() => window.mrv.map.jumpTo({ center: [0, 0], zoom: 1.3 }));
  await settle(page);
  const main = await mainThread(page);
  console.log(`the page's main thread over a second with nothing asked: ${partsText(await main.quiet())}`);

  // Resolves once the fleet's layer is given the boats and the map has drawn them.
  const watchFleet = () =>
    page.evaluate((n) => {
      const map = window.mrv.map;
      window.__fleetDrawn = new Promise((resolve) => {
        const hulls = map.getLayer("game-fleet-boats").implementation;
        const { setMarks } = hulls;
        hulls.setMarks = function (marks, ...rest) {
          const r = setMarks.call(this, marks, ...rest);
          if (marks.length === n) {
            hulls.setMarks = setMarks;
            map.once("idle", () => requestAnimationFrame(() => requestAnimationFrame(resolve)));
          }
          return r;
        };
      });
    }, boats);
  // A newer boat makes the page ask for the fleet; its answer is held until the page is quiet, then
  // let through while the main thread is timed until `done`.
  const askAgain = async (done) => {
    held.length = 0;
    let open;
    gate = { promise: new Promise((r) => (open = r)) };
    await postBoat();
    await readBoatNow();
    while (held.length === 0) await new Promise((r) => setTimeout(r, 5));
    await settle(page);
    return main.time(async () => {
      open();
      gate = null;
      await done();
    });
  };
  // Where the map's layer has the first boat and the last.
  const ends = () =>
    page.evaluate(() => {
      const marks = window.mrv.map.getLayer("game-fleet-boats").implementation.current;
      const at = (id) => {
        const m = marks.find((x) => x.id === id);
        return m && [m.lon, m.lat];
      };
      return [at("5f0c00000000000000000000"), at(`5f0c${(4999).toString(16).padStart(20, "0")}`)];
    });
  // The first fleet drawn, untimed.
  await watchFleet();
  await postBoat();
  await readBoatNow();
  await page.evaluate(() => window.__fleetDrawn);
  const draws = [];
  for (let i = 0; i < runs + 1; i++) {
    const moved = fleetBody(Date.now(), i + 1);
    await extensionPost("/api/game/fleet", moved);
    await watchFleet();
    const t = await askAgain(() => page.evaluate(() => window.__fleetDrawn));
    if (i > 0) draws.push(t);
    if (i === 0) {
      const shown = await page.evaluate(() => window.mrv.map.getLayer("game-fleet-boats").implementation.shown().length);
      console.log(`${shown} of the ${boats} boats drawn in view`);
      if (shown < boats * 0.9) throw new Error(`only ${shown} boats drawn`);
    }
    const want = [moved.boats[0], moved.boats[boats - 1]].map((b) => [b.lon, b.lat]);
    const got = await ends();
    if (JSON.stringify(got) !== JSON.stringify(want)) throw new Error(`the map has the boats at ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
  }
  // The same fleet asked again: timed to its answer taken and two frames after.
  const same = [];
  for (let i = 0; i < runs + 1; i++) {
    const t = await askAgain(async () => {
      await page.waitForResponse((r) => new URL(r.url()).pathname === "/api/game/fleet");
      await page.evaluate(() => new Promise((r) => setTimeout(r, 200)));
      await page.evaluate(twoFrames);
    });
    if (i > 0) same.push(t);
  }
  console.log(`load: ${load()}`);
  console.log(`fleet drawn: ${spread(draws)}\n  typical: ${typical(draws)}`);
  console.log(`the same fleet asked again: ${spread(same)}\n  typical: ${typical(same)}`);
  figure("page_fleet_draw_ms", walls(draws), "ms");

  // The finder: each search typed at once into an emptied box, timed to its rows drawn.
  await page.keyboard.press("Control+f");
  await page.locator(".fleet-finder input").waitFor();
  const searches = { s: "Skipper 0", "skipper 4": "Skipper 4", "per 12": "Skipper 12", "SKIPPER 1234": "Skipper 1234", "kippér 49": "Skipper 49" };
  const perSearch = Object.fromEntries(Object.keys(searches).map((q) => [q, []]));
  const finds = [];
  // A text typed at once into an input of the page, up to two frames after.
  const typeInto = (selector, text) =>
    page.evaluate(
      async ([s, t]) => {
        const input = document.querySelector(s);
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, t);
        input.dispatchEvent(new Event("input", { bubbles: true }));
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      },
      [selector, text],
    );
  // The main thread's time of one text typed into an emptied input.
  const timeTyping = async (selector, text) => {
    await typeInto(selector, "");
    await page.evaluate(twoFrames);
    return main.time(() => typeInto(selector, text));
  };
  for (let i = 0; i < runs + 1; i++) {
    for (const [q, first] of Object.entries(searches)) {
      const t = await timeTyping(".fleet-finder input", q);
      const row = await page.evaluate(() => document.querySelector(".fleet-finder li button")?.firstChild?.textContent ?? null);
      if (row !== first) throw new Error(`"${q}" found ${row} first, not ${first}`);
      if (i > 0) {
        perSearch[q].push(t);
        finds.push(t);
      }
    }
  }
  for (const [q, times] of Object.entries(perSearch)) console.log(`search "${q}": ${spread(times)}\n  typical: ${typical(times)}`);
  // Beside it, not a figure: the same searches typed the same way into a bare input of the page
  // (no listener, nothing to draw but its text), what any text typed costs on this page here.
  await page.evaluate(() => {
    const bare = document.createElement("input");
    bare.id = "bench-bare-input";
    bare.type = "search";
    bare.style.cssText = "position: fixed; z-index: 41; top: 56px; left: 8px; width: 300px;";
    document.body.append(bare);
  });
  const bare = [];
  for (let i = 0; i < runs + 1; i++) {
    for (const q of Object.keys(searches)) {
      const t = await timeTyping("#bench-bare-input", q);
      if (i > 0) bare.push(t);
    }
  }
  await page.evaluate(() => document.getElementById("bench-bare-input").remove());
  console.log(`the same typed into a bare input: ${spread(bare)}\n  typical: ${typical(bare)}`);
  console.log(`load: ${load()}`);
  figure("page_finder_ms", walls(finds), "ms");
  await main.close();
  await context.close();
} finally {
  await browser.close();
  await server.stop();
}
