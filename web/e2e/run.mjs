// Builds the page when needed, then runs the end-to-end tests with node's test runner.
import { spawnSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";

const here = dirname(new URL(import.meta.url).pathname);
const web = join(here, "..");
if (!existsSync(join(web, "dist", "index.html"))) {
  const b = spawnSync("npm", ["run", "build", "--silent"], { cwd: web, stdio: "inherit" });
  if (b.status !== 0) process.exit(b.status ?? 1);
}
const files = readdirSync(here)
  .filter((f) => f.endsWith(".e2e.mjs"))
  .map((f) => join(here, f));
// A hang fails after twenty minutes instead of holding the whole run. The limit also holds each
// file as a whole, and the longest (the map's) takes about nine on a loaded machine. Three files
// at a time: the files' own time is some 35 minutes, and two at a time made this the check's
// longest stage (20 minutes).
const r = spawnSync(process.execPath, ["--test", "--test-concurrency=3", "--test-timeout=1200000", ...files], {
  stdio: "inherit",
  env: { ...process.env, NO_PROXY: "127.0.0.1,localhost", no_proxy: "127.0.0.1,localhost" },
});
process.exit(r.status ?? 1);
