// The page's start: the language, the theme, the hash, then the root view, which loads the map
// library (its worker set first) once it has painted.
import { createRoot } from "react-dom/client";
import { loadLanguage } from "./i18n/language";
import { restoreHash } from "./hash/writer";
import { keys, read, rewriteLegacyValues } from "./storage/keys";
import { App } from "./ui/App";
import { applyTheme, resolveTheme } from "./ui/theme";
import "./styles.css";

async function start(): Promise<void> {
  rewriteLegacyValues();
  await loadLanguage();
  applyTheme(resolveTheme(read(keys.theme)));
  restoreHash();
  const root = document.getElementById("root");
  if (!root) throw new Error("the page has no root element");
  createRoot(root).render(<App />);
}

void start();
