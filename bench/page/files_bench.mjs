// The route files' figures, in Node on the page's own modules: page_export_10k_ms, the slowest of
// the five export formats (CSV, Excel, GPX, KML, GeoJSON) writing a route of 10 000 points, and
// page_import_10k_ms, reading a GPX track of 10 000 points back from a File; page_import_10k_cpu_ms
// is the process's CPU time for that read, which the machine's load changes less. The page reads
// GPX and KML with the saxes streaming parser, no DOMParser, so Node runs the very code the page
// does and needs no stand-in DOM. page_import_10k_parse_ms is that parser alone on the same text,
// with the reader's options and no element handled: the part of the import that is not the
// page's own code. Usage: node bench/page/files_bench.mjs [RUNS].
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { figure } from "./support/figure.mjs";

const runs = Number(process.argv[2] ?? 9);
const web = fileURLToPath(new URL("../../web/", import.meta.url));
const require = createRequire(join(web, "package.json"));
const { rolldown } = await import(pathToFileURL(require.resolve("rolldown")).href);
const { SaxesParser } = require("saxes");

// The page's modules bundled for Node into a scratch folder.
const scratch = mkdtempSync(join(tmpdir(), "mrv-files-bench-"));
const entry = join(scratch, "entry.ts");
writeFileSync(
  entry,
  `export { routeFormats, writeRouteFile } from ${JSON.stringify(join(web, "src/files/formats.ts"))};\n` +
    `export { readRouteFile } from ${JSON.stringify(join(web, "src/files/read_route_file.ts"))};\n`,
);
const bundle = await rolldown({ input: entry, platform: "node", logLevel: "warn" });
await bundle.write({ file: join(scratch, "files.mjs"), format: "esm" });
await bundle.close();
const { routeFormats, writeRouteFile, readRouteFile } = await import(pathToFileURL(join(scratch, "files.mjs")).href);
rmSync(scratch, { recursive: true, force: true });

// Ten days at 86 s a step across the Pacific and the antimeridian, a maneuver every 50 points.
const start = Date.parse("2026-09-29T12:00:00Z");
const points = Array.from({ length: 10_000 }, (_, i) => ({
  t: new Date(start + i * 86_400).toISOString(),
  lat: 20 + 15 * Math.sin(i / 900),
  lon: 150 + i * 0.006,
  heading: (i * 7) % 360,
  twa: ((i * 13) % 360) - 180,
  tack: i % 2 ? "port" : "starboard",
  sail: 1 + (i % 7),
  speed: 12 + (i % 9) / 3,
  twd: (i * 3) % 360,
  tws: 10 + (i % 20),
  stamina: 100 - (i % 60),
  penalty: i % 50 === 0 ? 120 : 0,
  charged: i % 50 === 0 ? 60 : 0,
  maneuvers: i % 50 === 0 ? ["tack", "sailChange"] : [],
}));
const route = {
  name: "the bench's route",
  modelName: "GFS",
  answer: {
    start: points[0].t,
    end: points.at(-1).t,
    status: "arrived",
    boat: "imoca",
    options: "lhrfpwmjca",
    run: { cycle: "2026-09-29T06:00:00Z", model: "gfs" },
    points,
  },
};

const times = Object.fromEntries(routeFormats.map((f) => [f, []]));
let gpx = "";
for (let i = 0; i < runs + 1; i++) {
  for (const format of routeFormats) {
    const t0 = performance.now();
    const file = writeRouteFile(format, route, Date.now());
    const ms = performance.now() - t0;
    // The first round warms the modules up; it is not counted.
    if (i > 0) times[format].push(ms);
    if (format === "gpx") gpx = file.content;
  }
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const format of routeFormats) console.log(`${format}: ${median(times[format]).toFixed(1)} ms`);
const slowest = routeFormats.reduce((a, b) => (median(times[b]) > median(times[a]) ? b : a));
console.log(`slowest: ${slowest}`);
figure("page_export_10k_ms", times[slowest], "ms");

// The GPX written above as a track: the same points in one trkseg.
const track = gpx
  .replace(/<rte>/, "<trk>\n    <trkseg>")
  .replace(/<\/rte>/, "</trkseg>\n  </trk>")
  .replaceAll("rtept", "trkpt");
// A real File, as the page's picker gives: its text is decoded on each read, as in the page.
const file = new File([new TextEncoder().encode(track)], "track.gpx");
const reads = [];
const cpu = [];
for (let i = 0; i < runs + 1; i++) {
  const c0 = process.cpuUsage();
  const t0 = performance.now();
  const read = await readRouteFile(file);
  const ms = performance.now() - t0;
  const c = process.cpuUsage(c0);
  if (read.kind !== "track" || read.lines[0].length !== 10_000) throw new Error("the GPX track did not read back whole");
  if (i > 0) {
    reads.push(ms);
    cpu.push((c.user + c.system) / 1000);
  }
}
figure("page_import_10k_ms", reads, "ms");
figure("page_import_10k_cpu_ms", cpu, "ms");

// The parser alone on the same text, after the imports so that its garbage is not theirs.
const parses = [];
for (let i = 0; i < runs + 1; i++) {
  const t0 = performance.now();
  new SaxesParser({ xmlns: true, position: false }).write(track).close();
  const ms = performance.now() - t0;
  if (i > 0) parses.push(ms);
}
figure("page_import_10k_parse_ms", parses, "ms");
