import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { exportRoute } from "../src/files/export_routes";
import { mediaTypes, type RouteFormat, routeFormats, writeRouteFile } from "../src/files/formats";
import type { RouteToWrite } from "../src/files/route";
import { ExportPicker } from "../src/ui/files/ExportPicker";
import { fixtureRoute } from "./route_fixture";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// Local times in a zone half an hour off the hour: the fixture starts 12:40 UTC, 18:10 there.
const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Asia/Kolkata";
});
afterAll(() => {
  process.env.TZ = zone;
});

const now = Date.parse("2026-10-01T08:00:00.250Z");
const extension: Record<RouteFormat, string> = { csv: "csv", xlsx: "xlsx", gpx: "gpx", kml: "kml", geojson: "geojson" };

const bytes = async (content: Blob | string | Uint8Array): Promise<Buffer> => {
  if (typeof content === "string") return Buffer.from(content, "utf8");
  // Copied into this realm's bytes: jsdom's blobs give their own.
  return Buffer.from(content instanceof Blob ? new Uint8Array(await content.arrayBuffer()) : content);
};

// What left the page as a browser download: the link's name and the blob behind it.
interface Download {
  name: string;
  blob: Blob;
}
let downloads: Download[];
let blobs: Blob[];

beforeEach(() => {
  downloads = [];
  blobs = [];
  URL.createObjectURL = vi.fn((blob: Blob) => {
    blobs.push(blob);
    return `blob:${blobs.length}`;
  });
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    downloads.push({ name: this.download, blob: blobs[Number(this.href.slice(5)) - 1] });
  });
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
  delete (window as { __MRV_APP__?: unknown }).__MRV_APP__;
});

// The shell's save endpoint: each call's address, media type and body, answered by `reply`.
function shellSave(reply: () => Promise<Response> | Response) {
  (window as { __MRV_APP__?: unknown }).__MRV_APP__ = true;
  const calls: { url: URL; type: string; body: Blob }[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (path: string, init: RequestInit) => {
      calls.push({
        url: new URL(path, "http://127.0.0.1"),
        type: new Headers(init.headers).get("content-type") ?? "",
        body: init.body as Blob,
      });
      return reply();
    }),
  );
  return calls;
}

const json = (status: number, body: unknown): Response =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });

const named = fixtureRoute();
const plain: RouteToWrite = { ...fixtureRoute(""), answer: { ...fixtureRoute("").answer, run: { cycle: "2026-09-29T06:00:00Z" } } };

describe("exporting one route", () => {
  it.each(routeFormats.map((f) => [f]))("%s through the shell's save: its name, media type and every byte", async (format) => {
    const calls = shellSave(() => json(200, { saved: `/home/sailor/Downloads/route.${format}` }));
    expect(await exportRoute(format, named, "linux", now)).toBe(`/home/sailor/Downloads/route.${format}`);
    expect(calls).toHaveLength(1);
    const { url, type, body } = calls[0];
    expect(url.pathname).toBe("/api/app/save");
    expect(url.searchParams.get("name")).toBe(`mrv-route-2026-09-29-1810-ecmwf-tom-jerry-3.${extension[format]}`);
    expect(type).toBe(mediaTypes[format]);
    expect(await bytes(body)).toEqual(await bytes(writeRouteFile(format, named, now).content));
    expect(downloads).toEqual([]);
  });

  it.each(routeFormats.map((f) => [f]))(
    "%s in a plain browser: a download of the same bytes, GFS and no name left out of its name",
    async (format) => {
      const fetchMock = vi.fn();
      vi.stubGlobal("fetch", fetchMock);
      expect(await exportRoute(format, plain, "linux", now)).toBe(`mrv-route-2026-09-29-1810.${extension[format]}`);
      expect(fetchMock).not.toHaveBeenCalled();
      expect(downloads.map((d) => d.name)).toEqual([`mrv-route-2026-09-29-1810.${extension[format]}`]);
      expect(downloads[0].blob.type).toBe(mediaTypes[format]);
      expect(await bytes(downloads[0].blob)).toEqual(await bytes(writeRouteFile(format, plain, now).content));
    },
  );

  it.each([
    ["a 404 of an older shell", () => json(404, { error: "not found" })],
    ["a failed write", () => json(500, { error: "writing /x: disk full" })],
    ["no answer at all", () => Promise.reject(new TypeError("Failed to fetch"))],
  ])("in the shell, %s falls back to a download and says so in the log", async (_name, reply) => {
    shellSave(reply);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(await exportRoute("gpx", named, "linux", now)).toBe("mrv-route-2026-09-29-1810-ecmwf-tom-jerry-3.gpx");
    expect(warn.mock.calls.map((c) => c[0])).toEqual(["mrv: the app did not save"]);
    expect(downloads.map((d) => d.name)).toEqual(["mrv-route-2026-09-29-1810-ecmwf-tom-jerry-3.gpx"]);
  });

  it("a cancelled save dialog is no download", async () => {
    shellSave(() => json(200, { saved: null }));
    expect(await exportRoute("kml", named, "windows", now)).toBeNull();
    expect(downloads).toEqual([]);
  });

  it("the shell flag without a platform that saves downloads", async () => {
    const calls = shellSave(() => json(200, { saved: "/x" }));
    await exportRoute("csv", named, null, now);
    expect(calls).toEqual([]);
    expect(downloads).toHaveLength(1);
  });
});

describe("the export picker", () => {
  let root: Root;
  let host: HTMLDivElement;
  beforeEach(() => {
    host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    document.body.innerHTML = "";
  });

  const render = (route: RouteToWrite, platform: "linux" | null = null): HTMLSelectElement => {
    act(() => root.render(<ExportPicker route={route} platform={platform} />));
    return host.querySelector("select") as HTMLSelectElement;
  };
  const pick = async (select: HTMLSelectElement, value: string): Promise<void> => {
    await act(async () => {
      select.value = value;
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
  };
  const alert = (): string | null => host.querySelector('[role="alert"]')?.textContent ?? null;

  it("offers every step as each format, with the formats' titles", () => {
    const select = render(named);
    expect(host.querySelector("label")?.firstChild?.textContent).toBe("export");
    expect(select.title).toBe("every step of the route (3), whatever the table shows");
    expect([...select.options].map((o) => [o.value, o.textContent, o.title])).toEqual([
      ["", "every step as…", ""],
      ["csv", "CSV", "comma-separated values, for a spreadsheet or a script"],
      ["xlsx", "Excel", "an Excel workbook (.xlsx): numbers stay numbers whatever the locale"],
      ["gpx", "GPX", "a GPX route, for OpenCPN, Navionics and chart plotters"],
      ["kml", "KML", "a KML file, for Google Earth"],
      ["geojson", "GeoJSON", "GeoJSON, for web maps and QGIS"],
    ]);
  });

  it.each(routeFormats.map((f) => [f]))("picking %s writes every point and goes back to its first line", async (format) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(now);
    const select = render(named);
    await pick(select, format);
    expect(downloads.map((d) => d.name)).toEqual([`mrv-route-2026-09-29-1810-ecmwf-tom-jerry-3.${extension[format]}`]);
    expect(await bytes(downloads[0].blob)).toEqual(await bytes(writeRouteFile(format, named, now).content));
    expect(select.value).toBe("");
    expect(select.disabled).toBe(false);
    expect(alert()).toBeNull();
  });

  it("waits on the shell's dialog before another save can be asked", async () => {
    let answer: (r: Response) => void = () => undefined;
    const calls = shellSave(() => new Promise<Response>((resolve) => (answer = resolve)));
    const select = render(named, "linux");
    await pick(select, "gpx");
    expect(select.disabled).toBe(true);
    expect(calls.map((c) => c.url.searchParams.get("name"))).toEqual(["mrv-route-2026-09-29-1810-ecmwf-tom-jerry-3.gpx"]);
    await act(async () => answer(json(200, { saved: null })));
    expect(select.disabled).toBe(false);
    expect(downloads).toEqual([]);
    expect(alert()).toBeNull();
  });

  it("shows a failure beside the picker until the next pick or another route", async () => {
    const select = render(named);
    URL.createObjectURL = vi.fn(() => {
      throw new Error("no room for the file");
    });
    await pick(select, "xlsx");
    expect(alert()).toBe("the route was not exported: no room for the file");
    expect(select.disabled).toBe(false);
    expect(select.value).toBe("");
    URL.createObjectURL = vi.fn(() => "blob:1");
    blobs = [new Blob()];
    await pick(select, "csv");
    expect(alert()).toBeNull();
    expect(downloads).toHaveLength(1);

    URL.createObjectURL = vi.fn(() => {
      throw new Error("no room for the file");
    });
    await pick(select, "csv");
    expect(alert()).not.toBeNull();
    render(plain);
    expect(alert()).toBeNull();
  });
});
