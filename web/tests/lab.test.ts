import { describe, expect, it, vi } from "vitest";
import { Lab, moduleUrl, type LabDeps } from "../src/lab/lab";
import { SnapshotBuilder, type SnapshotInputs } from "../src/lab/snapshot";

type Host = {
  version: number;
  addTool: (t: unknown) => void;
  openDialog: (d: unknown) => { close: () => void };
  state: () => unknown;
  on: (e: unknown, l: unknown) => () => void;
  setTime: (t: unknown) => void;
  api: { get: (p: unknown) => Promise<unknown>; post: (p: unknown, b?: unknown) => Promise<unknown> };
};

function makeLab(over: Partial<LabDeps> = {}) {
  const log = { info: vi.fn(), warn: vi.fn(), error: vi.fn() };
  const keyListeners: ((e: KeyboardEvent) => void)[] = [];
  const deps: LabDeps = {
    fetch: vi.fn(async () => new Response("")) as unknown as typeof fetch,
    importModule: vi.fn(async () => ({})),
    console: log,
    setTime: vi.fn(),
    keyCounts: () => true,
    window: {
      addEventListener: (_: string, l: unknown) => keyListeners.push(l as (e: KeyboardEvent) => void),
    } as unknown as LabDeps["window"],
    ...over,
  };
  const lab = new Lab(deps);
  const press = (key: string, shiftKey = false) => {
    const e = new KeyboardEvent("keydown", { key, shiftKey, cancelable: true });
    for (const l of keyListeners) l(e);
    return e;
  };
  return { lab, deps, log, press, host: (name: string) => lab.hostFor(name) as Host };
}

const sameUnits = { distance: "nm" };
const inputs = (over: Partial<SnapshotInputs> = {}): SnapshotInputs => ({
  race: { id: "779_1", name: "Vendée" },
  boat: null,
  routes: [{ id: "a", name: "first", color: "#f00" }],
  openRoute: null,
  time: "2026-12-15T12:00:00.000Z",
  theme: "dark",
  units: sameUnits,
  model: "gfs",
  cycle: "2026121506",
  boatOptions: "lhr",
  mode: "vr",
  ...over,
});

describe("a tool's shortcut", () => {
  // [plugin, key asked, shortcut given, warning]
  it.each<[string, unknown, string | null, string | null]>([
    ["one", "W", "w", null],
    ["one", "r", null, "lab plugin one: the key r is the page's, t has none"],
    ["one", "ab", null, null],
    ["one", "1", null, "lab plugin one: the key 1 is the page's, t has none"],
    ["one", "7", "7", null],
    ["one", "?", null, "lab plugin one: the key ? is the page's, t has none"],
    ["one", "!", null, "lab plugin one: the key ! is the page's, t has none"],
    ["one", 5, null, null],
    ["one", undefined, null, null],
    ["two", "Q", null, "lab plugin two: the key q is taken, t has none"],
  ])("%s asking %j gets %j", (plugin, key, shortcut, warning) => {
    const { lab, log, host } = makeLab();
    host("zero").addTool({ id: "quit", key: "q", onClick: () => undefined });
    host(plugin).addTool({ id: "t", key, onClick: () => undefined });
    expect(lab.current.tools.find((t) => t.key === `${plugin}/t`)?.shortcut).toBe(shortcut);
    if (warning) expect(log.warn).toHaveBeenCalledWith(warning);
    else expect(log.warn).not.toHaveBeenCalled();
  });

  it("a plugin re-adding its own tool keeps its key, in its place", () => {
    const { lab, log, host } = makeLab();
    const h = host("one");
    h.addTool({ id: "a", key: "q", onClick: () => undefined });
    h.addTool({ id: "b", onClick: () => undefined });
    h.addTool({ id: "a", key: "q", title: "again", onClick: () => undefined });
    expect(lab.current.tools.map((t) => [t.key, t.shortcut, t.title])).toEqual([
      ["one/a", "q", "again"],
      ["one/b", null, "b"],
    ]);
    expect(log.warn).not.toHaveBeenCalled();
  });

  it("clicks its tool on the key alone, not with Shift, and a throwing click is logged", () => {
    const { log, press, host } = makeLab();
    const click = vi.fn(() => {
      throw new Error("boom");
    });
    host("one").addTool({ id: "wind", key: "W", onClick: click });
    expect(press("W", true).defaultPrevented).toBe(false);
    expect(click).not.toHaveBeenCalled();
    expect(press("w").defaultPrevented).toBe(true);
    expect(click).toHaveBeenCalledTimes(1);
    expect(log.error).toHaveBeenCalledWith("lab plugin one: the tool wind", expect.any(Error));
  });
});

describe("the host's own errors", () => {
  it.each<[string, (h: Host) => unknown, string]>([
    ["addTool without onClick", (h) => h.addTool({ id: "x" }), "addTool needs an id and an onClick"],
    ["addTool without id", (h) => h.addTool({ onClick: () => undefined }), "addTool needs an id and an onClick"],
    ["openDialog without render", (h) => h.openDialog({ title: "x" }), "openDialog needs a render"],
    ["on of another event", (h) => h.on("click", () => undefined), "on: no event click"],
    ["on without a function", (h) => h.on("state", 3), "on: no event state"],
    ["setTime of no time", (h) => h.setTime("tomorrow-ish"), "setTime: not a time: tomorrow-ish"],
    ["state before any", (h) => h.state(), "the lab host has no state yet"],
  ])("%s", (_, call, message) => {
    const { host } = makeLab();
    expect(() => call(host("one"))).toThrow(message);
  });

  it("is frozen, of version 1, and setTime hands the instant on", () => {
    const { deps, host } = makeLab();
    const h = host("one");
    expect(Object.isFrozen(h) && Object.isFrozen(h.api)).toBe(true);
    expect(h.version).toBe(1);
    h.setTime("2026-12-15T12:34:56Z");
    expect(deps.setTime).toHaveBeenCalledWith(Date.parse("2026-12-15T12:34:56Z"));
  });
});

describe("a plugin's API calls", () => {
  it.each<[unknown, string]>([
    ["/api/../x", "the lab host calls the API under /api/ only, not /api/../x"],
    ["/tiles/coast.pmtiles", "the lab host calls the API under /api/ only, not /tiles/coast.pmtiles"],
    [42, "the lab host calls the API under /api/ only, not 42"],
  ])("%j is refused before any request", async (path, message) => {
    const { deps, host } = makeLab();
    await expect(host("one").api.get(path)).rejects.toThrow(message);
    await expect(host("one").api.post(path)).rejects.toThrow(message);
    expect(deps.fetch).not.toHaveBeenCalled();
  });

  // [method, status, body, answer or error]
  it.each<[string, number, string, unknown]>([
    ["get", 200, '{"a":1}', { a: 1 }],
    ["get", 200, "", null],
    ["get", 404, `no such thing ${"x".repeat(300)}`, new Error(`GET /api/thing: 404 no such thing ${"x".repeat(186)}`)],
    ["post", 500, "broken", new Error("POST /api/thing: 500 broken")],
  ])("%s answered %i", async (method, status, body, expected) => {
    const fetcher = vi.fn(async () => new Response(body, { status }));
    const { host } = makeLab({ fetch: fetcher as unknown as typeof fetch });
    const h = host("one");
    const call = method === "get" ? h.api.get("/api/thing") : h.api.post("/api/thing", { x: 1 });
    if (expected instanceof Error) await expect(call).rejects.toThrow(expected.message);
    else await expect(call).resolves.toEqual(expected);
  });

  it("a POST without a body sends the JSON text null", async () => {
    const fetcher = vi.fn(async () => new Response("{}"));
    const { host } = makeLab({ fetch: fetcher as unknown as typeof fetch });
    await host("one").api.post("/api/route");
    expect(fetcher).toHaveBeenCalledWith("/api/route", { method: "POST", headers: { "content-type": "application/json" }, body: "null" });
  });
});

describe("loading the plugins", () => {
  const listing = (plugins: unknown[]) =>
    vi.fn(async (url: string) => (url === "/api/lab" ? Response.json({ plugins }) : new Response(""))) as unknown as typeof fetch;

  it("gives each plugin its state by its rules, importing only the usable ones", async () => {
    const modules: Record<string, unknown> = {
      [moduleUrl("good", "main.js")]: { default: (h: Host) => h.addTool({ id: "go", key: "w", onClick: () => undefined }) },
      [moduleUrl("throws", "src/a b.js")]: {
        default: () => {
          throw new TypeError("nope");
        },
      },
      [moduleUrl("plain", "index.js")]: { default: 3 },
    };
    const importModule = vi.fn(async (url: string) => modules[url] as { default?: unknown });
    const { lab, log } = makeLab({
      importModule,
      fetch: listing([
        { name: "good", title: "Good one", version: "1.2", entry: "main.js", host: 1 },
        { name: "throws", entry: "src/a b.js", host: 1 },
        { name: "plain", entry: "index.js", host: 1 },
        { name: "later", entry: "index.js", host: 2 },
        { name: "broken", error: "plugin.json: no entry" },
      ]),
    });
    await lab.start();
    expect(lab.current.plugins?.map((p) => [p.name, p.title, p.version, p.state])).toEqual([
      ["good", "Good one", "1.2", { kind: "loaded" }],
      ["throws", "throws", null, { kind: "failed", message: "TypeError: nope" }],
      ["plain", "plain", null, { kind: "failed", message: "Error: index.js has no default export to call" }],
      ["later", "later", null, { kind: "host", wanted: 2 }],
      ["broken", "broken", null, { kind: "failed", message: "plugin.json: no entry" }],
    ]);
    expect(importModule.mock.calls.map(([u]) => u).sort()).toEqual(
      ["/api/lab/good/main.js", "/api/lab/plain/index.js", "/api/lab/throws/src/a%20b.js"].sort(),
    );
    expect(log.info).toHaveBeenCalledWith("lab plugin good 1.2 loaded");
    expect(log.warn).toHaveBeenCalledWith("lab plugin later: needs host 2, this page has 1");
    expect(log.warn).toHaveBeenCalledWith("lab plugin broken: plugin.json: no entry");
    expect(log.error).toHaveBeenCalledWith("lab plugin throws failed", expect.any(TypeError));
    expect(lab.current.tools.map((t) => t.key)).toEqual(["good/go"]);
  });

  it.each<[string, typeof fetch]>([
    ["a failed request", vi.fn(async () => Promise.reject(new TypeError("offline"))) as unknown as typeof fetch],
    ["a 404", vi.fn(async () => new Response("", { status: 404 })) as unknown as typeof fetch],
  ])("%s leaves the lab null", async (_, fetcher) => {
    const { lab } = makeLab({ fetch: fetcher });
    await lab.start();
    expect(lab.current.plugins).toBeNull();
  });
});

describe("the state snapshot", () => {
  it("is the same object while nothing changes, and keeps its unchanged members", () => {
    const b = new SnapshotBuilder();
    const units = { distance: "nm" };
    const first = b.offer(inputs({ units, race: { id: "r", name: "R" } })).snapshot;
    // New objects with the same race and routes are no change.
    const again = b.offer(inputs({ units, race: { id: "r", name: "R" }, routes: [{ id: "a", name: "first", color: "#f00" }] }));
    expect(again.changed).toBe(false);
    expect(again.snapshot).toBe(first);
    const moved = b.offer(inputs({ units, race: { id: "r", name: "R" }, time: "2026-12-15T13:00:00.000Z" }));
    expect(moved).toMatchObject({ changed: true, timeChanged: true });
    expect(moved.snapshot).not.toBe(first);
    expect(moved.snapshot.race).toBe(first.race);
    expect(moved.snapshot.routes).toBe(first.routes);
    expect(moved.snapshot.units).toBe(first.units);
    expect(moved.snapshot.units).not.toBe(units);
    expect(Object.isFrozen(moved.snapshot) && Object.isFrozen(moved.snapshot.units)).toBe(true);
  });

  it("copies an open route once and reuses it member by member", () => {
    const b = new SnapshotBuilder();
    const response = { id: "x", points: [{ lat: 1, lon: 2 }] };
    const open = (request: object) => ({ id: "a", serverId: "x", request, response, model: "gfs", cycle: "2026121506" });
    const request = { boat: "imoca" };
    const s1 = b.offer(inputs({ openRoute: open(request) })).snapshot;
    const s2 = b.offer(inputs({ openRoute: open(request), theme: "light" })).snapshot;
    expect(s2.openRoute).toBe(s1.openRoute);
    const s3 = b.offer(inputs({ openRoute: open({ boat: "class40" }), theme: "light" })).snapshot;
    expect(s3.openRoute).not.toBe(s1.openRoute);
    expect(s3.openRoute?.response).toBe(s1.openRoute?.response);
    expect(Object.isFrozen((s3.openRoute as { response: typeof response }).response.points[0])).toBe(true);
  });

  it("state() answers the same object twice; moving the time calls the time and state listeners, other changes only state", () => {
    const { lab, log, host } = makeLab();
    const h = host("one");
    lab.publish(inputs());
    expect(h.state()).toBe(h.state());
    const heard: string[] = [];
    h.on("state", () => heard.push("state"));
    const off = h.on("time", () => heard.push("time"));
    host("two").on("state", () => {
      throw new Error("listener");
    });
    lab.publish(inputs());
    expect(heard).toEqual([]);
    lab.publish(inputs({ time: "2026-12-15T12:01:00.000Z" }));
    expect(heard).toEqual(["state", "time"]);
    lab.publish(inputs({ time: "2026-12-15T12:01:00.000Z", theme: "light" }));
    expect(heard).toEqual(["state", "time", "state"]);
    off();
    lab.publish(inputs({ time: "2026-12-15T12:02:00.000Z" }));
    expect(heard).toEqual(["state", "time", "state", "state"]);
    expect(log.error).toHaveBeenCalledWith("lab plugin two: a listener of state", expect.any(Error));
  });
});

describe("plugin dialogs", () => {
  it("are numbered from 1, titled by the plugin when untitled, and close by their handle", () => {
    const { lab, host } = makeLab();
    const render = () => undefined;
    const one = host("one").openDialog({ render });
    host("two").openDialog({ render, title: "Two" });
    expect(lab.current.dialogs.map((d) => [d.id, d.plugin, d.title])).toEqual([
      [1, "one", "one"],
      [2, "two", "Two"],
    ]);
    one.close();
    one.close();
    expect(lab.current.dialogs.map((d) => d.id)).toEqual([2]);
  });
});
