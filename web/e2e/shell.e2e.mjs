// The page inside the shell: the window global __MRV_APP__ is true. The shell's endpoints are
// stubbed while the tests run against the headless API.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { freshPage, launch, recordCalls, shot } from "./browser.mjs";
import { startProgram } from "./program.mjs";
import { appInfo, stubShell } from "./shell_stubs.mjs";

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

async function inShell(options) {
  const opened = await freshPage(browser, server.url);
  await opened.page.addInitScript(() => {
    window.__MRV_APP__ = true;
  });
  const shell = await stubShell(opened.page, options);
  return { ...opened, shell };
}

test("the welcome card: Start sends {welcomed: true}, then the mode chooser; a reload shows no card", async () => {
  const { context, page, shell } = await inShell({ settings: { welcomed: false } });
  const calls = recordCalls(page);
  await page.goto("/");
  await page.getByRole("heading", { name: "Welcome" }).waitFor();
  await page.getByText("The weather goes in /home/sailor/.local/share/marovane").waitFor();
  assert.equal(await page.getByText("What are you here for?").count(), 0);
  await shot(page, "shell-welcome");
  await page.keyboard.press("Escape");
  await page.keyboard.press("v");
  assert.equal(await page.getByRole("heading", { name: "Welcome" }).count(), 1);
  await page.getByRole("button", { name: "Start" }).click();
  await page.getByText("What are you here for?").waitFor();
  assert.deepEqual(shell.puts, [{ welcomed: true }]);
  const put = calls.find((c) => c.call === "PUT /api/settings");
  assert.equal(put.body, '{"welcomed":true}');
  assert.ok(calls.some((c) => c.call === "GET /api/app/update"));
  await page.reload();
  await page.getByText("What are you here for?").waitFor();
  assert.equal(await page.getByRole("heading", { name: "Welcome" }).count(), 0);
  await context.close();
});

test("a failed Start shows the error and lets the user try again", async () => {
  const { context, page } = await inShell({ settings: { welcomed: false } });
  await page.route("**/api/settings", (route) =>
    route.request().method() === "PUT"
      ? route.fulfill({ status: 500, contentType: "application/json", body: '{"error":"the settings file is read-only"}' })
      : route.fallback(),
  );
  await page.goto("/");
  const start = page.getByRole("button", { name: "Start" });
  await start.click();
  await page.getByText("settings: the settings file is read-only").waitFor();
  assert.equal(await start.isEnabled(), true);
  await context.close();
});

test("the app menu lists its 14 entries, and Copy the log posts its id", async () => {
  const { context, page, shell } = await inShell();
  await page.addInitScript(() => localStorage.setItem("mrv.mode", "weather"));
  await page.goto("/");
  const menu = page.getByRole("button", { name: "menu", exact: true });
  await menu.click();
  const entries = await page.getByRole("menuitem").allTextContents();
  assert.deepEqual(entries, [
    "Settings…",
    "Downloads…",
    "Help",
    "Buy me a beer…",
    "Export the routes…",
    "Open the data folder",
    "Open the log folder",
    "Give feedback…",
    "Report a problem…",
    "Copy the log",
    "Reload",
    "Check for updates…",
    "Acknowledgements",
    "About Marovane",
  ]);
  await shot(page, "shell-app-menu");
  const posted = page.waitForResponse((r) => r.url().endsWith("/api/app/menu/copy-log") && r.request().method() === "POST");
  await page.getByRole("menuitem", { name: "Copy the log" }).click();
  await posted;
  assert.equal(await page.getByRole("menuitem").count(), 0);
  assert.deepEqual(shell.menu, ["copy-log"]);
  await menu.click();
  await page.keyboard.press("Escape");
  assert.equal(await page.getByRole("menuitem").count(), 0);
  await context.close();
});

test("the port note shows when the API runs on another port; a fullscreen of 'yes' changes nothing", async () => {
  const { context, page } = await inShell({ app: appInfo({ port: 8084, wantedPort: 8083 }) });
  // "No race" chosen before: the races dialog does not open by itself over these checks.
  await page.addInitScript(() => {
    localStorage.setItem("mrv.mode", "vr");
    localStorage.setItem("mrv.race.none", "1");
  });
  await page.goto("/");
  const note = page.locator(".port-note");
  await note.waitFor();
  assert.match(await note.textContent(), /^port 8083 was taken when Marovane started, so it runs on 8084: /);
  const before = await page.evaluate(() => document.querySelector(".app").className);
  await page.evaluate(() => window.dispatchEvent(new CustomEvent("mrv:app", { detail: { fullscreen: "yes" } })));
  assert.equal(await page.evaluate(() => document.querySelector(".app").className), before);
  await shot(page, "shell-port-note");
  await context.close();
});

test("the start's warnings show in the dock, each as the shell wrote it", async () => {
  const warnings = [
    'the data folder "/media/gone/data" cannot be created: Permission denied (os error 13): the data is kept in /home/sailor/.local/share/marovane until the settings name a folder that can be used',
    "the settings file cannot be written, so changes to the settings will not be kept: moving a to b: Operation not permitted (os error 1)",
  ];
  const { context, page } = await inShell({ app: appInfo({ warnings }) });
  // "No race" chosen before: the races dialog does not open by itself over these checks.
  await page.addInitScript(() => {
    localStorage.setItem("mrv.mode", "vr");
    localStorage.setItem("mrv.race.none", "1");
  });
  await page.goto("/");
  const notes = page.locator(".start-warning");
  await notes.first().waitFor();
  assert.deepEqual(await notes.allTextContents(), warnings);
  await shot(page, "shell-start-warnings");
  await context.close();
});

test("the macOS title bar shows on macos in the shell, not in full screen, never on linux", async () => {
  for (const [platform, fullscreen, expected] of [
    ["macos", false, true],
    ["macos", true, false],
    ["linux", false, false],
  ]) {
    const { context, page } = await inShell({ app: appInfo({ platform, fullscreen }) });
    // "No race" chosen before: the races dialog does not open by itself over these checks.
    await page.addInitScript(() => {
      localStorage.setItem("mrv.mode", "vr");
      localStorage.setItem("mrv.race.none", "1");
    });
    const drags = [];
    await page.route("**/api/app/drag", (route) => {
      drags.push(1);
      return route.fulfill({ status: 204 });
    });
    const settingsRead = page.waitForResponse((r) => r.url().endsWith("/api/settings"));
    await page.goto("/");
    await settingsRead;
    const bar = page.locator(".app-titlebar");
    if (expected) await bar.waitFor();
    else await page.waitForTimeout(200);
    assert.equal(await bar.count(), expected ? 1 : 0, `${platform}, fullscreen ${fullscreen}`);
    assert.equal(await page.locator(".app.app-macos").count(), expected ? 1 : 0);
    assert.equal(await page.getByRole("button", { name: "menu", exact: true }).count(), platform === "linux" ? 1 : 0);
    if (expected) {
      // The answer, not the request: the route's handler has counted the drag by then.
      const dragged = page.waitForResponse((r) => r.url().endsWith("/api/app/drag"));
      await bar.click();
      await dragged;
      assert.equal(drags.length, 1);
    }
    await context.close();
  }
});

test("an update status pushed before the start's own answer is not put back by it", async () => {
  const { context, page } = await inShell();
  // "No race" chosen before: the races dialog does not open by itself over these checks.
  await page.addInitScript(() => {
    localStorage.setItem("mrv.mode", "vr");
    localStorage.setItem("mrv.race.none", "1");
  });
  // The start's status request is held until the shell has pushed a newer one.
  let release;
  const pushed = new Promise((resolve) => (release = resolve));
  await page.route("**/api/app/update", async (route) => {
    await pushed;
    await route.fulfill({ json: { current: "1.3.2", channel: "stable", available: null, installing: null, error: null } });
  });
  const answered = page.waitForResponse("**/api/app/update");
  await page.goto("/");
  await page.getByRole("toolbar").waitFor();
  await page.evaluate(() =>
    window.dispatchEvent(
      new CustomEvent("mrv:app", {
        detail: { update: { current: "1.3.2", channel: "stable", available: { version: "1.4.0" }, installing: null, error: null } },
      }),
    ),
  );
  await page.getByRole("button", { name: "update to 1.4.0" }).waitFor();
  release();
  await answered;
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  assert.equal(await page.getByRole("button", { name: "update to 1.4.0" }).count(), 1);
  await context.close();
});

test("a detail open=help and an update detail reach the page", async () => {
  const { context, page } = await inShell();
  // "No race" chosen before: the races dialog does not open by itself over these checks.
  await page.addInitScript(() => {
    localStorage.setItem("mrv.mode", "vr");
    localStorage.setItem("mrv.race.none", "1");
  });
  await page.goto("/");
  await page.getByRole("toolbar").waitFor();
  await page.evaluate(() =>
    window.dispatchEvent(
      new CustomEvent("mrv:app", {
        detail: {
          open: "help",
          update: { current: "1.3.2", channel: "stable", available: { version: "1.4.0" }, installing: null, error: null },
        },
      }),
    ),
  );
  await page.getByRole("button", { name: "update to 1.4.0" }).waitFor();
  assert.match(await page.locator(".dialogs").getAttribute("data-open"), /help/);
  await context.close();
});
