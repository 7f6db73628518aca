// The desktop program's own update check against an HTTPS manifest on loopback: once its first
// check has run, the page inside the shell shows the toolbar's update badge.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { freshPage, launch, shot } from "./browser.mjs";
import { program, startProgram, tool } from "./program.mjs";

const desktop = program === "marovane";
let root;
let host;
let server;
let browser;

// A throwaway CA and a certificate for 127.0.0.1 that it signed.
function makeCertificates(dir) {
  const run = (args) => {
    const r = spawnSync("openssl", args, { cwd: dir, encoding: "utf8" });
    if (r.status !== 0) throw new Error(`openssl ${args[0]}: ${r.stderr}`);
  };
  run(["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=mrv-e2e-ca"]);
  run(["req", "-newkey", "rsa:2048", "-nodes", "-keyout", "host.key", "-out", "host.csr", "-subj", "/CN=127.0.0.1"]);
  writeFileSync(join(dir, "host.ext"), "subjectAltName=IP:127.0.0.1\n");
  const sign = "x509 -req -in host.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out host.pem -days 2 -extfile host.ext";
  run(sign.split(" "));
}

function startHost(dir) {
  return new Promise((resolve, reject) => {
    const child = spawn(tool("mrv-filehost"), [join(dir, "site"), "--tls", join(dir, "host.pem"), join(dir, "host.key")], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    child.stdout.once("data", (line) => resolve({ child, url: line.toString().trim() }));
    child.once("exit", (code) => reject(new Error(`mrv-filehost ended (${code})`)));
  });
}

before(async () => {
  if (!desktop) return;
  root = mkdtempSync(join(tmpdir(), "mrv-e2e-updates-"));
  makeCertificates(root);
  mkdirSync(join(root, "site", "app"), { recursive: true });
  host = await startHost(root);
  const manifest = {
    version: "1.3.3",
    notes: "Faster routes",
    pub_date: "2026-12-14T09:00:00Z",
    platforms: { "linux-x86_64": { url: `${host.url}marovane-1.3.3.tar.gz`, signature: "unused here" } },
  };
  writeFileSync(join(root, "site", "app", "latest.json"), JSON.stringify(manifest));
  server = await startProgram({
    settings: { welcomed: true, updateUrl: `${host.url}app/latest.json` },
    env: { CURL_CA_BUNDLE: join(root, "ca.pem") },
  });
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  host?.child.kill("SIGTERM");
  if (root) rmSync(root, { recursive: true, force: true });
});

test("after the first check, a page load shows the badge of 1.3.3", { skip: !desktop && "the desktop program's own" }, async () => {
  // The first check runs 5 s after start.
  let status;
  for (let i = 0; i < 200; i++) {
    status = await (await fetch(`${server.url}/api/app/update`)).json();
    if (status.lastCheck !== null) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.equal(status.available?.version, "1.3.3");
  assert.equal(status.atStart, true);
  assert.match(status.lastCheck, /Z$/);

  const { context, page } = await freshPage(browser, server.url);
  await page.addInitScript(() => {
    window.__MRV_APP__ = true;
    localStorage.setItem("mrv.mode", "vr");
  });
  const asked = page.waitForResponse((r) => r.url().endsWith("/api/app/update"));
  await page.goto("/");
  assert.equal((await asked).status(), 200);
  await page.getByRole("button", { name: "update to 1.3.3" }).waitFor();
  await shot(page, "update-badge");
  await context.close();
});
