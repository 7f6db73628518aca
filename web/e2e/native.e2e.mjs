// The page's app menu and save against the real desktop program (headless): each entry that needs
// the shell reaches it and shows in its log; a save has nobody to ask and answers null.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { freshPage, launch } from "./browser.mjs";
import { program, startProgram } from "./program.mjs";

let server;
let browser;
let log = "";
before(async () => {
  // The request log names the entries whose action leaves no line of its own (the opener's).
  process.env.SPDLOG_LEVEL = "info,mrv_api::http=debug";
  server = await startProgram({ settings: { welcomed: true } });
  server.child.stderr.on("data", (chunk) => {
    log += chunk.toString();
  });
  server.child.stdout.on("data", (chunk) => {
    log += chunk.toString();
  });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

async function eventuallyLogged(text) {
  for (let i = 0; i < 100 && !log.includes(text); i++) await new Promise((r) => setTimeout(r, 100));
  return log.includes(text);
}

const skip = program !== "marovane" ? "the native actions are the desktop program's" : false;

test("each app menu entry for the shell reaches the program", { skip }, async () => {
  const { context, page } = await freshPage(browser, server.url);
  await page.addInitScript(() => {
    window.__MRV_APP__ = true;
    localStorage.setItem("mrv.mode", "weather");
  });
  await page.goto("/");
  const menu = page.getByRole("button", { name: "menu", exact: true });
  await menu.waitFor();
  const entries = [
    ["About Marovane", "about", 'dialog "Marovane": Version '],
    ["Copy the log", "copy-log", 'dialog "Copy the log": The clipboard refused the log: no display'],
    ["Report a problem…", "report-problem", 'dialog "Report a problem": A mail to '],
    ["Open the data folder", "data-folder", "request method=POST path=/api/app/menu/data-folder"],
    ["Open the log folder", "log-folder", "request method=POST path=/api/app/menu/log-folder"],
    ["Give feedback…", "feedback", "request method=POST path=/api/app/menu/feedback"],
    ["Check for updates…", "check-updates", "request method=POST path=/api/app/menu/check-updates"],
  ];
  for (const [name, id, logged] of entries) {
    await menu.click();
    const answered = page
      .waitForResponse((r) => r.url().endsWith(`/api/app/menu/${id}`) && r.request().method() === "POST", { timeout: 60_000 })
      .catch((e) => new Error(`${name}: ${e.message}`));
    await page.getByRole("menuitem", { name }).click();
    const response = await answered;
    if (response instanceof Error) throw response;
    assert.equal(response.status(), 204, name);
    assert.ok(await eventuallyLogged(logged), `${name}: "${logged}" not in the log:\n${log}`);
  }
  await context.close();
});

test("a save from the page answers {saved: null} without a display", { skip }, async () => {
  const { context, page } = await freshPage(browser, server.url);
  await page.addInitScript(() => {
    window.__MRV_APP__ = true;
  });
  await page.goto("/");
  const reply = await page.evaluate(async () => {
    const response = await fetch("/api/app/save?name=route.gpx", {
      method: "POST",
      headers: { "Content-Type": "application/gpx+xml" },
      body: new Blob(["<gpx/>"], { type: "application/gpx+xml" }),
    });
    return { status: response.status, body: await response.json() };
  });
  assert.deepEqual(reply, { status: 200, body: { saved: null } });
  await context.close();
});
