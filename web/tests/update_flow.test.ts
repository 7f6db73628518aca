import { describe, expect, it } from "vitest";
import type { UpdateStatus } from "../src/shell/types";
import {
  installButton,
  installNote,
  locked,
  megabytes,
  opensByItself,
  progressText,
  stepUpdate,
  updateIdle,
  youHave,
  type UpdateEvent,
  type UpdateState,
} from "../src/shell/update_flow";

const base: UpdateStatus = {
  current: "1.3.2",
  channel: "stable",
  available: { version: "1.3.3", notes: "Faster routes" },
  atStart: true,
  installing: null,
  error: null,
};
const status = (over: Partial<UpdateStatus>): UpdateEvent => ({ kind: "status", status: { ...base, ...over } });
const busy: UpdateState = { busy: true, error: null };

describe("the update dialog's state", () => {
  it.each<[string, UpdateState, UpdateEvent[], UpdateState]>([
    ["install marks it busy", updateIdle, [{ kind: "install" }], busy],
    ["install clears the error shown", { busy: false, error: "x" }, [{ kind: "install" }], busy],
    [
      "a failed post ends it with its error",
      updateIdle,
      [{ kind: "install" }, { kind: "postFailed", error: "404 no update is out" }],
      { busy: false, error: "404 no update is out" },
    ],
    [
      "progress keeps it busy",
      busy,
      [status({ installing: { got: 0, total: null } }), status({ installing: { got: 10, total: 100 } })],
      busy,
    ],
    [
      "an error with no install ends it",
      busy,
      [status({ installing: { got: 5, total: 9 } }), status({ error: "`Download request failed with status: 404 Not Found`" })],
      { busy: false, error: "`Download request failed with status: 404 Not Found`" },
    ],
    ["an error while still installing does not", busy, [status({ installing: { got: 5, total: 9 }, error: "stale" })], busy],
    ["an error when nothing was asked is not shown", updateIdle, [status({ error: "the check failed" })], updateIdle],
    ["a status without error leaves it busy", busy, [status({})], busy],
    [
      "a staged package ends it without an error",
      busy,
      [status({ installing: { got: 9, total: 9 } }), status({ staged: "/home/u/.local/share/m/updates/m.tar.gz" })],
      { busy: false, error: null, staged: "/home/u/.local/share/m/updates/m.tar.gz" },
    ],
    ["a package staged earlier is not shown", updateIdle, [status({ staged: "/x.tar.gz" })], updateIdle],
    ["install again after a failure", updateIdle, [{ kind: "install" }, status({ error: "e" }), { kind: "install" }], busy],
  ])("%s", (_, from, events, expected) => {
    expect(events.reduce(stepUpdate, from)).toEqual(expected);
  });

  it.each<[string, UpdateState, UpdateStatus["installing"], boolean]>([
    ["idle", updateIdle, null, false],
    ["asked, no status yet", busy, null, true],
    ["the shell installs (another window asked)", updateIdle, { got: 1, total: null }, true],
    ["after a failure", { busy: false, error: "e" }, null, false],
  ])("locked: %s", (_, state, installing, expected) => {
    expect(locked(state, { ...base, installing })).toBe(expected);
  });
});

describe("opening by itself", () => {
  const page = { alreadyOpened: false, modeChosen: true, welcome: false, firstRun: false };
  it.each<[string, Partial<UpdateStatus> | null, Partial<typeof page>, boolean]>([
    ["found at start, page free", {}, {}, true],
    ["no status", null, {}, false],
    ["not at start: only the badge", { atStart: false }, {}, false],
    ["nothing available", { available: null }, {}, false],
    ["mode chooser showing", {}, { modeChosen: false }, false],
    ["welcome card showing", {}, { welcome: true }, false],
    ["first-run card showing", {}, { firstRun: true }, false],
    ["once per page life", {}, { alreadyOpened: true }, false],
  ])("%s", (_, over, pageOver, expected) => {
    expect(opensByItself(over === null ? null : { ...base, ...over }, { ...page, ...pageOver })).toBe(expected);
  });
});

describe("the texts", () => {
  it.each<[number, string]>([
    [0, "0.0"],
    [49_999, "0.0"],
    [50_000, "0.1"],
    [12_345_678, "12.3"],
    [104_857_600, "104.9"],
  ])("%i bytes are %s MB", (bytes, text) => {
    expect(megabytes(bytes)).toBe(text);
  });

  it.each<[string, UpdateStatus["installing"], string]>([
    ["windows", { got: 0, total: null }, "starting the download"],
    ["windows", { got: 12_345_678, total: 45_000_000 }, "downloading: 12.3 of 45.0 MB, then the app restarts"],
    ["linux", { got: 12_345_678, total: 45_000_000 }, "downloading: 12.3 of 45.0 MB, then checked"],
    ["linux", { got: 7, total: null }, "starting the download"],
  ])("on %s, progress %j reads %j", (platform, installing, text) => {
    expect(progressText(installing as NonNullable<UpdateStatus["installing"]>, platform)).toBe(text);
  });

  it("names the button and the note by platform", () => {
    expect(installButton("windows")).toBe("Install and restart");
    expect(installButton("linux")).toBe("Download");
    expect(installNote("macos")).toBe("The app restarts by itself on the new version; your routes and your settings are kept.");
    expect(installNote("linux")).toMatch(/^The app downloads the new version and checks it, then says where it is: /);
  });

  it.each<[string, string]>([
    ["stable", "You have 1.3.2."],
    ["beta", "You have 1.3.2, on the beta channel."],
  ])("channel %s", (channel, text) => {
    expect(youHave({ ...base, channel })).toBe(text);
  });
});
