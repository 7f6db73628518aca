// Answers of the desktop shell's endpoints for the tests that run without the desktop program.
export function appInfo(over = {}) {
  return {
    platform: "linux",
    version: "1.3.2",
    port: 8083,
    wantedPort: 8083,
    dataDir: "/home/sailor/.local/share/marovane",
    defaultDataDir: "/home/sailor/.local/share/marovane",
    logDir: "/home/sailor/.local/state/marovane/logs",
    land: null,
    fullscreen: false,
    ...over,
  };
}

export const updateStatus = { current: "1.3.2", channel: "stable", available: null, atStart: false, installing: null, error: null };

// Routes /api/app, /api/settings, /api/app/update and the menu posts to a small in-memory shell.
export async function stubShell(page, { app = appInfo(), settings = { welcomed: true } } = {}) {
  const state = { settings: { ...settings }, puts: [], menu: [] };
  const json = (route, body, status = 200) => route.fulfill({ status, contentType: "application/json", body: JSON.stringify(body) });
  await page.route("**/api/app", (route) => json(route, app));
  await page.route("**/api/app/update", (route) => json(route, updateStatus));
  await page.route("**/api/app/menu/*", (route) => {
    state.menu.push(new URL(route.request().url()).pathname.split("/").pop());
    return route.fulfill({ status: 204 });
  });
  await page.route("**/api/app/language/*", (route) => route.fulfill({ status: 204 }));
  await page.route("**/api/settings", (route) => {
    const request = route.request();
    if (request.method() === "PUT") {
      const body = JSON.parse(request.postData() ?? "{}");
      state.puts.push(body);
      Object.assign(state.settings, body);
      return json(route, { settings: state.settings, restart: false });
    }
    return json(route, state.settings);
  });
  return state;
}
