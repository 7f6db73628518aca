// The app's dialogs inside the shell (__MRV_APP__ set) against the real program: the settings saved
// to it, the help; and the update dialog, whose install and statuses are stubbed, as no update is
// out for the program under test.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { program, startProgram } from "./program.mjs";

const desktop = program === "marovane";
let server;
let browser;
before(async () => {
  server = await startProgram({ settings: { welcomed: true } });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

const appEvent = (page, detail) => page.evaluate((d) => window.dispatchEvent(new CustomEvent("mrv:app", { detail: d })), detail);

async function inShell(storage) {
  const opened = await freshPage(browser, server.url);
  await opened.page.addInitScript((items) => {
    window.__MRV_APP__ = true;
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
  }, storage);
  return opened;
}

describe("the settings dialog and the help", { skip: !desktop && "the desktop program's own endpoints" }, () => {
  let context;
  let page;
  const calls = [];
  before(async () => {
    ({ context, page } = await inShell({ "mrv.mode": "vr", "mrv.race.none": "1" }));
    // The dialogs need no map: with the page's clock standing still the map does not draw, and the
    // page answers at once on a busy machine.
    const t0 = Date.parse("2026-12-15T12:00:00Z");
    await page.clock.install({ time: t0 });
    await page.clock.pauseAt(t0 + 1000);
    page.on("request", (r) => {
      const u = new URL(r.url());
      if (u.pathname.startsWith("/api/")) calls.push({ call: `${r.method()} ${u.pathname}${u.search}`, body: r.postData() });
    });
    const settingsRead = page.waitForResponse((r) => r.url().endsWith("/api/settings"));
    await page.goto("/");
    await settingsRead;
  });
  after(async () => context?.close());

  test("the rows, one runs list for the labels, and a save of the whole copy to the program", async () => {
    const saved = await (await fetch(`${server.url}/api/settings`)).json();
    const info = await (await fetch(`${server.url}/api/app`)).json();
    const runs = await (await fetch(`${server.url}/api/runs`)).json();
    const ifs = runs.models.find((m) => m.id === "ecmwf-ifs");
    assert.ok(ifs, "the runs list names ecmwf-ifs");

    const before = calls.length;
    await appEvent(page, { open: "settings" });
    const dialog = page.getByRole("dialog", { name: "Settings" });
    await dialog.waitFor();
    // The labels come from the runs list, without their grid step.
    const ifsBox = dialog.getByRole("checkbox", { name: ifs.label.replace(/\s[\d.]+°/, "").trim(), exact: true });
    await ifsBox.waitFor();
    assert.deepEqual(
      calls
        .slice(before)
        .map((c) => c.call)
        .filter((c) => c.startsWith("GET /api/runs")),
      ["GET /api/runs"],
    );
    await dialog.getByText(`Marovane ${info.version} on linux, the API on port ${info.port}`).waitFor();
    const land = info.land === null ? "no land index yet: routes ignore the land until it is in" : `land index: ${info.land}`;
    assert.equal(await dialog.getByText(land, { exact: false }).count(), 1);
    // The fetch loop is off in the program under test: every model box is off with it.
    assert.equal(await ifsBox.isDisabled(), true);
    assert.equal(await dialog.getByRole("checkbox", { name: "GFS", exact: true }).isDisabled(), true);
    const save = dialog.getByRole("button", { name: "save" });
    assert.equal(await save.isDisabled(), true);

    // A change and its undoing leave nothing to save.
    const keep = dialog.getByRole("spinbutton", { name: "keep the runs for" });
    await keep.fill("5");
    assert.equal(await save.isEnabled(), true);
    await keep.fill(String(saved.keepDays));
    assert.equal(await save.isDisabled(), true);
    await keep.fill("31");
    assert.equal(await save.isDisabled(), true, "31 days is out of range");
    await keep.fill("5");
    await dialog.getByRole("checkbox", { name: "fetch the weather while the app is open" }).check();
    assert.equal(await ifsBox.isEnabled(), true);
    await ifsBox.check();

    const put = page.waitForRequest((r) => r.url().endsWith("/api/settings") && r.method() === "PUT");
    await save.click();
    const sent = JSON.parse((await put).postData());
    assert.deepEqual(sent, { ...saved, keepDays: 5, fetch: true, models: ["gfs", "ecmwf-ifs"] });
    // fetch takes effect at the next start; the plan is not changed while the loop is off.
    await dialog.getByText("saved · takes effect at the next start of the app", { exact: true }).waitFor();
    const now = await (await fetch(`${server.url}/api/settings`)).json();
    assert.equal(now.keepDays, 5);
    assert.deepEqual(now.models, ["gfs", "ecmwf-ifs"]);
    assert.equal(await save.isDisabled(), true);
    await shot(page, "dialogs-settings");

    // What the program answers when the plan changes at once.
    await page.route("**/api/settings", async (route) => {
      if (route.request().method() !== "PUT") return route.fallback();
      const body = JSON.parse(route.request().postData());
      await route.fulfill({
        json: { settings: body, restart: false, applied: { added: ["ecmwf-ifs"], removed: [], steps: false, keepDays: true } },
      });
    });
    await keep.fill("4");
    assert.equal(await dialog.locator(".settings-state").count(), 0, "a change resets the state");
    await save.click();
    await dialog.getByText(`saved · downloading ${ifs.label} now · older runs deleted`, { exact: true }).waitFor();
    await page.unroute("**/api/settings");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
  });

  test("the help: its sections in order, the keys of VR, the list follows the reading", async () => {
    await page.locator("body").press("?");
    const help = page.getByRole("dialog", { name: "Help" });
    await help.waitFor();
    const list = help.getByRole("navigation", { name: "the help's sections" });
    assert.deepEqual(await list.getByRole("button").allTextContents(), [
      "Toolbar",
      "On the map",
      "Keyboard",
      "Panels",
      "Follow the game",
      "Wrong-sail alarm",
      "Weather",
      "Map",
      "Router",
      "Routes",
      "Side panel",
      "When it is slow",
      "A problem",
    ]);
    const keysRows = help.locator('[data-section="keys"] tbody tr');
    assert.equal(await keysRows.count(), 34);
    const find = keysRows.filter({ hasText: "find a boat of the fleet" });
    assert.deepEqual(await find.locator("kbd").allTextContents(), ["Ctrl", "F"]);
    assert.equal(await keysRows.filter({ hasText: "remove the buoy; close a dialog" }).count(), 0);
    assert.equal(await list.getByRole("button", { name: "Toolbar" }).getAttribute("aria-current"), "true");
    await shot(page, "dialogs-help");

    await list.getByRole("button", { name: "Routes" }).click();
    await page.waitForFunction(() => document.querySelector(".help-list [aria-current]")?.textContent === "Routes");
    // The last section scrolls to the top of the view, and then is the one read.
    await list.getByRole("button", { name: "A problem" }).click();
    await page.waitForFunction(() => document.querySelector(".help-list [aria-current]")?.textContent === "A problem");
    await page.waitForFunction(() => {
      const view = document.querySelector(".help-text").getBoundingClientRect().top;
      return Math.abs(document.querySelector('[data-section="support"]').getBoundingClientRect().top - view) <= 1;
    });

    await help.getByRole("button", { name: "settings" }).click();
    await page.getByRole("dialog", { name: "Settings" }).waitFor();
    assert.equal(await help.count(), 0);
    await page.keyboard.press("Escape");

    // A tab's help: that tab's section alone.
    await page.getByRole("tab", { name: "weather" }).click();
    await page.getByRole("button", { name: "help on the weather tab" }).click();
    const tabHelp = page.getByRole("dialog", { name: "Weather" });
    await tabHelp.waitFor();
    assert.deepEqual(await tabHelp.locator("[data-section]").evaluateAll((s) => s.map((e) => e.dataset.section)), ["weather"]);
    await page.keyboard.press("Escape");
  });

  test("the acknowledgements: nine data rows, the page's libraries folded, the app's in a frame", async () => {
    await appEvent(page, { open: "acknowledgements" });
    const ack = page.getByRole("dialog", { name: "Acknowledgements" });
    await ack.waitFor();
    assert.equal(await ack.locator(".ack-table tbody tr").count(), 9);
    assert.equal(await ack.locator(".ack-table a").count(), 7);
    const entries = ack.locator(".ack-packages details");
    await entries.first().waitFor();
    const listed = (await (await fetch(`${server.url}/licences/packages.json`)).json()).packages;
    assert.equal(await entries.count(), listed.length);
    const first = listed[0];
    await entries.first().locator("summary").click();
    assert.equal(await entries.first().locator("summary").textContent(), `${first.name} ${first.version} · ${first.licence}`);
    assert.ok((await entries.first().locator("pre").textContent()).length > 0);
    assert.equal(await ack.locator("iframe").getAttribute("src"), "/licences/libraries.html");
    await page.keyboard.press("Escape");
  });
  test("a language picked in the settings reloads the page at once, in that language", async () => {
    await appEvent(page, { open: "settings" });
    const dialog = page.getByRole("dialog", { name: "Settings" });
    await dialog.waitFor();
    await dialog.getByRole("spinbutton", { name: "keep the runs for" }).fill("7");
    const reloaded = page.waitForEvent("load");
    await dialog.getByRole("combobox", { name: "language" }).selectOption("it");
    await reloaded;
    assert.equal(await page.evaluate(() => localStorage.getItem("mrv.language")), "it");
    await page.getByRole("toolbar").waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), "it");
    assert.equal(await page.getByRole("dialog").count(), 0);
    const now = await (await fetch(`${server.url}/api/settings`)).json();
    assert.notEqual(now.keepDays, 7, "the change not saved is lost");
  });
});

describe("the update dialog", { skip: !desktop && "the desktop program's own endpoints" }, () => {
  test("opens once after the mode is chosen; installs, asks every second, stays open, ends on an error", async () => {
    const { context, page } = await inShell({});
    const none = { current: "1.3.2", channel: "stable", available: null, atStart: false, installing: null, error: null };
    const out = { ...none, available: { version: "1.3.3", notes: "Faster routes" }, atStart: true };
    let answer = none;
    const asked = [];
    const posts = [];
    await page.route("**/api/app/update", (route) => {
      asked.push(Date.now());
      return route.fulfill({ json: answer });
    });
    await page.route("**/api/app/update/install", (route) => {
      posts.push(route.request().method());
      return route.fulfill({ status: 202, json: { installing: true } });
    });
    // The page's clock stands still: its asks come only as the test moves it on. It jumps, firing
    // each due timer once: run frame by frame, the map behind the dialog drew sixty frames a
    // second of the test's time in software rendering, some forty seconds each.
    const t0 = Date.parse("2026-12-15T12:00:00Z");
    await page.clock.install({ time: t0 });
    await page.clock.pauseAt(t0 + 1000);
    const started = page.waitForResponse((r) => r.url().endsWith("/api/app/update"));
    await page.goto("/");
    await started;
    await page.getByText("What are you here for?").waitFor();
    await appEvent(page, { update: out });
    await page.getByRole("button", { name: "update to 1.3.3" }).waitFor();
    const dialog = page.getByRole("dialog", { name: "Marovane 1.3.3 is out" });
    assert.equal(await dialog.count(), 0, "not over the mode chooser");

    await page.getByRole("button", { name: /^weather wind/ }).click();
    await dialog.waitFor();
    assert.equal(await dialog.getByText("You have 1.3.2.").count(), 1);
    assert.equal(await dialog.getByText("Faster routes").count(), 1);
    await dialog.getByText("The app downloads the new version and checks it, then says where it is:", { exact: false }).waitFor();
    await dialog.getByRole("button", { name: "Later" }).click();
    await dialog.waitFor({ state: "detached" });
    // Once per page life: a new status found at start shows only the badge.
    await appEvent(page, { update: { ...out, available: { version: "1.3.3", notes: "Faster routes, again" } } });
    await page.clock.fastForward(100);
    await page.getByRole("button", { name: "update to 1.3.3" }).waitFor();
    assert.equal(await dialog.count(), 0);

    await page.getByRole("button", { name: "update to 1.3.3" }).click();
    await dialog.waitFor();
    const askedBefore = asked.length;
    answer = { ...out, installing: { got: 12_345_678, total: 45_000_000 } };
    const posted = page.waitForResponse((r) => r.url().endsWith("/api/app/update/install"));
    await dialog.getByRole("button", { name: "Download" }).click();
    await posted;
    assert.deepEqual(posts, ["POST"]);
    assert.equal(await dialog.getByRole("button", { name: "Download" }).isDisabled(), true);
    const askAfter = async (ms) => {
      const answered = page.waitForResponse((r) => r.url().endsWith("/api/app/update"));
      await page.clock.fastForward(ms);
      await answered;
    };
    await page.clock.fastForward(999);
    assert.equal(asked.length, askedBefore, "no ask before a second");
    await askAfter(1);
    assert.equal(asked.length, askedBefore + 1);
    await dialog.getByText("downloading: 12.3 of 45.0 MB, then checked").waitFor();
    assert.equal(await dialog.getByRole("button", { name: "Later" }).isDisabled(), true);
    assert.equal(await dialog.getByRole("button", { name: "close" }).isDisabled(), true);
    await page.keyboard.press("Escape");
    assert.equal(await dialog.count(), 1, "Escape does not close it while installing");
    await askAfter(1000);
    assert.equal(asked.length, askedBefore + 2);
    await shot(page, "dialogs-update-download");

    answer = { ...out, installing: null, error: "`Download request failed with status: 404 Not Found`" };
    await askAfter(1000);
    await dialog.getByText("the update did not install: `Download request failed with status: 404 Not Found`").waitFor();
    assert.equal(await dialog.getByRole("button", { name: "Download" }).isEnabled(), true);
    // Not busy any more: the asks stop.
    const asks = asked.length;
    await page.clock.fastForward(3000);
    assert.equal(asked.length, asks);
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await context.close();
  });
});
