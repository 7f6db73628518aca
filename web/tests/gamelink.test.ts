import { describe, expect, it } from "vitest";
import { extensionCheck, gameCheck } from "../src/game/checks";
import type { Extension, GameLink } from "../src/game/link";

const calc = "2026-09-10T18:00:00Z";
const boat = { race: "779_1", lat: 46, lon: -2, calcTime: calc };
const ext = (more: Partial<Extension> = {}): Extension => ({ seen: true, heardAt: calc, state: null, upSeconds: 600, ...more });
const link = (more: Partial<GameLink>): GameLink => ({ boat: null, off: "none", since: null, extension: null, ...more });

describe("the follow dialog's checks", () => {
  it.each([
    ["a boat, no record", link({ boat, off: null }), "ok", "installed"],
    ["seen with its version", link({ extension: ext({ state: { version: "1.4.2" } }) }), "ok", "installed (1.4.2)"],
    ["not heard, the program just up", link({ extension: ext({ seen: false, upSeconds: 30 }) }), "wait", "looking for it: it reports every minute"],
    ["not heard after 75 s", link({ extension: ext({ seen: false, upSeconds: 75 }) }), "bad", "not detected: install it in the browser you play in"],
    ["an API without the record", link({}), "bad", "not detected: install it in the browser you play in"],
  ])("extension: %s", (_n, l, mark, text) => {
    expect(extensionCheck(l)).toEqual({ mark, text });
  });

  const state = (s: Extension["state"]) => ext({ state: s });
  it.each([
    ["the boat in", link({ boat, off: null }), "ok", "open: your boat's calculation of Thu 10/09 18:00 is in"],
    ["no extension", link({}), "unknown", "known once the extension is"],
    ["extension not seen", link({ extension: ext({ seen: false }) }), "unknown", "known once the extension is"],
    [
      "another race",
      link({ off: "elsewhere", extension: state({ gameOpen: true, account: true, boat: true }) }),
      "bad",
      "your boat in the game sails another race than the one picked: pick its race to follow it again",
    ],
    ["all known", link({ extension: state({ gameOpen: true, account: true, boat: true }) }), "wait", "open: your boat is on its way (within 30 s)"],
    [
      "no boat yet",
      link({ extension: state({ gameOpen: true, account: true, boat: false }) }),
      "bad",
      "open, but your boat has not come yet: reload the game's tab",
    ],
    [
      "no account",
      link({ extension: state({ gameOpen: true, account: false, boat: false }) }),
      "bad",
      "open, but your account is not known yet: reload the game's tab",
    ],
    ["closed, says the extension", link({ extension: state({ gameOpen: false, why: "closed" }) }), "bad", "not open: the game's tab was closed"],
    ["closed, says the API", link({ off: "left", extension: state({ gameOpen: false }) }), "bad", "not open: the game's page was left or reloaded"],
    ["a why the page does not know", link({ extension: state({ gameOpen: false, why: "gone" }) }), "bad", "not open: open it in the browser with the extension"],
    ["never opened", link({ extension: state({ gameOpen: false }) }), "bad", "not open: open it in the browser with the extension"],
  ])("game: %s", (_n, l, mark, text) => {
    expect(gameCheck(l, "utc")).toEqual({ mark, text });
  });
});
