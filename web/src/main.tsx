// The page's start: the map library's worker, the language, the theme, the hash, then the root view.
import { setWorkerUrl } from "maplibre-gl";
import { createRoot } from "react-dom/client";
import { loadLanguage } from "./i18n/language";
import { restoreHash } from "./hash/writer";
import { keys, read, rewriteLegacyValues } from "./storage/keys";
import { App } from "./ui/App";
import { applyTheme, resolveTheme } from "./ui/theme";
import "./styles.css";

async function start(): Promise<void> {
  setWorkerUrl(`${window.location.origin}/vendor/maplibre/maplibre-gl-worker.mjs`);
  rewriteLegacyValues();
  await loadLanguage();
  applyTheme(resolveTheme(read(keys.theme)));
  restoreHash();
  const root = document.getElementById("root");
  if (!root) throw new Error("the page has no root element");
  createRoot(root).render(<App />);
}

void start();
