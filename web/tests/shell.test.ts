import { afterEach, describe, expect, it, vi } from "vitest";
import { getJson, sendJson } from "../src/api/http";
import { handleAppEvent } from "../src/shell/app_event";
import { linkShell, saveFile } from "../src/shell/shell";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete (window as { __MRV_APP__?: unknown }).__MRV_APP__;
});

function acts() {
  return { open: vi.fn(), exportRoutes: vi.fn(), update: vi.fn(), fullscreen: vi.fn() };
}

describe("the mrv:app event", () => {
  const cases: [string, unknown, Record<string, unknown[]>][] = [
    ["open settings", { open: "settings" }, { open: ["settings"] }],
    ["open a dialog it does not know", { open: "nothing" }, {}],
    ["run export-routes", { run: "export-routes" }, { exportRoutes: [] }],
    ["fullscreen true", { fullscreen: true }, { fullscreen: [true] }],
    ["fullscreen yes", { fullscreen: "yes" }, {}],
    ["several members", { open: "help", fullscreen: false }, { open: ["help"], fullscreen: [false] }],
    ["no detail", null, {}],
  ];
  it.each(cases)("%s", (_name, detail, calls) => {
    const a = acts();
    handleAppEvent(detail, a);
    for (const [name, fn] of Object.entries(a)) {
      if (calls[name]) expect(fn).toHaveBeenCalledWith(...calls[name]);
      else expect(fn).not.toHaveBeenCalled();
    }
  });
});

function answer(status: number, body: string, statusText = ""): Response {
  return new Response(body, { status, statusText, headers: { "Content-Type": "application/json" } });
}

describe("reading the API", () => {
  const cases: [string, Response, string][] = [
    ["an error body", answer(400, '{"error":"bad lat"}', "Bad Request"), "bad lat"],
    ["a body without error", answer(500, '{"x":1}', "Internal Server Error"), "500 Internal Server Error"],
    ["a body that is not JSON", answer(502, "<html>", "Bad Gateway"), "502 Bad Gateway"],
  ];
  it.each(cases)("%s", async (_name, response, message) => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => response),
    );
    await expect(getJson("/api/x")).rejects.toThrow(message);
  });

  it("posts JSON with its content type", async () => {
    const fetchMock = vi.fn(async () => answer(200, '{"ok":true}'));
    vi.stubGlobal("fetch", fetchMock);
    expect(await sendJson("PUT", "/api/settings", { welcomed: true })).toEqual({ ok: true });
    const [, init] = fetchMock.mock.calls[0] as unknown as [string, RequestInit];
    expect(init.headers).toEqual({ "Content-Type": "application/json" });
    expect(init.body).toBe('{"welcomed":true}');
  });
});

describe("the shell link", () => {
  it("ends at a 404 of /api/app without asking for the settings", async () => {
    const fetchMock = vi.fn(async () => answer(404, '{"error":"no such path"}'));
    vi.stubGlobal("fetch", fetchMock);
    const facts = vi.fn();
    await linkShell(new AbortController().signal, "en", facts);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(facts).not.toHaveBeenCalled();
  });

  it("asks the update status only in the shell", async () => {
    const paths: string[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn(async (path: string) => {
        paths.push(path);
        return answer(200, path === "/api/settings" ? '{"welcomed":true}' : '{"platform":"linux"}');
      }),
    );
    await linkShell(new AbortController().signal, "en", () => undefined);
    expect(paths).toEqual(["/api/app", "/api/settings"]);
    (window as { __MRV_APP__?: unknown }).__MRV_APP__ = true;
    paths.length = 0;
    await linkShell(new AbortController().signal, "en", () => undefined);
    expect(paths).toEqual(["/api/app", "/api/settings", "/api/app/update"]);
  });

  it("saves as a browser download when the shell's save fails", async () => {
    (window as { __MRV_APP__?: unknown }).__MRV_APP__ = true;
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => answer(500, '{"error":"disk full"}')),
    );
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    URL.createObjectURL = vi.fn(() => "blob:x");
    URL.revokeObjectURL = vi.fn();
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(() => undefined);
    expect(await saveFile("route.gpx", "<gpx/>", "application/gpx+xml", "linux")).toBe("route.gpx");
    expect(warn.mock.calls[0][0]).toBe("mrv: the app did not save");
    expect(click).toHaveBeenCalledTimes(1);
  });
});
