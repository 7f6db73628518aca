// Helpers of the map's end-to-end tests: opening the page on the map, waiting for the map to settle,
// and reading the colours of the screen at projected points.

// A page in weather mode with the given theme choice, on the address's hash.
export async function openMap(page, { hash = "#overlay=0&particles=0", theme = "dark", storage = {} } = {}) {
  await page.addInitScript(
    ({ theme, storage }) => {
      if (sessionStorage.getItem("mrv-test-seeded")) return;
      sessionStorage.setItem("mrv-test-seeded", "1");
      localStorage.setItem("mrv.mode", "weather");
      localStorage.setItem("mrv.theme", theme);
      for (const [k, v] of Object.entries(storage)) localStorage.setItem(k, v);
    },
    { theme, storage },
  );
  await page.goto(`/${hash}`);
  await mapIdle(page);
}

// Waits for the map to exist and load, then for a frame drawn with nothing left to load.
export async function mapIdle(page, timeout = 90_000) {
  await page.waitForFunction(() => window.mrv?.map?.loaded() === true, null, { timeout });
  await settle(page);
}

// Waits, when the page's next minute is less than `ms` away, until just past it. The shown time
// follows the clock: its minute tick draws a frame and reads the readout again, which a check
// counting frames or reads over the next `ms` must not see.
export async function clearOfMinuteTick(page, ms = 4000) {
  await page.evaluate((ms) => {
    const left = 60_000 - (Date.now() % 60_000);
    return left < ms ? new Promise((resolve) => setTimeout(resolve, left + 500)) : null;
  }, ms);
}

// A wait in the page that fails instead of hanging when the map never settles.
const settleMs = 90_000;

// Redraws the map and waits until it is idle again: the listener is set before the redraw, so an
// idle map cannot be missed.
export async function settle(page) {
  await page.evaluate(
    (ms) =>
      new Promise((resolve, reject) => {
        const map = window.mrv.map;
        setTimeout(() => reject(new Error(`the map did not settle in ${ms} ms`)), ms);
        map.once("idle", () => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        map.triggerRepaint();
      }),
    settleMs,
  );
}

// Jumps to a view and waits for it to settle. The wait answers nothing: the idle event holds the
// map, which would be serialized whole, tiles and buffers, to be handed back to the test.
export async function jumpTo(page, view) {
  await page.evaluate(
    ([v, ms]) =>
      new Promise((resolve, reject) => {
        const map = window.mrv.map;
        setTimeout(() => reject(new Error(`the map did not settle in ${ms} ms`)), ms);
        map.once("idle", () => resolve());
        map.jumpTo({ center: v.center, zoom: v.zoom });
        map.triggerRepaint();
      }),
    [view, settleMs],
  );
}

// The colours (#rrggbb) of the screen at points given in longitude and latitude, each optionally
// moved by a number of CSS pixels right and down.
export async function coloursAt(page, points) {
  const image = (await page.screenshot()).toString("base64");
  return page.evaluate(
    async ({ image, points }) => {
      const img = new Image();
      img.src = `data:image/png;base64,${image}`;
      await img.decode();
      const canvas = new OffscreenCanvas(img.width, img.height);
      const ctx = canvas.getContext("2d");
      ctx.drawImage(img, 0, 0);
      const hex = (v) => v.toString(16).padStart(2, "0");
      return points.map(([lon, lat, dx = 0, dy = 0]) => {
        const p = window.mrv.map.project([lon, lat]);
        const rect = window.mrv.map.getCanvas().getBoundingClientRect();
        const [r, g, b] = ctx.getImageData(Math.round(rect.left + p.x + dx), Math.round(rect.top + p.y + dy), 1, 1).data;
        return `#${hex(r)}${hex(g)}${hex(b)}`;
      });
    },
    { image, points },
  );
}

// Every request of the page (its workers' too) whose path starts with a prefix and with none of
// the exceptions, as paths.
export function recordPaths(page, prefixes, { except = [] } = {}) {
  const seen = [];
  const note = (r) => {
    const u = new URL(r.url());
    if (except.some((p) => u.pathname.startsWith(p))) return;
    if (prefixes.some((p) => u.pathname.startsWith(p))) seen.push({ path: u.pathname, range: r.headers().range ?? null });
  };
  page.on("request", note);
  return seen;
}
