// Files come from anywhere: random and mutated files of every kind the import reads each end in
// a line read or in one of the import's own messages, never another error or a hang. Seeded, so
// that a failure comes back the same.
import { strToU8, zipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { writeRouteFile } from "../src/files/formats";
import { type FileLike, readRouteFile } from "../src/files/read_route_file";
import { translate } from "../src/i18n/messages";
import { fixtureRoute } from "./route_fixture";
import { seededRandom } from "./seeded";

const fileOf = (name: string, bytes: Uint8Array): FileLike => ({
  name,
  text: async () => new TextDecoder().decode(bytes),
  arrayBuffer: async () => bytes.slice().buffer as ArrayBuffer,
});

const kml = (route: string) => writeRouteFile("kml", route === "" ? fixtureRoute() : fixtureRoute(route), 0).content as string;
const text = (format: "gpx" | "geojson" | "csv") => new TextEncoder().encode(writeRouteFile(format, fixtureRoute(), 0).content as string);

// Good files of each kind, for the mutations to start from.
const seeds: [string, Uint8Array][] = [
  ["route.gpx", text("gpx")],
  ["route.kml", strToU8(kml(""))],
  ["route.geojson", text("geojson")],
  ["route.csv", text("csv")],
  ["track.json", strToU8(JSON.stringify({ res: { track: [1, 2, 3].map((i) => ({ lat: 40 + i, lon: -30 - i, ts: 100 - i })) } }))],
  ["stored.kmz", zipSync({ "doc.kml": strToU8(kml("")) }, { level: 0 })],
  ["deflated.kmz", zipSync({ "x/doc.kml": strToU8(kml("")), "a.png": new Uint8Array(40) }, { level: 6 })],
];
const extensions = ["gpx", "kml", "kmz", "geojson", "json", "csv", "txt"];

function mutate(bytes: Uint8Array, r: () => number): Uint8Array {
  const at = (n: number): number => Math.floor(r() * n);
  const out = Uint8Array.from(bytes);
  switch (at(5)) {
    case 0: // a few bytes changed anywhere
      for (let i = 1 + at(8); i > 0; i--) out[at(out.length)] = at(256);
      return out;
    case 1: // cut short
      return out.slice(0, at(out.length));
    case 2: {
      // a number of 16 or 32 bits written over, as a ZIP's sizes, offsets and counts are
      if (out.length < 4) return out;
      const view = new DataView(out.buffer);
      const where = at(out.length - 3);
      if (r() < 0.5) view.setUint16(where, at(0x10000), true);
      else view.setUint32(where, at(2 ** 32), true);
      return out;
    }
    case 3: {
      // a slice repeated
      const from = at(out.length);
      const to = from + at(out.length - from);
      const copy = new Uint8Array(out.length + to - from);
      copy.set(out.subarray(0, to));
      copy.set(out.subarray(from), to);
      return copy;
    }
    default: {
      // random bytes inserted
      const where = at(out.length);
      const noise = Array.from({ length: 1 + at(16) }, () => at(256));
      return Uint8Array.from([...out.subarray(0, where), ...noise, ...out.subarray(where)]);
    }
  }
}

// The import's own failures (the KMZ method's with any number).
const messages = ["noLine", "notXml", "notZip", "noKml", "unknown", "csvColumns"].map((k) => translate(`files.${k}`));
const known = (message: string): boolean =>
  messages.includes(message) || /^the KMZ's KML is compressed in a way the page cannot read \(method \d+\)$/.test(message);

// What a read came to: "read" with its lines checked, a known message, or what went wrong else.
async function outcome(file: FileLike): Promise<string> {
  const hang = new Promise<string>((resolve) => setTimeout(() => resolve("a hang"), 2_000));
  const read = readRouteFile(file).then(
    (r) => {
      const sound =
        r.lines.length > 0 && r.lines.every((l) => l.length >= 2 && l.every(([lon, lat]) => Number.isFinite(lon) && Math.abs(lat) <= 90));
      return sound ? "read" : `unsound lines ${JSON.stringify(r.lines).slice(0, 200)}`;
    },
    (e: unknown) =>
      e instanceof Error && known(e.message) ? "failed" : `another error: ${e instanceof Error ? `${e.name}: ${e.message}` : String(e)}`,
  );
  return Promise.race([read, hang]);
}

describe("a KMZ's offsets and lengths outside the file", () => {
  const zip = zipSync({ "doc.kml": strToU8(kml("")) }, { level: 0 });
  const end = zip.length - 22;
  const directory = new DataView(zip.buffer).getUint32(end + 16, true);
  it.each([
    ["the directory's offset", end + 16, 4, zip.length],
    ["the directory's offset, into the end record", end + 16, 4, end - 10],
    ["an entry's name length", directory + 28, 2, 0xffff],
    ["an entry's local header offset", directory + 42, 4, zip.length - 10],
    ["an entry's compressed size", directory + 20, 4, zip.length],
    ["the local header's name length", 26, 2, 0xffff],
    ["the local header's extra length", 28, 2, zip.length],
  ])("%s", async (_case, at, size, value) => {
    const bad = Uint8Array.from(zip);
    const view = new DataView(bad.buffer);
    if (size === 2) view.setUint16(at, value, true);
    else view.setUint32(at, value, true);
    await expect(readRouteFile(fileOf("x.kmz", bad))).rejects.toThrow(new Error(translate("files.notZip")));
  });
});

describe("random and mutated files", () => {
  it("each seed reads whole", async () => {
    for (const [name, bytes] of seeds) expect(await outcome(fileOf(name, bytes)), name).toBe("read");
  });

  it("3 000 files end in a line read or a known message", { timeout: 120_000 }, async () => {
    const r = seededRandom(20261216);
    const wrong: string[] = [];
    const tally = { read: 0, failed: 0 };
    for (let i = 0; i < 3000; i++) {
      let name: string;
      let bytes: Uint8Array;
      if (i % 10 === 9) {
        // Noise under any name the import takes.
        name = `noise.${extensions[Math.floor(r() * extensions.length)]}`;
        bytes = Uint8Array.from({ length: Math.floor(r() * 400) }, () => Math.floor(r() * 256));
      } else {
        const [seedName, seed] = seeds[i % seeds.length];
        name = seedName;
        bytes = mutate(seed, r);
        if (r() < 0.3) bytes = mutate(bytes, r);
      }
      const result = await outcome(fileOf(name, bytes));
      if (result === "read" || result === "failed") tally[result]++;
      else if (wrong.length < 10) wrong.push(`${i} ${name}: ${result}`);
    }
    expect(wrong).toEqual([]);
    // Both ends are reached: the mutations neither all break nor all spare the files.
    expect(tally.read).toBeGreaterThan(300);
    expect(tally.failed).toBeGreaterThan(300);
  });
});
