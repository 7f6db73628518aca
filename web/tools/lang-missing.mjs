#!/usr/bin/env node
// Lists, per language, the English keys its module lacks or whose placeholders or tags differ, and
// the keys English no longer has; exits 1 when any language is behind.
//   node tools/lang-missing.mjs [--en FILE] [--json]
// --en reads the English dictionary from FILE (another branch's en.ts, say) instead of src/i18n/en.ts.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { transformWithOxc } from "vite";
import { compareDictionary } from "./lang-compare.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const i18n = join(here, "..", "src", "i18n");
const languages = ["fr", "de", "es", "it"];

async function loadTs(file) {
  const { code } = await transformWithOxc(readFileSync(file, "utf8"), file);
  return import(`data:text/javascript;base64,${Buffer.from(code).toString("base64")}`);
}

const args = process.argv.slice(2);
const enAt = args.indexOf("--en");
const enFile = enAt >= 0 ? args[enAt + 1] : join(i18n, "en.ts");
if (!enFile) {
  console.error("--en needs a file");
  process.exit(2);
}
const { en } = await loadTs(enFile);
let behind = false;
const report = {};
for (const code of languages) {
  let dictionary = {};
  try {
    dictionary = (await loadTs(join(i18n, "lang", `${code}.ts`))).default;
  } catch (error) {
    console.error(`${code}: ${error.message}`);
  }
  const c = compareDictionary(en, dictionary);
  report[code] = c;
  if (c.missing.length + c.placeholdersDiffer.length + c.tagsDiffer.length > 0) behind = true;
  if (args.includes("--json")) continue;
  console.log(
    `${code}: ${c.missing.length} missing, ${c.placeholdersDiffer.length} placeholders differ, ${c.tagsDiffer.length} tags differ, ${c.extra.length} not in English`,
  );
  for (const key of c.missing) console.log(`  missing  ${key}: ${JSON.stringify(en[key])}`);
  for (const key of c.placeholdersDiffer) console.log(`  placeholders  ${key}: ${JSON.stringify(en[key])}`);
  for (const key of c.tagsDiffer) console.log(`  tags  ${key}: ${JSON.stringify(en[key])}`);
  for (const key of c.extra) console.log(`  not in English  ${key}`);
}
if (args.includes("--json")) console.log(JSON.stringify(report, null, 2));
process.exit(behind ? 1 : 0);
