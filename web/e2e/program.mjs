// The program under test, on loopback, with a fixture data folder and the built page tree.
// MRV_E2E_PROGRAM chooses it: "marovane" (the desktop program, the default, started headless with
// temporary HOME and XDG folders and a settings file written before its start) or "mrv-headless"
// (the API without the desktop shell). MRV_BUILD_DIR is the C++ build folder.
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { writeCoastArchive } from "./coast_fixture.mjs";

const here = dirname(new URL(import.meta.url).pathname);
export const repo = resolve(here, "..", "..");
export const pageDir = resolve(here, "..", "dist");
export const program = process.env.MRV_E2E_PROGRAM ?? "marovane";
export const buildDir = resolve(repo, process.env.MRV_BUILD_DIR ?? "build/relwithdebinfo");

// Screenshots are kept in the build folder.
export const shotsDir = resolve(process.env.MRV_E2E_SHOTS ?? join(buildDir, "page-e2e"));

export const tool = (name) => join(buildDir, "tools", name.replace(/^mrv-/, ""), name);

function waitForLine(child, pattern, ms) {
  return new Promise((resolvePromise, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error(`no "${pattern}" after ${ms} ms:\n${seen}`)), ms);
    const read = (chunk) => {
      seen += chunk.toString();
      const m = pattern.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolvePromise(m);
      }
    };
    child.stdout.on("data", read);
    child.stderr.on("data", read);
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`${program} ended (${code}) before it listened:\n${seen}`));
    });
  });
}

function writeFixture(dataDir, options) {
  const r = spawnSync(tool("mrv-fixture"), [dataDir, ...options], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(`mrv-fixture failed: ${r.stderr}`);
}

async function startHeadless(root, { fixture: options, coast }) {
  const dir = join(root, "fixture");
  writeFixture(dir, options);
  const configPath = join(dir, "headless.json");
  const config = JSON.parse(readFileSync(configPath, "utf8"));
  config.web_dir = pageDir;
  writeFileSync(configPath, JSON.stringify(config, null, 2));
  if (coast) writeCoastArchive(config.data_dir);
  const child = spawn(tool("mrv-headless"), [configPath], { stdio: ["ignore", "pipe", "pipe"] });
  const m = await waitForLine(child, /listening on (http:\/\/127\.0\.0\.1:\d+)/, 60_000);
  return { child, url: m[1], dataDir: config.data_dir, home: null };
}

function freePort() {
  return new Promise((resolvePort, reject) => {
    const probe = createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolvePort(port));
    });
  });
}

// The desktop program, without a display (so it runs headless) and serving the page it installed:
// its settings file says no fetching, the fixture's data folder, loopback
// addresses for the file host and the updates; the proxy variables keep everything on the machine.
async function startMarovane(root, { fixture: options, settings: overrides, coast, env: extraEnv }) {
  const dir = join(root, "fixture");
  writeFixture(dir, options);
  const home = join(root, "home");
  const config = join(home, ".config");
  const configDir = join(config, "com.marovane.marovane");
  mkdirSync(configDir, { recursive: true });
  const dataDir = JSON.parse(readFileSync(join(dir, "headless.json"), "utf8")).data_dir;
  const settings = {
    port: await freePort(),
    fetch: false,
    dataDir,
    filesUrl: "http://127.0.0.1:9/",
    updateUrl: "http://127.0.0.1:9/latest.json",
    welcomed: false,
    ...overrides,
  };
  if (coast) writeCoastArchive(dataDir);
  writeFileSync(join(configDir, "settings.json"), JSON.stringify(settings, null, 2));
  const env = {
    ...process.env,
    DISPLAY: "",
    WAYLAND_DISPLAY: "",
    HOME: home,
    XDG_CONFIG_HOME: config,
    XDG_DATA_HOME: join(home, ".local", "share"),
    XDG_STATE_HOME: join(home, ".local", "state"),
    XDG_CACHE_HOME: join(home, ".cache"),
    http_proxy: "http://127.0.0.1:9",
    https_proxy: "http://127.0.0.1:9",
    HTTP_PROXY: "http://127.0.0.1:9",
    HTTPS_PROXY: "http://127.0.0.1:9",
    NO_PROXY: "127.0.0.1,localhost",
    no_proxy: "127.0.0.1,localhost",
    ...extraEnv,
  };
  // How the desktop program is told to run without a screen is its own business: its arguments
  // come from MRV_E2E_PROGRAM_ARGS.
  const args = (process.env.MRV_E2E_PROGRAM_ARGS ?? "").split(" ").filter(Boolean);
  const child = spawn(join(buildDir, "src", "app", "marovane"), args, { env, stdio: ["ignore", "pipe", "pipe"] });
  const m = await waitForLine(child, /the API on http:\/\/(127\.0\.0\.1:\d+)/, 60_000);
  return { child, url: `http://${m[1]}`, dataDir, home };
}

// Starts the program on a fresh fixture; stop() ends it and removes the folders. fixture: the
// options of mrv-fixture; settings: keys of the desktop program's settings file over the defaults
// above (most tests want welcomed: true); coast: a coast tile archive in the data folder's map/;
// env: more environment variables of the desktop program. The answer carries the temporary home
// (null for mrv-headless).
export async function startProgram({ fixture = [], settings = {}, coast = false, env = {} } = {}) {
  const root = mkdtempSync(join(tmpdir(), "mrv-e2e-"));
  const options = { fixture, settings, coast, env };
  const started = program === "marovane" ? await startMarovane(root, options) : await startHeadless(root, options);
  // A program that ends under the tests says how, with the end of what it wrote: the checks that
  // follow only see a refused connection.
  let stopping = false;
  let tail = "";
  const keep = (chunk) => {
    tail = (tail + chunk.toString()).slice(-4000);
  };
  started.child.stdout.on("data", keep);
  started.child.stderr.on("data", keep);
  started.child.once("exit", (code, signal) => {
    if (!stopping) console.error(`${program} ended under the tests (code ${code}, signal ${signal}):\n${tail}`);
  });
  return {
    ...started,
    async stop() {
      stopping = true;
      if (started.child.exitCode === null) {
        const ended = new Promise((r) => started.child.once("exit", r));
        started.child.kill("SIGTERM");
        await Promise.race([ended, new Promise((r) => setTimeout(r, 5000))]);
        if (started.child.exitCode === null) started.child.kill("SIGKILL");
      }
      rmSync(root, { recursive: true, force: true });
    },
  };
}
