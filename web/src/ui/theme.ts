// The theme: auto follows the system's preference; the result goes to the root element's
// data-theme. The map's mode takes the theme (app) or forces light or dark.
export type ThemeChoice = "auto" | "light" | "dark";
export type MapMode = "app" | "light" | "dark";
export type Theme = "light" | "dark";

const lightQuery = "(prefers-color-scheme: light)";

export function systemTheme(): Theme {
  return typeof window.matchMedia === "function" && window.matchMedia(lightQuery).matches ? "light" : "dark";
}

export function resolveTheme(choice: ThemeChoice, system: Theme = systemTheme()): Theme {
  return choice === "auto" ? system : choice;
}

export function mapTheme(mode: MapMode, theme: Theme): Theme {
  return mode === "app" ? theme : mode;
}

export function nextTheme(choice: ThemeChoice): ThemeChoice {
  return choice === "auto" ? "light" : choice === "light" ? "dark" : "auto";
}

export function applyTheme(theme: Theme): void {
  document.documentElement.dataset.theme = theme;
}

// Calls back on every change of the system's preference.
export function watchSystemTheme(onChange: (t: Theme) => void): () => void {
  if (typeof window.matchMedia !== "function") return () => undefined;
  const query = window.matchMedia(lightQuery);
  const listener = (): void => onChange(query.matches ? "light" : "dark");
  query.addEventListener("change", listener);
  return () => query.removeEventListener("change", listener);
}
