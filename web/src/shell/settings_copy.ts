// The settings dialog's working copy: what its rows change, whether it differs from the saved
// settings, and the texts that tell what a save did.
import { translate } from "../i18n/messages";
import type { Platform, Settings, SettingsApplied, SettingsReply } from "./types";

export type SaveState = { kind: "idle" } | { kind: "busy" } | { kind: "saved"; text: string } | { kind: "error"; message: string };

export function copyOf(settings: Settings): Settings {
  return JSON.parse(JSON.stringify(settings)) as Settings;
}

// Compared as JSON text: a key set back to its saved value makes the copy equal again.
export function differs(copy: Settings, settings: Settings): boolean {
  return JSON.stringify(copy) !== JSON.stringify(settings);
}

export function withKey<K extends keyof Settings>(copy: Settings, key: K, value: Settings[K]): Settings {
  return { ...copy, [key]: value };
}

// An empty data folder means the app's own (null). A copy of settings that had no data folder
// gets none back rather than a null, so that clearing a typed folder leaves the copy unchanged.
export function withDataDir(copy: Settings, text: string, saved: Settings): Settings {
  if (text !== "") return { ...copy, dataDir: text };
  if (!Object.hasOwn(saved, "dataDir")) {
    const { dataDir: _gone, ...rest } = copy;
    return rest as Settings;
  }
  return { ...copy, dataDir: null };
}

export function withModel(copy: Settings, id: string, on: boolean): Settings {
  const models = copy.models ?? ["gfs"];
  if (id === "gfs") return copy;
  const next = on ? (models.includes(id) ? models : [...models, id]) : models.filter((m) => m !== id);
  return { ...copy, models: next };
}

// The models' boxes: the known models in a fixed order, then every other id the runs list names
// or the settings hold (so that a model the list has lost can still be unticked).
export const modelOrder = ["gfs", "ecmwf-ifs", "ecmwf-aifs", "aigfs", "gdps", "icon-eu"];

export function modelIds(listed: readonly string[], saved: readonly string[]): string[] {
  const out = [...modelOrder];
  for (const id of [...listed, ...saved]) if (!out.includes(id)) out.push(id);
  return out;
}

// A whole number typed in a field, within the field's range; anything else is no value.
export function wholeIn(text: string, lo: number, hi: number): number | null {
  if (!/^\s*\d+\s*$/.test(text)) return null;
  const n = Number(text);
  return n >= lo && n <= hi ? n : null;
}

export function managerName(platform: Platform): string {
  if (platform === "macos") return translate("app.settings.managerMac");
  if (platform === "windows") return translate("app.settings.managerWindows");
  return translate("app.settings.managerOther");
}

// "downloading {models} now · {models}: runs deleted · …", only the parts that happened; null when
// nothing changed in the plan.
export function appliedSummary(applied: SettingsApplied | undefined, label: (id: string) => string): string | null {
  if (!applied) return null;
  const names = (ids: string[]): string => ids.map(label).join(", ");
  const parts: string[] = [];
  if (applied.added.length > 0) parts.push(translate("app.settings.added", { models: names(applied.added) }));
  if (applied.removed.length > 0) parts.push(translate("app.settings.removed", { models: names(applied.removed) }));
  if (applied.steps) parts.push(translate("app.settings.steps"));
  if (applied.keepDays) parts.push(translate("app.settings.keepDaysApplied"));
  return parts.length > 0 ? parts.join(" · ") : null;
}

export function savedText(reply: SettingsReply, label: (id: string) => string): string {
  const parts = [translate("app.settings.saved")];
  const summary = appliedSummary(reply.applied, label);
  if (summary) parts.push(summary);
  if (reply.restart === true) parts.push(translate("app.settings.restart"));
  return parts.join(" · ");
}
