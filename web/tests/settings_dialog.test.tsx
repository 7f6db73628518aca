import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppInfo, Settings } from "../src/shell/types";
import { SettingsDialog } from "../src/ui/SettingsDialog";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const app: AppInfo = {
  platform: "macos",
  version: "1.3.2",
  port: 8084,
  wantedPort: 8083,
  dataDir: "/Users/sailor/Library/Application Support/marovane",
  defaultDataDir: "/Users/sailor/Library/Application Support/marovane",
  logDir: "/Users/sailor/Library/Logs/marovane",
  land: null,
  fullscreen: false,
};
const settings: Settings = {
  port: 8083,
  fetch: false,
  models: ["gfs"],
  keepDays: 3,
  keepGfs: false,
  forecastDays: 10,
  displayOnDemand: true,
  filesUrl: "https://files.example/",
  updateChannel: "stable",
  updateUrl: "",
  telemetry: false,
  welcomed: true,
};
const runs = {
  loaded: [],
  models: [
    { id: "gfs", label: "GFS 0.25°" },
    { id: "ecmwf-ifs", label: "ECMWF IFS 0.25°" },
  ],
};

let root: Root;
let host: HTMLDivElement;
let fetches: { url: string; init?: RequestInit }[];
const onSettings = vi.fn();

beforeEach(async () => {
  fetches = [];
  vi.stubGlobal("fetch", async (url: string, init?: RequestInit) => {
    fetches.push({ url, init });
    if (init?.method === "PUT") {
      const body = JSON.parse(String(init.body));
      return new Response(
        JSON.stringify({ settings: body, restart: true, applied: { added: [], removed: [], steps: false, keepDays: false } }),
      );
    }
    return new Response(JSON.stringify(runs));
  });
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  await act(async () =>
    root.render(
      <SettingsDialog app={app} settings={settings} onSettings={onSettings} onDownloads={() => undefined} onClose={() => undefined} />,
    ),
  );
});
afterEach(() => {
  act(() => root.unmount());
  document.body.innerHTML = "";
  vi.unstubAllGlobals();
  onSettings.mockReset();
});

const box = (name: string): HTMLInputElement => {
  const label = [...document.querySelectorAll("label")].find((l) => l.textContent === name);
  return label?.querySelector("input") as HTMLInputElement;
};
const button = (name: string): HTMLButtonElement =>
  [...document.querySelectorAll("button")].find((b) => b.textContent === name) as HTMLButtonElement;

describe("the settings dialog", () => {
  it("says where the API runs, and that the port wanted was taken", () => {
    const text = document.body.textContent ?? "";
    expect(text).toContain("Marovane 1.3.2 on macos, the API on port 8084");
    expect(text).toContain(
      "port 8083 was taken: the API is on 8084, where the extension cannot find the boat; close what holds 8083 and start the app again",
    );
    expect(text).toContain("no land index yet: routes ignore the land until it is in");
    expect(button("go to").title).toBe("open /Users/sailor/Library/Logs/marovane in the Finder");
  });

  it("asks the runs list once, with no model named, and labels the boxes without the grid step", () => {
    expect(fetches.map((f) => f.url)).toEqual(["/api/runs"]);
    expect(box("ECMWF IFS")).toBeTruthy();
    expect(box("GFS").disabled).toBe(true);
    expect(box("ECMWF IFS").disabled).toBe(true);
    act(() => box("fetch the weather while the app is open").click());
    expect(box("ECMWF IFS").disabled).toBe(false);
    expect(box("GFS").disabled).toBe(true);
  });

  it("saves the whole copy as JSON text, then says what the reply says", async () => {
    expect(button("save").disabled).toBe(true);
    act(() => box("send anonymous usage counts").click());
    expect(button("save").disabled).toBe(false);
    await act(async () => button("save").click());
    const put = fetches.find((f) => f.init?.method === "PUT");
    expect(put?.url).toBe("/api/settings");
    expect(JSON.parse(String(put?.init?.body))).toEqual({ ...settings, telemetry: true });
    expect(onSettings).toHaveBeenCalledWith({ ...settings, telemetry: true });
    expect(document.querySelector(".settings-state")?.textContent).toBe("saved · takes effect at the next start of the app");
  });
});
