// The page tree's extras, written with the build: the map library's module worker under vendor/,
// licences/packages.json for every npm package whose code or data the tree carries, and
// licences/libraries.html made from the Debian copyright files of the program's C and C++ libraries.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join, sep } from "node:path";

const here = dirname(new URL(import.meta.url).pathname);
const modules = join(here, "..", "node_modules");

// The Debian packages whose libraries the program links, by the name of their copyright file's folder.
export const debianLibraries = [
  ["SQLite", "libsqlite3-0"],
  ["libcurl", "libcurl4"],
  ["OpenSSL", "libssl3"],
  ["ecCodes", "libeccodes0"],
  ["NCEPLIBS-g2c", "libg2c0d"],
  ["oneTBB", "libtbb12"],
  ["spdlog", "libspdlog1.10"],
  ["{fmt}", "libfmt9"],
  ["JSON for Modern C++", "nlohmann-json3-dev"],
  ["RESTinio", "librestinio-dev"],
  ["Asio", "libasio-dev"],
  ["http-parser", "libhttp-parser2.9"],
  ["libspng", "libspng0"],
  ["libsodium", "libsodium23"],
  ["bzip2", "libbz2-1.0"],
  ["GTK 3", "libgtk-3-0"],
  ["WebKitGTK", "libwebkit2gtk-4.1-0"],
  ["libnotify", "libnotify4"],
];

function packageRoot(file) {
  const at = file.lastIndexOf(`${sep}node_modules${sep}`);
  if (at < 0) return null;
  const rest = file.slice(at + 14).split(sep);
  const names = rest[0].startsWith("@") ? rest.slice(0, 2) : rest.slice(0, 1);
  return join(file.slice(0, at + 14), ...names);
}

function licenceText(dir) {
  const name = readdirSync(dir).find((f) => /^(licen[cs]e|copying)(\.|$)/i.test(f));
  return name ? readFileSync(join(dir, name), "utf8") : "";
}

function describe(dir) {
  const pkg = JSON.parse(readFileSync(join(dir, "package.json"), "utf8"));
  const repo = typeof pkg.repository === "string" ? pkg.repository : pkg.repository?.url;
  return {
    name: pkg.name,
    version: pkg.version,
    licence: typeof pkg.license === "string" ? pkg.license : (pkg.license?.type ?? ""),
    homepage: pkg.homepage ?? repo ?? "",
    text: licenceText(dir),
  };
}

const escape = (t) => t.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

export function librariesPage() {
  const sections = debianLibraries
    .filter(([, pkg]) => existsSync(`/usr/share/doc/${pkg}/copyright`))
    .map(([name, pkg]) => {
      const text = readFileSync(`/usr/share/doc/${pkg}/copyright`, "utf8");
      return `<section><h2>${escape(name)}</h2><p>Debian package ${escape(pkg)}</p><pre>${escape(text)}</pre></section>`;
    });
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Marovane: the program's libraries</title>
<style>body{font:13px system-ui,sans-serif;margin:24px;max-width:960px}pre{white-space:pre-wrap;font-size:11px;background:#f4f4f4;padding:8px}</style>
</head><body><h1>The program's libraries</h1>
${sections.join("\n")}
</body></html>
`;
}

// Packages the tree carries as files of their own rather than in a bundle: the map library's worker.
const carriedAsFiles = ["maplibre-gl"];

export function pageTree() {
  return {
    name: "marovane-page-tree",
    apply: "build",
    generateBundle(_options, bundle) {
      const roots = new Set();
      for (const item of Object.values(bundle)) {
        if (item.type !== "chunk") continue;
        for (const id of item.moduleIds) {
          const root = packageRoot(id.replace(/^\0/, "").split("?")[0]);
          if (root) roots.add(root);
        }
      }
      for (const name of carriedAsFiles) roots.add(join(modules, name));
      const packages = [...roots]
        .filter((r) => existsSync(join(r, "package.json")))
        .map(describe)
        .filter((p, i, all) => all.findIndex((q) => q.name === p.name) === i)
        .sort((a, b) => a.name.localeCompare(b.name));
      this.emitFile({ type: "asset", fileName: "licences/packages.json", source: JSON.stringify({ packages }, null, 1) });
      this.emitFile({ type: "asset", fileName: "licences/libraries.html", source: librariesPage() });
      this.emitFile({
        type: "asset",
        fileName: "vendor/maplibre/maplibre-gl-worker.mjs",
        source: readFileSync(join(modules, "maplibre-gl", "dist", "maplibre-gl-worker.mjs")),
      });
    },
  };
}
