import { describe, expect, it } from "vitest";
import { en } from "../src/i18n/en";
import { helpSections, keyRows, pointerRows, sectionRead, sectionsOf, shownIn } from "../src/ui/help_tables";

const capsText = (mac: boolean, text: string): string[] =>
  keyRows(mac)
    .filter((r) => r.text === text)
    .map((r) => r.caps.map((g) => g.map((c) => ("named" in c ? c.named : c.sign)).join("+")).join(" "));

describe("the help's tables", () => {
  it("shows the VR rows in VR and the weather rows in weather mode", () => {
    const vr = shownIn(keyRows(false), false).map((r) => r.text);
    const weather = shownIn(keyRows(false), true).map((r) => r.text);
    expect(vr).toHaveLength(34);
    expect(weather).toHaveLength(24);
    expect(vr).toContain("help.keys.escVr");
    expect(vr).not.toContain("help.keys.escWeather");
    expect(weather).toEqual(expect.arrayContaining(["help.keys.escWeather", "help.keys.v", "help.keys.shiftP"]));
    expect(weather).not.toEqual(expect.arrayContaining(["help.keys.r"]));
    expect(shownIn(pointerRows, true).map((r) => r.does)).toEqual([
      "help.pointer.pointDoes",
      "help.pointer.clickDoes",
      "help.pointer.buoyDoes",
      "help.pointer.dragDoesWeather",
      "help.pointer.timeDoes",
    ]);
    expect(shownIn(pointerRows, false)).toHaveLength(16);
  });

  it.each<[boolean, string]>([
    [true, "⌘+F"],
    [false, "ctrl+F"],
  ])("on a Mac %s the fleet finder's keys read %s", (mac, caps) => {
    expect(capsText(mac, "help.keys.find")).toEqual([caps]);
  });

  it("has every text it names in the dictionary", () => {
    const dictionary = en as Record<string, string>;
    const named = [
      ...keyRows(true).map((r) => r.text),
      ...pointerRows.flatMap((r) => [r.gesture, r.does]),
      ...helpSections.flatMap((s) => [`help.section.${s.id}`, ...Array.from({ length: s.prose }, (_, i) => `help.${s.id}.${i + 1}`)]),
    ];
    expect(named.filter((k) => !(k in dictionary))).toEqual([]);
    // No prose beyond what the sections show.
    const prose = Object.keys(dictionary).filter((k) => /^help\.[a-z]+\.\d+$/.test(k));
    expect(prose.length).toBe(sectionsOf(false, true).reduce((n, s) => n + s.prose, 0));
  });

  it("lists the sections in order, the game's four in VR only", () => {
    expect(shownIn(helpSections, false).map((s) => s.id)).toEqual([
      "toolbar",
      "pointer",
      "keys",
      "panels",
      "game",
      "alarm",
      "weather",
      "map",
      "router",
      "routes",
      "side",
      "slow",
      "support",
    ]);
    expect(shownIn(helpSections, true).map((s) => s.id)).toEqual([
      "toolbar",
      "pointer",
      "keys",
      "panels",
      "weather",
      "map",
      "side",
      "slow",
      "support",
    ]);
  });

  it.each<[boolean, boolean, string | undefined, number]>([
    [false, true, "lab", 14],
    [true, true, "lab", 10],
    [false, false, "support", 13],
    [true, false, "support", 9],
  ])("weather mode %s, plugins %s: the last section is %s of %i", (weather, lab, last, count) => {
    const shown = sectionsOf(weather, lab);
    expect(shown.at(-1)?.id).toBe(last);
    expect(shown).toHaveLength(count);
  });
});

describe("the section being read", () => {
  it.each<[string, number[], boolean, number]>([
    ["at the top", [0, 300, 900], false, 0],
    ["the second's top 24 px below the view's", [-290, 24, 600], false, 1],
    ["the second's top 25 px below", [-290, 25, 600], false, 0],
    ["past all but the last", [-2000, -900, 200], false, 1],
    ["scrolled to the end, the last though its top is far", [-2000, -900, 200], true, 2],
    ["no sections", [], false, -1],
  ])("%s", (_, tops, atEnd, expected) => {
    expect(sectionRead(tops, atEnd)).toBe(expected);
  });
});
