import { afterEach, describe, expect, it } from "vitest";
import { compareDictionary, placeholders, tags } from "../tools/lang-compare.mjs";
import { en } from "../src/i18n/en";
import { languages, loadLanguage } from "../src/i18n/language";
import { setDictionary, translate } from "../src/i18n/messages";
import { shownTime } from "../src/units/formats";

const modules = import.meta.glob<{ default: Record<string, string> }>("../src/i18n/lang/*.ts", { eager: true });
const dictionaryOf = (code: string) => modules[`../src/i18n/lang/${code}.ts`]?.default;
const others = languages.filter((code) => code !== "en");
const english: Record<string, string> = en;

afterEach(() => {
  setDictionary({ ...en });
  window.localStorage.clear();
});

describe("the comparison with English", () => {
  it.each([
    ["a {x} and {y}", ["x", "y"], []],
    ["<kbd>v</kbd> or <kbd>x</kbd>, <icon/>", [], ["</kbd>", "</kbd>", "<icon/>", "<kbd>", "<kbd>"]],
    ["{x} {x} <b>{y}</b>", ["x", "y"], ["</b>", "<b>"]],
  ] as const)("%j", (text, names, found) => {
    expect(placeholders(text)).toEqual(names);
    expect(tags(text)).toEqual(found);
  });

  it("finds a missing key, an extra one, a lost placeholder and a lost tag", () => {
    const english = { a: "{n} tacks", b: "<kbd>v</kbd>", c: "c" };
    expect(compareDictionary(english, { a: "{count} virements", b: "v", d: "d" })).toEqual({
      missing: ["c"],
      extra: ["d"],
      placeholdersDiffer: ["a"],
      tagsDiffer: ["b"],
    });
  });
});

describe.each(others)("the %s dictionary", (code) => {
  const dictionary = dictionaryOf(code) ?? {};

  it("is a module of its own", () => expect(dictionaryOf(code)).toBeDefined());

  it("holds every English key and no other, with the same placeholders and tags", () => {
    expect(compareDictionary(en, dictionary)).toEqual({ missing: [], extra: [], placeholdersDiffer: [], tagsDiffer: [] });
  });

  it("has no empty text where English has one", () => {
    const empty = Object.keys(english).filter((key) => english[key] !== "" && dictionary[key]?.trim() === "");
    expect(empty).toEqual([]);
  });

  it("keeps the product's own terms", () => {
    for (const key of ["polar.vmgUp", "router.optTip.foil", "router.gfsSteps", "speeds.corner"]) {
      for (const term of ["VMG", "TWA", "TWS", "GFS"].filter((t) => english[key].includes(t))) {
        expect(dictionary[key], key).toContain(term);
      }
    }
  });
});

describe("the page in another language", () => {
  // Sunday 13 September 2026, 12:30 UTC.
  const sunday = Date.UTC(2026, 8, 13, 12, 30);
  const cases: [string, RegExp, string][] = [
    ["en", /^Sun 13\/09 12:30$/, "Start"],
    ["fr", /^dim\.? 13\/09 12:30$/, "Commencer"],
    ["de", /^So\.? 13\/09 12:30$/, "Los"],
    ["es", /^dom\.? 13\/09 12:30$/, "Empezar"],
    ["it", /^dom\.? 13\/09 12:30$/, "Inizia"],
  ];
  it.each(cases)("%s names the weekday and reads its texts", async (code, shown, start) => {
    window.localStorage.setItem("mrv.language", code);
    const loaded = await loadLanguage((c) => () => Promise.resolve({ default: dictionaryOf(c) ?? {} }));
    expect(loaded).toBe(code);
    expect(document.documentElement.lang).toBe(code);
    expect(shownTime(sunday, "utc")).toMatch(shown);
    expect(translate("welcome.start")).toBe(start);
  });
});

describe("the lang-missing tool", () => {
  it("lists an English key the languages lack and exits 1; exits 0 when none is missing", async () => {
    const { execFileSync, spawnSync } = await import("node:child_process");
    const { mkdtempSync, readFileSync, writeFileSync } = await import("node:fs");
    const { join } = await import("node:path");
    const { tmpdir } = await import("node:os");
    const english = readFileSync("src/i18n/en.ts", "utf8");
    const dir = mkdtempSync(join(tmpdir(), "lang-missing-"));
    const wider = join(dir, "en.ts");
    writeFileSync(wider, english.replace("export const en = {", 'export const en = {\n  "tool.check": "With thanks to {name}",'));
    const behind = spawnSync("node", ["tools/lang-missing.mjs", "--en", wider], { encoding: "utf8" });
    expect(behind.status).toBe(1);
    for (const code of others) expect(behind.stdout).toContain(`${code}: 1 missing`);
    expect(behind.stdout).toContain('missing  tool.check: "With thanks to {name}"');
    expect(execFileSync("node", ["tools/lang-missing.mjs"], { encoding: "utf8" })).toContain("fr: 0 missing");
  }, 30_000);
});
