// The lab plugins against the real program: the desktop program reads the lab of its default data
// folder, so the plugins are written there; the page lists them, loads the usable ones, gives their
// tools keys by the lab's rules, draws their dialogs and survives the ones that fail.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { program, startProgram } from "./program.mjs";

const icon = (colour) => `<svg viewBox="0 0 16 16" width="16" height="16"><circle cx="8" cy="8" r="6" fill="${colour}"/></svg>`;

// Each plugin: its plugin.json and its module's text.
const plugins = {
  alpha: {
    manifest: { title: "Alpha tools", version: "0.3", entry: "src/main.js", host: 1 },
    code: `export default function start(host) {
  window.__lab = { states: 0, times: 0 };
  host.on("state", () => window.__lab.states++);
  host.on("time", () => window.__lab.times++);
  host.addTool({ id: "wind", title: "Alpha wind", key: "W", icon: ${JSON.stringify(icon("#2a9d8f"))}, onClick: () => {
    host.openDialog({ title: "Alpha's dialog", render: (box) => {
      box.innerHTML = "<p class='alpha-text'>drawn by alpha</p>";
      return () => (window.__lab.closed = true);
    } });
  } });
  host.addTool({ id: "route", title: "Alpha route", key: "r", icon: ${JSON.stringify(icon("#e76f51"))}, onClick: () => {} });
  host.addTool({ id: "pair", title: "Alpha pair", key: "ab", onClick: () => {} });
  host.addTool({ id: "quick", title: "Alpha quick", key: "q", onClick: () => {
    window.__lab.done = (async () => {
      const s = host.state();
      window.__lab.same = s === host.state();
      window.__lab.mode = s.mode;
      window.__lab.bad = await host.api.get("/api/../x").then(() => "answered", (e) => e.message);
      window.__lab.posted = await host.api.post("/api/route").then(() => "answered", (e) => e.message);
      host.setTime(window.__labSetTo);
    })();
  } });
  window.__labReady = true;
}
`,
  },
  beta: {
    manifest: { title: "Beta", entry: "index.js", host: 1 },
    // Beta adds its tools once alpha has: the second to ask for q is beta.
    code: `export default async function (host) {
  while (!window.__labReady) await host.api.get("/api/app");
  host.addTool({ id: "also-q", title: "Beta q", key: "q", onClick: () => {} });
  host.addTool({ id: "draw", title: "Beta draws badly", key: "y", onClick: () =>
    host.openDialog({ title: "Beta's dialog", render: () => { throw new Error("no canvas here"); } }) });
}
`,
  },
  later: { manifest: { entry: "index.js", host: 2 }, code: "export default function () {}\n" },
  boom: { manifest: { entry: "index.js", host: 1 }, code: 'throw new Error("the module broke");\n' },
};

function writeLab(home) {
  const lab = join(home, ".local", "share", "com.marovane.marovane", "lab");
  for (const [name, p] of Object.entries(plugins)) {
    const dir = join(lab, name);
    mkdirSync(join(dir, "src"), { recursive: true });
    writeFileSync(join(dir, "plugin.json"), JSON.stringify(p.manifest));
    writeFileSync(join(dir, p.manifest.entry), p.code);
  }
}

describe("the lab plugins", { skip: program !== "marovane" && "the desktop program's default lab" }, () => {
  let server;
  let browser;
  let context;
  let page;
  const calls = [];
  const warnings = [];
  const pageErrors = [];
  before(async () => {
    server = await startProgram({ settings: { welcomed: true } });
    writeLab(server.home);
    browser = await launch();
    ({ context, page } = await freshPage(browser, server.url));
    // In the shell, for the settings' Lab row.
    await page.addInitScript(() => {
      window.__MRV_APP__ = true;
      localStorage.setItem("mrv.mode", "vr");
      localStorage.setItem("mrv.race.none", "1");
    });
    // No map drawing: with the page's clock standing still the checks answer at once.
    const t0 = Date.parse("2026-12-15T12:00:00Z");
    await page.clock.install({ time: t0 });
    await page.clock.pauseAt(t0 + 1000);
    page.on("request", (r) => {
      const u = new URL(r.url());
      if (u.pathname.startsWith("/api/")) calls.push({ call: `${r.method()} ${u.pathname}`, body: r.postData() });
    });
    page.on("pageerror", (e) => pageErrors.push(String(e)));
    page.on("console", (m) => {
      if (m.text().startsWith("lab plugin")) warnings.push(`${m.type()} ${m.text()}`);
    });
    await page.goto("/");
    await page.getByRole("group", { name: "lab plugins" }).waitFor();
    await page.waitForFunction(() => document.querySelectorAll(".lab-tool").length === 6);
  });
  after(async () => {
    await context?.close();
    await browser?.close();
    await server?.stop();
  });

  test("one list, the usable modules only, keys by the lab's rules and every plugin's state", async () => {
    const lab = calls.filter((c) => c.call.startsWith("GET /api/lab"));
    assert.equal(lab[0].call, "GET /api/lab");
    assert.deepEqual(
      lab
        .slice(1)
        .map((c) => c.call)
        .sort(),
      ["GET /api/lab/alpha/src/main.js", "GET /api/lab/beta/index.js", "GET /api/lab/boom/index.js"],
    );
    assert.equal(lab.filter((c) => c.call === "GET /api/lab").length, 1);
    const tips = await page.locator(".lab-tool").evaluateAll((els) => els.map((e) => e.dataset.tip));
    assert.deepEqual(tips, [
      "Alpha wind, from the lab plugin alpha (w)",
      "Alpha route, from the lab plugin alpha",
      "Alpha pair, from the lab plugin alpha",
      "Alpha quick, from the lab plugin alpha (q)",
      "Beta q, from the lab plugin beta",
      "Beta draws badly, from the lab plugin beta (y)",
    ]);
    assert.ok(warnings.includes("warning lab plugin alpha: the key r is the page's, route has none"), warnings.join("\n"));
    assert.ok(warnings.includes("warning lab plugin beta: the key q is taken, also-q has none"), warnings.join("\n"));
    assert.ok(warnings.includes("warning lab plugin later: needs host 2, this page has 1"), warnings.join("\n"));
    assert.ok(warnings.includes("info lab plugin alpha 0.3 loaded"), warnings.join("\n"));
    assert.equal(warnings.filter((w) => w.includes("the key ab")).length, 0);

    await page.locator("body").press("?");
    const help = page.getByRole("dialog", { name: "Help" });
    await help.waitFor();
    assert.equal(await help.getByRole("navigation").getByRole("button").last().textContent(), "Lab");
    const rows = help.locator('[data-section="lab"] li');
    // In the lab folder's order, which is the file system's.
    assert.deepEqual((await rows.allTextContents()).map((t) => t.trim()).sort(), [
      "Alpha tools alpha 0.3 · loaded · w Alpha wind · q Alpha quick",
      "Beta beta · loaded · y Beta draws badly",
      "boom boom · failed: Error: the module broke",
      "later later · needs host 2, this app has 1",
    ]);
    await help.getByRole("button", { name: "Lab" }).click();
    await page.clock.runFor(1000);
    await shot(page, "lab-help");
    await page.keyboard.press("Escape");
    await help.waitFor({ state: "detached" });

    await page.evaluate(() => window.dispatchEvent(new CustomEvent("mrv:app", { detail: { open: "settings" } })));
    const settings = page.getByRole("dialog", { name: "Settings" });
    const row = settings.locator('[data-row="lab"]');
    await row.waitFor();
    assert.equal(await row.locator("li").count(), 4);
    assert.match(await row.textContent(), /reload the page \(Reload in the app's menu\)/);
    await page.keyboard.press("Escape");
    await settings.waitFor({ state: "detached" });
  });

  test("a tool's key, its dialog and its clean-up; a dialog that fails to draw says why", async () => {
    await page.locator("body").press("w");
    const dialog = page.getByRole("dialog", { name: "Alpha's dialog" });
    await dialog.locator(".alpha-text").waitFor();
    assert.match(await dialog.locator(".lab-from").textContent(), /alpha/);
    await shot(page, "lab-dialog");
    // Keys stop at the dialog: t would open the side panel.
    await page.keyboard.press("t");
    assert.equal(await page.locator(".side-panel").count(), 0);
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => window.__lab.closed), true);

    await page.locator("body").press("y");
    const bad = page.getByRole("dialog", { name: "Beta's dialog" });
    await bad.getByText("the plugin failed to draw its dialog: Error: no canvas here").waitFor();
    await bad.getByRole("button", { name: "close" }).click();
    await bad.waitFor({ state: "detached" });
    // The page goes on: its own keys still act.
    await page.locator("body").press("t");
    await page.locator(".side-panel").waitFor();
    await page.locator("body").press("t");
  });

  test("the state is one object, API calls stay under /api/, a POST without body sends null, setTime moves the time", async () => {
    // A time 3 h 7 min 30 s into the shown run.
    const runs = await (await fetch(`${server.url}/api/runs`)).json();
    const c = runs.loaded.at(-1).cycle;
    const cycle = /^\d{10}$/.test(c) ? Date.UTC(+c.slice(0, 4), +c.slice(4, 6) - 1, +c.slice(6, 8), +c.slice(8, 10)) : Date.parse(c);
    const wanted = new Date(cycle + (3 * 60 + 7) * 60_000);
    await page.evaluate((t) => (window.__labSetTo = t), new Date(wanted.getTime() + 30_000).toISOString());
    const before = calls.length;
    const timesBefore = await page.evaluate(() => window.__lab.times);
    await page.getByRole("button", { name: "Alpha quick" }).click();
    await page.evaluate(() => window.__lab.done);
    const got = await page.evaluate(() => window.__lab);
    assert.equal(got.same, true);
    assert.equal(got.mode, "vr");
    assert.equal(got.bad, "the lab host calls the API under /api/ only, not /api/../x");
    const sent = calls.slice(before).filter((c) => !c.call.startsWith("GET /api/fetch") && !c.call.startsWith("GET /api/downloads"));
    assert.deepEqual(
      sent.filter((c) => c.call.includes("..") || c.call === "POST /api/route").map((c) => [c.call, c.body]),
      [["POST /api/route", "null"]],
    );
    // Floored to the minute, realtime off, and the time listeners heard it.
    const hhmm = wanted.toISOString().slice(11, 16);
    await page.locator(".tb-time-text", { hasText: hhmm }).waitFor();
    assert.equal(await page.getByRole("button", { name: "now" }).getAttribute("aria-pressed"), "false");
    assert.ok((await page.evaluate(() => window.__lab.times)) > timesBefore);
    // The failing plugins, module and dialog alike, left the page without an error of its own.
    assert.deepEqual(pageErrors, []);
  });
});
