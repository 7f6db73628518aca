import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useRouting } from "../src/router/use_routing";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type Routing = ReturnType<typeof useRouting>;
let routing: Routing;
let root: Root;
const finished = vi.fn();
const failed = vi.fn();

function Harness() {
  routing = useRouting({ finished, failed });
  return null;
}

// The API on a string: each call answers by its method and path; the route request waits for
// `answerRoute`.
interface Call {
  method: string;
  url: string;
  signal?: AbortSignal;
}
let calls: Call[];
let polls: ((url: string) => Response | null)[];
let answerRoute: (r: Response) => void;
let stopAnswer: Response;

const json = (body: unknown, status = 200): Response =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
const progress = (from: number, hours: number[], search = 1) => ({
  search,
  from,
  isochrones: hours.map((h) => ({ hours: h, lines: [] })),
  path: [],
  hours: hours.at(-1) ?? 0,
  toGo: 50,
  phase: "route",
});

beforeEach(() => {
  vi.useFakeTimers();
  calls = [];
  polls = [];
  stopAnswer = json({}, 200);
  vi.stubGlobal(
    "fetch",
    vi.fn((url: string, init: RequestInit = {}) => {
      const method = init.method ?? "GET";
      calls.push({ method, url, signal: init.signal ?? undefined });
      if (url === "/api/route") {
        return new Promise<Response>((resolve, reject) => {
          answerRoute = resolve;
          init.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")));
        });
      }
      if (url.endsWith("/stop")) return Promise.resolve(stopAnswer);
      const next = polls.shift();
      return Promise.resolve(next?.(url) ?? json({ error: "no live route" }, 404));
    }),
  );
  root = createRoot(document.createElement("div"));
  act(() => root.render(<Harness />));
});

afterEach(() => {
  act(() => root.unmount());
  vi.unstubAllGlobals();
  vi.useRealTimers();
  finished.mockReset();
  failed.mockReset();
});

async function tick(ms: number): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const pollUrls = () => calls.filter((c) => c.method === "GET").map((c) => c.url);

describe("the route under way", () => {
  it("polls 250 ms after each answer, adds the fronts, skips a 404, and ends with the answer", async () => {
    polls.push(
      () => json(progress(0, [1, 2])),
      () => null,
      () => json(progress(2, [3])),
    );
    act(() => routing.start({ boat: "imoca", live: "L1" }, "L1", "#4cc9f0"));
    expect(calls).toHaveLength(1);
    await tick(249);
    expect(pollUrls()).toEqual([]);
    await tick(1);
    expect(pollUrls()).toEqual(["/api/routing/L1?from=0"]);
    expect(routing.live?.isochrones).toHaveLength(2);
    await tick(250);
    expect(pollUrls()).toEqual(["/api/routing/L1?from=0", "/api/routing/L1?from=2&search=1"]);
    expect(routing.live?.isochrones).toHaveLength(2);
    await tick(250);
    expect(routing.live?.isochrones.map((i) => i.hours)).toEqual([1, 2, 3]);
    expect(routing.routing).toBe(true);
    await act(async () => answerRoute(json({ status: "arrived", points: [{}, {}] })));
    expect(routing.routing).toBe(false);
    expect(finished).toHaveBeenCalledWith({ status: "arrived", points: [{}, {}] }, "#4cc9f0", '{"status":"arrived","points":[{},{}]}');
    await tick(1000);
    expect(pollUrls()).toHaveLength(3);
  });

  it("a stop answered 404 ends routing at once and keeps nothing", async () => {
    act(() => routing.start({}, "L2", "#f72585"));
    stopAnswer = json({ error: "no live route" }, 404);
    await act(async () => routing.stop());
    expect(calls.at(-1)).toMatchObject({ method: "POST", url: "/api/routing/L2/stop" });
    await tick(0);
    expect(routing.routing).toBe(false);
    expect(finished).not.toHaveBeenCalled();
    expect(routing.error).toBeNull();
  });

  it("a stop that is taken keeps routing until the answer of the route so far", async () => {
    act(() => routing.start({}, "L3", "#f72585"));
    await act(async () => routing.stop());
    await tick(0);
    expect(routing.live?.stopping).toBe(true);
    await act(async () => answerRoute(json({ status: "stopped", points: [{}] })));
    expect(routing.routing).toBe(false);
    expect(finished).not.toHaveBeenCalled();
  });

  it("a failure is the router's error, in the older API's words when it is one", async () => {
    act(() => routing.start({}, "L4", "#f72585"));
    await act(async () => answerRoute(json({ error: "unknown field `night`" }, 400)));
    expect(routing.routing).toBe(false);
    expect(routing.error).toBe('this mrv-api is older than the page and does not know "night": restart it (./mrv dev or ./mrv prod)');
    expect(failed).toHaveBeenCalledWith(routing.error);
  });

  it("a new route aborts the one before, whose answer is dropped", async () => {
    act(() => routing.start({}, "L5", "#f72585"));
    const first = calls[0];
    act(() => routing.start({}, "L6", "#c6ff00"));
    expect(first.signal?.aborted).toBe(true);
    await tick(250);
    expect(pollUrls()).toEqual(["/api/routing/L6?from=0"]);
    expect(routing.error).toBeNull();
    expect(routing.live?.name).toBe("L6");
  });
});
