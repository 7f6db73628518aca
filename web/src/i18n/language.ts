// The page's language: resolved once, before the first render, from the stored choice and the
// browser's preferred languages; a language other than English loads its module over English.
import { keys, read, write } from "../storage/keys";
import { en, type Dictionary } from "./en";
import { setDictionary } from "./messages";

export const languages = ["en", "fr", "de", "es", "it"] as const;
export type Language = (typeof languages)[number];
export type LanguageChoice = Language | "system";

export const languageNames: Record<Language, string> = {
  en: "English",
  fr: "Français",
  de: "Deutsch",
  es: "Español",
  it: "Italiano",
};

export function resolveLanguage(choice: LanguageChoice, preferred: readonly string[]): Language {
  if (choice !== "system") return choice;
  for (const tag of preferred) {
    const code = tag.toLowerCase().split("-")[0];
    if ((languages as readonly string[]).includes(code)) return code as Language;
  }
  return "en";
}

export function browserLanguages(): string[] {
  const nav = window.navigator;
  if (nav.languages && nav.languages.length > 0) return [...nav.languages];
  return nav.language ? [nav.language] : [];
}

type Loader = () => Promise<{ default: Dictionary }>;
const modules = import.meta.glob<{ default: Dictionary }>("./lang/*.ts");

function loaderOf(code: Language): Loader | undefined {
  return modules[`./lang/${code}.ts`];
}

let resolved: Language = "en";

export function pageLanguage(): Language {
  return resolved;
}

export function storedLanguageChoice(): LanguageChoice {
  return read(keys.language);
}

export function setLanguageChoice(choice: LanguageChoice): void {
  write(keys.language, choice);
  window.location.reload();
}

// Builds the dictionary of the resolved language and sets the document's language. A module that
// does not load leaves the page in English with a warning.
export async function loadLanguage(load: (code: Language) => Loader | undefined = loaderOf): Promise<Language> {
  let code = resolveLanguage(storedLanguageChoice(), browserLanguages());
  const dictionary: Dictionary = { ...en };
  if (code !== "en") {
    try {
      const loader = load(code);
      if (!loader) throw new Error(`no module for ${code}`);
      Object.assign(dictionary, (await loader()).default);
    } catch (error) {
      console.warn(`mrv: the ${languageNames[code]} messages did not load, English instead`, error);
      code = "en";
    }
  }
  setDictionary(dictionary);
  resolved = code;
  document.documentElement.lang = code;
  return code;
}
