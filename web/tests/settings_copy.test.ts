import { describe, expect, it } from "vitest";
import { appliedSummary, copyOf, differs, modelIds, savedText, withDataDir, withKey, withModel, wholeIn } from "../src/shell/settings_copy";
import type { Settings, SettingsApplied } from "../src/shell/types";

const saved: Settings = {
  port: 8083,
  fetch: true,
  models: ["gfs"],
  keepDays: 3,
  keepGfs: false,
  forecastDays: 10,
  displayOnDemand: true,
  filesUrl: "https://files.example/",
  updateChannel: "stable",
  updateUrl: "",
  telemetry: false,
  welcomed: true,
};

const labels: Record<string, string> = { "ecmwf-ifs": "ECMWF IFS 0.25°", gdps: "GDPS 0.15°" };
const label = (id: string): string => labels[id] ?? id;
const none: SettingsApplied = { added: [], removed: [], steps: false, keepDays: false };

describe("the settings copy", () => {
  it("is a copy: editing it leaves the saved settings alone", () => {
    const copy = copyOf(saved);
    (copy.models as string[]).push("gdps");
    expect(saved.models).toEqual(["gfs"]);
  });

  it.each<[string, (c: Settings) => Settings, boolean]>([
    ["untouched", (c) => c, false],
    ["a new port", (c) => withKey(c, "port", 9000), true],
    ["the port set back", (c) => withKey(withKey(c, "port", 9000), "port", 8083), false],
    ["a model ticked", (c) => withModel(c, "gdps", true), true],
    ["a model ticked then unticked", (c) => withModel(withModel(c, "gdps", true), "gdps", false), false],
    ["gfs unticked (it cannot be)", (c) => withModel(c, "gfs", false), false],
    ["a folder typed", (c) => withDataDir(c, "/srv/weather", saved), true],
    ["a folder typed then cleared, with no folder saved", (c) => withDataDir(withDataDir(c, "/srv", saved), "", saved), false],
    ["the channel to beta", (c) => withKey(c, "updateChannel", "beta"), true],
  ])("differs from the saved settings: %s", (_, edit, expected) => {
    expect(differs(edit(copyOf(saved)), saved)).toBe(expected);
  });

  it("clearing a saved folder sends null, which means the app's own", () => {
    const withFolder: Settings = { ...saved, dataDir: "/srv/weather", keepGfs: true };
    const copy = withDataDir(copyOf(withFolder), "", withFolder);
    expect(copy.dataDir).toBeNull();
    expect(JSON.parse(JSON.stringify(copy))).toHaveProperty("dataDir", null);
  });

  it("keeps the keys the dialog does not edit, so that the whole copy can be sent", () => {
    const copy = withKey(copyOf(saved), "keepDays", 5);
    expect(copy.filesUrl).toBe("https://files.example/");
    expect(copy.updateUrl).toBe("");
    expect(copy.welcomed).toBe(true);
  });

  it("orders the models: the known ones first, then the runs list's, then any the settings hold", () => {
    expect(modelIds(["gfs", "icon-eu", "arpege", "gdps"], ["gfs", "old-model"])).toEqual([
      "gfs",
      "ecmwf-ifs",
      "ecmwf-aifs",
      "aigfs",
      "gdps",
      "icon-eu",
      "arpege",
      "old-model",
    ]);
  });

  it.each<[string, number, number, number | null]>([
    ["8084", 1024, 65535, 8084],
    ["1024", 1024, 65535, 1024],
    ["1023", 1024, 65535, null],
    ["65536", 1024, 65535, null],
    ["", 1, 30, null],
    ["3.5", 1, 30, null],
    ["-2", 1, 30, null],
    ["1e1", 1, 30, null],
    ["30", 1, 30, 30],
  ])("takes %j in %i..%i as %j", (text, lo, hi, expected) => {
    expect(wholeIn(text, lo, hi)).toBe(expected);
  });
});

describe("what a save says", () => {
  it.each<[string, SettingsApplied | undefined, string | null]>([
    ["no plan change", none, null],
    ["no applied at all", undefined, null],
    [
      "a model added and the days kept",
      { ...none, added: ["ecmwf-ifs"], keepDays: true },
      "downloading ECMWF IFS 0.25° now · older runs deleted",
    ],
    ["two removed, by their labels", { ...none, removed: ["ecmwf-ifs", "gdps"] }, "ECMWF IFS 0.25°, GDPS 0.15°: runs deleted"],
    ["an unknown id by itself", { ...none, added: ["arpege"] }, "downloading arpege now"],
    [
      "everything, in order",
      { added: ["gdps"], removed: ["ecmwf-ifs"], steps: true, keepDays: true },
      "downloading GDPS 0.15° now · ECMWF IFS 0.25°: runs deleted · the forecast's new length downloading · older runs deleted",
    ],
  ])("%s", (_, applied, expected) => {
    expect(appliedSummary(applied, label)).toBe(expected);
  });

  it.each<[string, boolean, SettingsApplied, string]>([
    ["nothing to tell", false, none, "saved"],
    ["a restart", true, none, "saved · takes effect at the next start of the app"],
    [
      "the plan and a restart",
      true,
      { ...none, steps: true },
      "saved · the forecast's new length downloading · takes effect at the next start of the app",
    ],
    [
      "the reply's example",
      false,
      { ...none, added: ["ecmwf-ifs"], keepDays: true },
      "saved · downloading ECMWF IFS 0.25° now · older runs deleted",
    ],
  ])("%s", (_, restart, applied, expected) => {
    expect(savedText({ settings: saved, restart, applied }, label)).toBe(expected);
  });
});
