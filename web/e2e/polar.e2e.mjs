// The polar and speeds tabs in VR mode against the real program and its shipped rules: the polar
// asked once the boat, options or wind settle, the chart and its info rows, the speed table asked
// once per boat and options in its three views, the option titles and the sail that an option
// takes away. One page for the group: the map loads once.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { startProgram } from "./program.mjs";

let browser;
let server;
let context;
let page;
// Every GET of a polar or a table, with the node clock when it left.
const asked = [];

before(async () => {
  browser = await launch();
  server = await startProgram({ settings: { welcomed: true } });
  ({ context, page } = await freshPage(browser, server.url));
  page.on("request", (r) => {
    const u = new URL(r.url());
    if (/^\/api\/boats\/[^/]+\/(polar|table)$/.test(u.pathname)) asked.push({ path: `${u.pathname}${u.search}`, at: Date.now() });
  });
  // The shipped boats all have foils: the Class 40 loses its record here to show the default title.
  await page.route(
    (url) => url.pathname === "/api/boats",
    async (route) => {
      const answer = await route.fetch();
      const list = await answer.json();
      for (const b of list.boats) if (b.id === "class40") delete b.foil;
      await route.fulfill({ response: answer, json: list });
    },
  );
  await page.addInitScript(() => {
    if (sessionStorage.getItem("mrv-test-seeded")) return;
    sessionStorage.setItem("mrv-test-seeded", "1");
    const seed = {
      "mrv.mode": "vr",
      "mrv.race.none": "1",
      "mrv.theme": "dark",
      "mrv.hud.open": "1",
      "mrv.hud.tab": "router",
      "mrv.side.open": "1",
      "mrv.side.tab": "polar",
    };
    for (const [k, v] of Object.entries(seed)) localStorage.setItem(k, v);
  });
  await page.goto("/#overlay=0&particles=0&c=-30,35,3");
  await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout: 90_000 });
});
after(async () => {
  await context?.close();
  await browser?.close();
  await server?.stop();
});

const chart = () => page.locator(".polar-chart");
const polarAsked = () => asked.filter((a) => a.path.includes("/polar?"));
const tableAsked = () => asked.filter((a) => a.path.includes("/table?"));

async function chartSettled() {
  await page.waitForFunction(() => {
    const c = document.querySelector(".polar-chart");
    return c !== null && c.getAttribute("aria-busy") === "false";
  });
}

describe("the polar and speeds tabs", () => {
  test("the polar tab asks imoca's polar at 12 kt with the polar's options, then once per slider drag", async () => {
    await chartSettled();
    assert.deepEqual(
      polarAsked().map((a) => a.path),
      ["/api/boats/imoca/polar?tws=12.0&options=lhrfp"],
    );
    // A quick drag of the TWS slider: twelve steps 30 ms apart, as the slider itself sends them
    // (input events). Each step is its own task, so a request per step would leave.
    const last = await page.evaluate(
      () =>
        new Promise((done) => {
          const input = document.querySelector('input[aria-label="TWS"]');
          const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
          for (let i = 1; i <= 12; i++) {
            setTimeout(() => {
              set.call(input, String(12 + i * 0.5));
              input.dispatchEvent(new Event("input", { bubbles: true }));
              if (i === 12) done(Date.now());
            }, i * 30);
          }
        }),
    );
    await page.waitForFunction(() => document.querySelector(".polar-chart")?.getAttribute("aria-busy") === "false");
    const after = polarAsked().slice(1);
    assert.equal(after.length, 1, JSON.stringify(after));
    assert.equal(after[0].path, "/api/boats/imoca/polar?tws=18.0&options=lhrfp");
    const wait = after[0].at - last;
    // Not before its 120 ms wait; the upper bound only rules out a request tied to something else:
    // a page drawing in software on a loaded machine runs its timers whole frames late.
    assert.ok(wait >= 100 && wait < 5000, `asked ${wait} ms after the last move`);
    const shown = await page.locator(".polar-tws").textContent();
    assert.equal(shown, `${new URL(after[0].path, server.url).searchParams.get("tws")} kt`);
  });

  test("the chart: the envelope, the marker at TWA 60 and the info rows; the arrow keys move it", async () => {
    // Back to 12 kt through the address, as a shared link would.
    await page.evaluate(() => {
      window.location.hash = `${window.location.hash.replace(/&?ptws=[\d.]+/, "")}&ptws=12`;
    });
    await page.waitForFunction(() => document.querySelector(".polar-tws")?.textContent === "12.0 kt");
    await chartSettled();
    assert.equal(await chart().getAttribute("aria-valuenow"), "60");
    assert.ok((await page.locator(".polar-chart .envelope path").count()) >= 2, "the envelope in several sails");
    assert.ok((await page.locator(".polar-chart .envelope text").count()) >= 1, "short codes on the envelope");
    assert.ok((await page.locator(".polar-chart .sail-curve").count()) >= 5, "the boat's sails");
    const twaRow = await page.locator('[data-row="twa"]').innerText();
    assert.match(twaRow, /60°/);
    assert.match(await page.locator('[data-row="vmg"]').innerText(), /^VMG \d+\.\d kt upwind$/);
    assert.match(await page.locator('[data-row="best"]').innerText(), /top \d+\.\d kt at \d+°.*↑ .*↓ /s);
    assert.equal(await page.locator('[data-row="sails"] [data-best="yes"]').count(), 1);
    await shot(page, "polar-chart");
    // A press and a drag on the chart move the marker to the angle under the pointer.
    const box = await chart().boundingBox();
    const at = (twa, r) => {
      const k = box.width / 232;
      return [box.x + (40 + r * Math.sin((twa * Math.PI) / 180)) * k, box.y + (174 - r * Math.cos((twa * Math.PI) / 180)) * k];
    };
    await page.mouse.move(...at(90, 100));
    await page.mouse.down();
    assert.equal(await chart().getAttribute("aria-valuenow"), "90");
    await page.mouse.move(...at(120, 100), { steps: 4 });
    await page.mouse.up();
    assert.equal(await chart().getAttribute("aria-valuenow"), "120");
    assert.match(await page.locator('[data-row="vmg"]').innerText(), /^VMG \d+\.\d kt downwind$/);
    for (let i = 0; i < 6; i++) await page.keyboard.press("Shift+ArrowLeft");
    assert.equal(await chart().getAttribute("aria-valuenow"), "60");
    await chart().focus();
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Shift+ArrowRight");
    assert.equal(await chart().getAttribute("aria-valuenow"), "71");
    await page.keyboard.press("Shift+ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    assert.equal(await chart().getAttribute("aria-valuenow"), "60");
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.polar.twa")), "60");
    // Every sail in the "all" mode, then the envelope alone.
    const before = polarAsked().length;
    await page.getByRole("button", { name: "all seven sails" }).click();
    await chartSettled();
    await page.getByRole("button", { name: "all seven sails" }).click();
    assert.equal(await page.locator(".polar-chart .sail-curve").count(), 0);
    assert.equal(polarAsked().length, before, "imoca's options hold every sail: no second request");
    await page.getByRole("button", { name: "the boat's sails" }).click();
  });

  test("the speeds tab asks the table once for the boat and options; its sail, speed and table views", async () => {
    await page.getByRole("tab", { name: "speeds" }).click();
    await page.waitForSelector(".speeds-chart");
    await page.getByRole("tab", { name: "polar" }).click();
    await page.getByRole("tab", { name: "speeds" }).click();
    await page.waitForSelector(".speeds-chart");
    assert.deepEqual(
      tableAsked().map((a) => a.path),
      ["/api/boats/imoca/table?options=lhrfp&twaStep=5&twsStep=1&twsMax=40"],
    );
    assert.ok((await page.locator(".speeds-chart .region-label").count()) >= 3, "the sail regions labelled");
    // The cell of TWA 60° (row 12) and 20 kt (column 20): its middle, in the chart's units (cells
    // of 6 × 7.5 from 26, 6 in a chart of 276 wide) scaled to the drawn chart.
    const heat = page.locator(".speeds-chart");
    const k = (await heat.boundingBox()).width / 276;
    await heat.hover({ position: { x: (26 + 20 * 6 + 3) * k, y: (6 + 12 * 7.5 + 3.75) * k } });
    assert.match(await page.locator(".speeds-hover").innerText(), /^60° · 20 kt: \d+\.\d kt, [A-Z]/);
    await shot(page, "speeds-sail");
    await page.getByRole("button", { name: "speed", exact: true }).click();
    assert.equal(await page.locator(".speeds-ramp i").count(), 13);
    await page.getByRole("button", { name: "table", exact: true }).click();
    assert.equal(await page.locator(".speeds-numbers th").first().innerText(), "TWA \\ kt");
    assert.equal(await page.locator(".speeds-numbers thead th").count(), 22);
    assert.equal(await page.locator(".speeds-numbers td[data-near]").count(), 1);
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.polar.heat")), "table");
    await shot(page, "speeds-table");
    // A click on a cell puts the chart's TWA and TWS there.
    await page.locator(".speeds-numbers tbody tr").nth(18).locator("td").nth(5).click();
    assert.equal(await page.locator(".polar-tws").textContent(), "10.0 kt");
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.polar.twa")), "90");
    assert.equal(tableAsked().length, 1);
  });

  test("the foils' title of a boat without a foil record, and of imoca", async () => {
    const foils = page.locator('button[data-option="foil"]');
    assert.equal(await foils.getAttribute("title"), "foils: up to × 1.084 at TWA 70 to 140° and TWS 16 to 35 kt");
    const asking = page.waitForRequest((r) => new URL(r.url()).pathname === "/api/boats/class40/table");
    await page.locator('select[aria-label="boat"]').selectOption("class40");
    assert.equal(await foils.getAttribute("title"), "foils: up to × 1.04 at TWA 80 to 160° and TWS 16 to 35 kt");
    await asking;
    assert.equal(tableAsked().at(-1).path, "/api/boats/class40/table?options=lhrfp&twaStep=5&twsStep=1&twsMax=40");
    await page.locator('select[aria-label="boat"]').selectOption("imoca");
  });

  test("turning reach off while Code 0 is chosen puts the sail back to auto", async () => {
    const sail = page.locator('select[aria-label="the sail at the start"]');
    await sail.selectOption("code0");
    await page.getByRole("tab", { name: "polar" }).click();
    await chartSettled();
    assert.match(await page.locator('[data-row="chosen"]').innerText(), /^Code 0 chosen$/);
    await page.locator('button[data-option="reach"]').click();
    assert.equal(await sail.inputValue(), "auto");
    assert.equal(await page.locator('button[data-option="reach"]').getAttribute("aria-pressed"), "false");
    await page.waitForFunction(() => document.querySelector('[data-row="chosen"]') === null);
    await chartSettled();
    assert.equal(polarAsked().at(-1).path, "/api/boats/imoca/polar?tws=10.0&options=lhfp");
  });

  test("k and the boat's polar button close and open the polar tab", async () => {
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press("k");
    assert.equal(await page.locator(".side-panel").count(), 0);
    await page.keyboard.press("k");
    assert.equal(await page.getByRole("tab", { name: "polar" }).getAttribute("aria-selected"), "true");
    await page.getByRole("tab", { name: "speeds" }).click();
    await page.locator('button[data-action="polar"]').click();
    assert.equal(await page.getByRole("tab", { name: "polar" }).getAttribute("aria-selected"), "true");
    await page.locator('button[data-action="polar"]').click();
    assert.equal(await page.locator(".side-panel").count(), 0);
  });
});
