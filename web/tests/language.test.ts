import { afterEach, describe, expect, it, vi } from "vitest";
import { loadLanguage, resolveLanguage, storedLanguageChoice } from "../src/i18n/language";
import { plural, rich, translate, setDictionary } from "../src/i18n/messages";
import { en } from "../src/i18n/en";

afterEach(() => {
  setDictionary({ ...en });
  vi.restoreAllMocks();
});

describe("the language", () => {
  const cases: [string | null, string[], string][] = [
    [null, ["pt-BR", "it-CH"], "it"],
    [null, ["pt"], "en"],
    [null, [], "en"],
    ["jp", ["de-DE"], "de"],
    ["system", ["FR-ca", "de"], "fr"],
    ["es", ["de"], "es"],
  ];
  it.each(cases)("stored %s, preferred %j", (stored, preferred, expected) => {
    if (stored !== null) window.localStorage.setItem("mrv.language", stored);
    expect(resolveLanguage(storedLanguageChoice(), preferred)).toBe(expected);
  });

  it("stays in English with a warning when a module does not load", async () => {
    window.localStorage.setItem("mrv.language", "fr");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const code = await loadLanguage(() => () => Promise.reject(new Error("gone")));
    expect(code).toBe("en");
    expect(document.documentElement.lang).toBe("en");
    expect(warn.mock.calls[0][0]).toBe("mrv: the Français messages did not load, English instead");
    expect(translate("welcome.start")).toBe("Start");
  });

  it("lays a module over English and keeps English for its missing keys", async () => {
    window.localStorage.setItem("mrv.language", "de");
    const code = await loadLanguage(() => () => Promise.resolve({ default: { "welcome.start": "Los" } }));
    expect(code).toBe("de");
    expect(document.documentElement.lang).toBe("de");
    expect(translate("welcome.start")).toBe("Los");
    expect(translate("welcome.title")).toBe("Welcome");
  });
});

describe("messages", () => {
  it("plural takes .one for 1 and .other for 0", () => {
    expect(plural("details.summary.tacks", 1)).toBe("1 tack");
    expect(plural("details.summary.tacks", 0)).toBe("0 tacks");
    expect(plural("details.summary.tacks", 2)).toBe("2 tacks");
  });
  it("translate fills the given placeholders and leaves the others", () => {
    setDictionary({ two: "from {a} to {b}" });
    expect(translate("two", { a: "here" })).toBe("from here to {b}");
    expect(translate("missing.key", { a: 1 })).toBe("missing.key");
  });
  it("rich cuts the text at its tags", () => {
    setDictionary({ t: "press <kbd>v</kbd> or <b>x</b>, <icon/> and <odd>y</odd>" });
    const cut = rich<Record<string, string>>("t", { kbd: (c) => ({ kbd: c }), b: (c) => ({ b: c }), icon: (c) => ({ icon: c }) });
    expect(cut).toEqual(["press ", { kbd: "v" }, " or ", { b: "x" }, ", ", { icon: "" }, " and <odd>y</odd>"]);
  });
});
