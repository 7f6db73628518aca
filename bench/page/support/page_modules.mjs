// The page's own TypeScript modules bundled for Node (rolldown, as the page's build uses), so that a
// bench times the very code the page runs.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const web = fileURLToPath(new URL("../../../web/", import.meta.url));

// names: { "src/route/thin.ts": ["thinnedOnce"], … }; answers the module's exports.
export async function pageModules(names) {
  const require = createRequire(join(web, "package.json"));
  const { rolldown } = await import(pathToFileURL(require.resolve("rolldown")).href);
  const scratch = mkdtempSync(join(tmpdir(), "mrv-page-modules-"));
  try {
    const entry = join(scratch, "entry.ts");
    writeFileSync(
      entry,
      Object.entries(names)
        .map(([file, exported]) => `export { ${exported.join(", ")} } from ${JSON.stringify(join(web, file))};\n`)
        .join(""),
    );
    const bundle = await rolldown({ input: entry, platform: "node", logLevel: "warn" });
    await bundle.write({ file: join(scratch, "bundle.mjs"), format: "esm" });
    await bundle.close();
    return await import(pathToFileURL(join(scratch, "bundle.mjs")).href);
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}
