import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { carriedPackages, repositoryPage } from "../tools/page-tree.mjs";

// A node_modules folder laid out as npm installs it: "lib" ships a prebuilt bundle whose source
// map names the sources of "dep" (hoisted beside it), "@scope/nested" (in lib's own node_modules)
// and "gone" (not installed); "bare" has no licence file, only a README section.
const root = mkdtempSync(join(tmpdir(), "mrv-page-tree-"));
const modules = join(root, "node_modules");

function write(path: string, text: string) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
}

function pkg(dir: string, fields: Record<string, unknown>, licence?: string) {
  write(join(dir, "package.json"), JSON.stringify(fields));
  if (licence !== undefined) write(join(dir, "LICENSE"), licence);
}

pkg(join(modules, "lib"), { name: "lib", version: "2.0.0", license: "BSD-3-Clause", homepage: "https://lib.example/" }, "lib terms");
pkg(join(modules, "dep"), { name: "dep", version: "1.4.0", license: "ISC", repository: "git+https://github.com/o/dep.git" }, "dep terms");
pkg(join(modules, "dep-unused"), { name: "dep-unused", version: "1.0.0", license: "MIT" }, "unused");
pkg(
  join(modules, "lib", "node_modules", "@scope", "nested"),
  { name: "@scope/nested", version: "0.3.0", license: { type: "MIT" } },
  "nested terms",
);
pkg(join(modules, "bare"), { name: "bare", version: "1.0.0", license: "MIT", repository: { url: "git://github.com/o/bare.git" } });
write(
  join(modules, "bare", "README.md"),
  "# bare\n\nUsage.\n\n## License (MIT)\n\nCopyright (c) 2011 Someone\n\n### Terms\n\nPermission is granted.\n\n## Changes\n\nNone.\n",
);
write(join(modules, "lib", "dist", "lib.mjs"), "export default 1;\n//# sourceMappingURL=lib.mjs.map\n");
write(
  join(modules, "lib", "dist", "lib.mjs.map"),
  JSON.stringify({
    version: 3,
    sources: ["../src/index.js", "../node_modules/dep/index.js", "../node_modules/@scope/nested/a.js", "../node_modules/gone/x.js"],
    mappings: "",
  }),
);
write(join(modules, "plain", "index.js"), "export {};\n");
pkg(join(modules, "plain"), { name: "plain", version: "5.0.0", license: "MIT" }, "plain terms");
write(join(modules, "plain", "index.js.map"), "{ not json");

afterAll(() => rmSync(root, { recursive: true, force: true }));

describe("the packages a tree carries", () => {
  const cases: { name: string; files: string[]; packages: [string, string, string, string][] }[] = [
    {
      name: "a prebuilt bundle brings the installed packages its source map names",
      files: [join(modules, "lib", "dist", "lib.mjs")],
      packages: [
        ["@scope/nested", "0.3.0", "MIT", "nested terms"],
        ["dep", "1.4.0", "ISC", "dep terms"],
        ["lib", "2.0.0", "BSD-3-Clause", "lib terms"],
      ],
    },
    {
      name: "a module without a readable map is its package alone",
      files: [join(modules, "plain", "index.js")],
      packages: [["plain", "5.0.0", "MIT", "plain terms"]],
    },
    {
      name: "a package without a licence file takes its README's licence section",
      files: [join(modules, "bare", "index.js")],
      packages: [["bare", "1.0.0", "MIT", "## License (MIT)\n\nCopyright (c) 2011 Someone\n\n### Terms\n\nPermission is granted."]],
    },
    {
      name: "each package once, and the page's own files none",
      files: [join(modules, "dep", "index.js"), join(modules, "dep", "other.js"), join(root, "src", "main.tsx")],
      packages: [["dep", "1.4.0", "ISC", "dep terms"]],
    },
  ];
  it.each(cases)("$name", ({ files, packages }) => {
    const found = carriedPackages(files).map((p) => [p.name, p.version, p.licence, p.text]);
    expect(found).toEqual(packages);
  });

  it("gives each package a page to open", () => {
    const found = carriedPackages([join(modules, "lib", "dist", "lib.mjs"), join(modules, "bare", "x.js")]);
    expect(Object.fromEntries(found.map((p) => [p.name, p.homepage]))).toEqual({
      "@scope/nested": "",
      bare: "https://github.com/o/bare",
      dep: "https://github.com/o/dep",
      lib: "https://lib.example/",
    });
  });
});

describe("repository addresses", () => {
  const cases: [string | undefined, string][] = [
    ["git+https://github.com/o/a.git", "https://github.com/o/a"],
    ["git://github.com/o/a.git", "https://github.com/o/a"],
    ["github:o/a", "https://github.com/o/a"],
    ["o/a", "https://github.com/o/a"],
    ["https://example.org/a", "https://example.org/a"],
    [undefined, ""],
  ];
  it.each(cases)("%s", (repo, page) => expect(repositoryPage(repo)).toBe(page));
});
