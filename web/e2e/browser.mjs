// Debian's chromium driven by playwright-core: headless, with SwiftShader so that WebGL2 exists.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { shotsDir } from "./program.mjs";

export const chromiumPath = process.env.MRV_CHROMIUM ?? "/usr/bin/chromium";
// No multisampling: software rendering pays for every sample, and the checks read flat colours.
export const chromiumArgs = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--use-angle=swiftshader",
  "--enable-unsafe-swiftshader",
  "--webgl-antialiasing-mode=none",
];

export async function launch() {
  return chromium.launch({ executablePath: chromiumPath, args: chromiumArgs, headless: true });
}

// A fresh profile: a new context has empty storage.
export async function freshPage(browser, url, options = {}) {
  const context = await browser.newContext({ baseURL: url, viewport: { width: 1280, height: 800 }, ...options });
  const page = await context.newPage();
  page.on("pageerror", (e) => console.error("page error:", e));
  return { context, page };
}

// The map layers' own errors ("mrv: …" on the console), collected from now on.
export function layerErrors(page) {
  const errors = [];
  page.on("console", (m) => {
    if (m.type() === "error" && m.text().startsWith("mrv: ")) errors.push(m.text());
  });
  return errors;
}

export async function hasWebGl2(page) {
  return page.evaluate(() => {
    const canvas = document.createElement("canvas");
    return canvas.getContext("webgl2") !== null;
  });
}

export async function shot(page, name) {
  mkdirSync(shotsDir, { recursive: true });
  await page.screenshot({ path: join(shotsDir, `${name}.png`) });
}

// The calls the page made to the API, in order, as "METHOD path".
export function recordCalls(page) {
  const calls = [];
  page.on("request", (r) => {
    const u = new URL(r.url());
    if (u.pathname.startsWith("/api/")) calls.push({ call: `${r.method()} ${u.pathname}`, body: r.postData() });
  });
  return calls;
}

// Stores the page's keys before its first load in this tab; a reload keeps what the page stored since.
export async function seedStorage(page, entries) {
  await page.addInitScript((entries) => {
    if (sessionStorage.getItem("mrv-test-seeded")) return;
    sessionStorage.setItem("mrv-test-seeded", "1");
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
  }, entries);
}
