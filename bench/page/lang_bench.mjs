// The page's figure page_lang_kb: the largest language module of the built page, gzipped. Each
// language other than English is loaded before the first render, so its size delays that render.
// Usage: node bench/page/lang_bench.mjs (after the page's build).
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { pageDir } from "../../web/e2e/program.mjs";

const assets = join(pageDir, "assets");
const modules = readdirSync(assets).filter((f) => /^(fr|de|es|it)-[\w-]+\.js$/.test(f));
if (modules.length !== 4) throw new Error(`expected four language modules in ${assets}, found ${modules.join(", ") || "none"}`);
const sizes = modules.map((f) => ({ f, kb: gzipSync(readFileSync(join(assets, f)), { level: 9 }).length / 1024 }));
const largest = sizes.reduce((a, b) => (b.kb > a.kb ? b : a));
console.log(`figure: page_lang_kb ${largest.kb.toFixed(1)} kB`);
console.log(`# the largest is ${largest.f}; ${sizes.map((s) => `${s.f.slice(0, 2)} ${s.kb.toFixed(1)}`).join(", ")}`);
