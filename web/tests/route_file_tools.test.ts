// The written files checked by tools outside the page: xmllint for the XML ones (the GPX also
// against the GPX 1.1 structure of its route), unzip for the workbook's archive.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { type RouteFormat, writeRouteFile } from "../src/files/formats";
import { fixtureRoute } from "./route_fixture";

const has = (tool: string): boolean => spawnSync("sh", ["-c", `command -v ${tool}`]).status === 0;
const xmllint = has("xmllint");
const unzip = has("unzip");
if (!xmllint) console.warn("xmllint is missing (scripts/setup installs libxml2-utils): the GPX and KML checks are skipped");
if (!unzip) console.warn("unzip is missing (scripts/setup installs it): the workbook's archive check is skipped");

const dir = mkdtempSync(join(tmpdir(), "mrv-route-files-"));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function written(format: RouteFormat): string {
  const file = writeRouteFile(format, fixtureRoute(), Date.parse("2026-10-01T08:00:00Z"));
  const path = join(dir, file.name);
  writeFileSync(path, file.content);
  return path;
}

const run = (tool: string, args: string[]) => spawnSync(tool, args, { encoding: "utf8" });

describe("the written files as other tools see them", () => {
  it.skipIf(!xmllint)("GPX is well-formed and follows the GPX 1.1 route structure", () => {
    const schema = join(__dirname, "fixtures", "gpx11_route.xsd");
    const out = run("xmllint", ["--noout", "--nonet", "--schema", schema, written("gpx")]);
    expect(out.stderr).toMatch(/validates$/m);
    expect(out.status).toBe(0);
  });

  it.skipIf(!xmllint)("KML is well-formed in the KML 2.2 namespace", () => {
    const path = written("kml");
    expect(run("xmllint", ["--noout", "--nonet", path]).status).toBe(0);
    const root = execFileSync("xmllint", ["--xpath", "namespace-uri(/*)", path], { encoding: "utf8" });
    expect(root.trim()).toBe("http://www.opengis.net/kml/2.2");
  });

  it.skipIf(!xmllint || !unzip)("the workbook's archive tests clean and each part is well-formed", () => {
    const path = written("xlsx");
    const test = run("unzip", ["-t", path]);
    expect(test.stdout).toContain("No errors detected");
    expect(test.status).toBe(0);
    const names = run("unzip", ["-Z1", path]).stdout.trim().split("\n");
    expect(names).toHaveLength(5);
    // Each part stored, as the workbook's writer lays them: no compression.
    const listing = run("unzip", ["-lv", path]).stdout.split("\n");
    expect(
      names.map(
        (name) =>
          listing
            .find((row) => row.endsWith(` ${name}`))
            ?.trim()
            .split(/\s+/)[1],
      ),
    ).toEqual(Array(5).fill("Stored"));
    for (const name of names) {
      const part = execFileSync("unzip", ["-p", path, name.replaceAll("[", "[[]")]);
      expect(spawnSync("xmllint", ["--noout", "--nonet", "-"], { input: part }).status, name).toBe(0);
    }
  });
});
