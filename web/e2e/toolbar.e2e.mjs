// The toolbar against the real program: its groups by mode, the tooltips' delay and their text
// following a key, a press that takes the focus from a text field, what shows only in the shell,
// and a touch screen without tooltips. The page's clock stands still, so the map does not draw and
// the tooltips' 350 ms is run by the checks themselves.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { program, startProgram } from "./program.mjs";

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

async function openPage({ shell = false, touch = false, mode = "vr", hash = "" } = {}) {
  const opened = await freshPage(browser, server.url, touch ? { hasTouch: true, isMobile: true } : {});
  const { page } = opened;
  await page.addInitScript(
    ({ shell, mode }) => {
      if (shell) window.__MRV_APP__ = true;
      localStorage.setItem("mrv.mode", mode);
      localStorage.setItem("mrv.race.none", "1");
    },
    { shell, mode },
  );
  const t0 = Date.parse("2026-12-15T12:00:00Z");
  await page.clock.install({ time: t0 });
  await page.clock.pauseAt(t0 + 1000);
  await page.goto(`/${hash}`);
  await page.getByRole("toolbar").waitFor();
  return opened;
}

const names = (group) => group.getByRole("button").evaluateAll((els) => els.map((e) => e.getAttribute("aria-label") ?? e.textContent));

describe("the toolbar in a plain browser", () => {
  let context;
  let page;
  before(async () => {
    ({ context, page } = await openPage({ hash: "#particles=0" }));
  });
  after(async () => context?.close());

  test("VR shows the sailing group in its order and no field buttons; weather mode the reverse; no shell, no menu or badges", async () => {
    const vr = page.locator(".tb-vr");
    await vr.waitFor();
    assert.deepEqual(await names(vr), ["races", "follow the game", "the fleet", "route", "the route's settings", "projections", "centre"]);
    assert.equal(await page.locator(".tb-fields").count(), 0);
    assert.equal(
      await vr.getByRole("button", { name: "races" }).getAttribute("data-tip"),
      "the races: the game's open races and the coming ones; now no race (e)",
    );
    const centre = vr.getByRole("button", { name: "centre" });
    assert.equal(await centre.isDisabled(), true);
    assert.equal(await centre.getAttribute("data-tip"), "centre the map on the boat (c): set the boat's position first");
    assert.match(await vr.getByRole("button", { name: "follow the game" }).getAttribute("data-tip"), / \(f\)$/);
    // Not following: the fleet is faded and says it is drawn only then.
    const fleet = vr.getByRole("button", { name: "the fleet" });
    assert.match(await fleet.getAttribute("class"), /\bfaded\b/);
    assert.equal(
      await fleet.getAttribute("data-tip"),
      "the fleet: the other boats the game shows you, drawn while the router follows the game; on (h)",
    );
    for (const absent of [".tb-menu", ".beer-badge", ".update-badge", ".tb-lab"])
      assert.equal(await page.locator(absent).count(), 0, absent);
    await shot(page, "toolbar-vr");

    await page.locator("body").press("v");
    const fields = page.getByRole("group", { name: "the weather on the map" });
    await fields.waitFor();
    assert.equal(await page.locator(".tb-vr").count(), 0);
    assert.deepEqual(await names(fields), [
      "the wind in colour",
      "the air temperature",
      "the clouds",
      "the rain",
      "the pressure in colour",
      "the wind's particles",
    ]);
  });

  test("the particles' tooltip after 350 ms, gone at p, and on hovering again the pressed text", async () => {
    const particles = page.getByRole("button", { name: "the wind's particles" });
    const tip = page.getByRole("tooltip");
    await particles.hover();
    await page.clock.runFor(340);
    assert.equal(await tip.count(), 0, "no tooltip before 350 ms");
    await page.clock.runFor(20);
    await tip.waitFor();
    assert.equal(await tip.textContent(), "the wind's particles (p)");
    const b = await particles.boundingBox();
    const t = await tip.boundingBox();
    assert.ok(Math.abs(t.y - (b.y + b.height + 6)) < 1 && Math.abs(t.x - b.x) < 1, `tooltip at ${t.x},${t.y}; button ${b.x},${b.y}`);
    await shot(page, "toolbar-tooltip");
    await page.keyboard.press("p");
    await tip.waitFor({ state: "detached" });
    assert.equal(await particles.getAttribute("aria-pressed"), "true");
    await page.mouse.move(640, 400);
    await particles.hover();
    await page.clock.runFor(400);
    await tip.waitFor();
    assert.equal(await tip.textContent(), "the wind's particles: click to hide them (p)");
  });

  test("a press on now takes the focus from the time field, and the next n switches realtime", async () => {
    const now = page.getByRole("button", { name: "now" });
    assert.equal(await now.getAttribute("aria-pressed"), "true");
    await page.locator(".tb-time-text").click();
    const field = page.getByRole("textbox", { name: "the time" });
    await field.focus();
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains("tb-time-field")), true);
    await now.click();
    assert.equal(await now.getAttribute("aria-pressed"), "false");
    assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
    await page.keyboard.press("n");
    assert.equal(await now.getAttribute("aria-pressed"), "true");
  });
});

test("in the shell: the app menu and the donation badge; on a touch screen: no tooltip", async () => {
  // The shell's endpoints are the desktop program's.
  if (program === "marovane") {
    const inShell = await openPage({ shell: true });
    await inShell.page.locator(".tb-menu").waitFor();
    await inShell.page.getByRole("button", { name: "buy me a beer" }).waitFor();
    await inShell.context.close();
  }

  const { context, page } = await openPage({ touch: true });
  assert.equal(await page.evaluate(() => matchMedia("(hover: none)").matches), true, "the touch screen has no hover");
  const vr = page.locator(".tb-vr");
  // No projections on a screen that cannot hover.
  assert.deepEqual(await names(vr), ["races", "follow the game", "the fleet", "route", "the route's settings", "centre"]);
  const help = page.getByRole("button", { name: "help", exact: true });
  await help.hover();
  await page.clock.runFor(1000);
  assert.equal(await page.getByRole("tooltip").count(), 0);
  await context.close();
});
