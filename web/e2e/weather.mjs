// Helpers of the weather end-to-end tests: the grid requests in flight, the expected overlay colour,
// and a stubbed runs answer around a pinned clock.

// Every /api/grid request with the most that were in flight at once.
export function watchGrids(page) {
  const seen = { urls: [], inFlight: 0, most: 0 };
  const done = (r) => {
    if (!new URL(r.url()).pathname.startsWith("/api/grid")) return;
    seen.inFlight--;
  };
  page.on("request", (r) => {
    const u = new URL(r.url());
    if (!u.pathname.startsWith("/api/grid")) return;
    seen.urls.push(u.pathname + u.search);
    seen.inFlight++;
    seen.most = Math.max(seen.most, seen.inFlight);
  });
  page.on("requestfinished", done);
  page.on("requestfailed", done);
  return seen;
}

// Waits until no grid is in flight and none was asked for a while: the look-ahead leads are fetched
// a few at a time after the map is already idle.
export async function gridsQuiet(seen, { quietMs = 1500, timeout = 90_000 } = {}) {
  const end = Date.now() + timeout;
  let count = -1;
  let since = Date.now();
  while (Date.now() < end) {
    if (seen.urls.length !== count || seen.inFlight > 0) {
      count = seen.urls.length;
      since = Date.now();
    } else if (Date.now() - since >= quietMs) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`grids still asked after ${timeout} ms: ${seen.inFlight} in flight`);
}

// The extended sinebow of a speed in m/s, 0..255.
export function windColour(ms) {
  const sinebow = (h) => {
    const r = h * 2 * Math.PI * (5 / 6) * 0.75;
    return [Math.max(0, -Math.cos(r)), Math.max(0, Math.sin(r)), Math.max(Math.cos(r), 0, -Math.sin(r))];
  };
  const i = Math.min(ms / 100, 1);
  if (i <= 0.45) return sinebow(i / 0.45).map((c) => c * 255);
  return sinebow(1).map((c) => (c + (1 - c) * ((i - 0.45) / 0.55)) * 255);
}

// A colour drawn at an opacity over a background, as #rrggbb.
export function over(rgb, alpha, background) {
  const bg = [1, 3, 5].map((i) => Number.parseInt(background.slice(i, i + 2), 16));
  return rgb.map((c, i) => Math.round(c * alpha + bg[i] * (1 - alpha)));
}

export const rgbOf = (hex) => [1, 3, 5].map((i) => Number.parseInt(hex.slice(i, i + 2), 16));
export const near = (a, b, tolerance) => a.every((c, i) => Math.abs(c - b[i]) <= tolerance);

const leads = (to, every = 3) => Array.from({ length: to / every + 1 }, (_, i) => i * every);

// A runs answer with GFS runs given as [cycle, last lead].
export function runsAnswer(runs, extra = {}) {
  return {
    model: "gfs",
    loaded: runs.map(([cycle, to]) => ({ cycle, leads: leads(to), model: "gfs", fields: {}, onDemand: [], hasMsl: true })),
    available: [],
    fetch: { enabled: false, publishing: false },
    models: [
      {
        id: "gfs",
        label: "GFS 0.25°",
        newest: { cycle: runs[runs.length - 1]?.[0] ?? null, maxLead: 120 },
        fields: ["wind", "pressure"],
        fetched: true,
      },
    ],
    gameDelayHours: 6,
    gameBlendHours: 3,
    ...extra,
  };
}

// Answers /api/runs with a body (a function of the call's count), counting the calls.
export async function stubRuns(page, body, status = 200) {
  const calls = [];
  await page.route("**/api/runs*", (route) => {
    calls.push(Date.now());
    const b = typeof body === "function" ? body(calls.length) : body;
    return route.fulfill({ status, contentType: "application/json", body: JSON.stringify(b) });
  });
  return calls;
}

// The time the toolbar shows, as its UTC minute.
export async function shownUtc(page) {
  const tip = await page.locator(".tb-time-text").getAttribute("data-tip");
  return tip.split(" (UTC)")[0];
}
