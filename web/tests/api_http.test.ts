import { afterEach, describe, expect, test, vi } from "vitest";
import { ApiError, postJsonStreamed } from "../src/api/http";

afterEach(() => vi.unstubAllGlobals());

// An answer whose body comes in pieces of its UTF-8 bytes, cut at the given offsets.
function answerIn(text: string, cuts: number[], status = 200): Response {
  const bytes = new TextEncoder().encode(text);
  const ends = [...cuts, bytes.length];
  const stream = new ReadableStream<Uint8Array>({
    start(c) {
      ends.reduce((from, to) => {
        c.enqueue(bytes.slice(from, to));
        return to;
      }, 0);
      c.close();
    },
  });
  return new Response(stream, { status });
}

describe("a posted answer read from its stream", () => {
  const text = JSON.stringify({ place: "Förde", points: [{ speedKt: 12.5 }, null] });
  const bytes = new TextEncoder().encode(text);
  const insideO = bytes.indexOf(0xc3) + 1;
  test.each([
    ["whole", []],
    ["cut inside a two-byte character", [insideO]],
    ["byte by byte", Array.from({ length: bytes.length - 1 }, (_, i) => i + 1)],
  ])("read %s", async (_, cuts) => {
    const sent: RequestInit[] = [];
    vi.stubGlobal("fetch", async (_path: string, init: RequestInit) => {
      sent.push(init);
      return answerIn(text, cuts);
    });
    expect(await postJsonStreamed("/api/weather", { points: [] })).toEqual(JSON.parse(text));
    expect(sent[0]).toMatchObject({ method: "POST", body: '{"points":[]}' });
  });

  test("a failed status gives the body's error", async () => {
    vi.stubGlobal("fetch", async () => answerIn(JSON.stringify({ error: "cycle not loaded" }), [5], 404));
    const failed = postJsonStreamed("/api/weather", {});
    await expect(failed).rejects.toBeInstanceOf(ApiError);
    await expect(failed).rejects.toThrow("cycle not loaded");
  });
});
