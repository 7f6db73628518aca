// The "Follow the game" dialog's two checks: is the browser extension there, and is the game open
// with the player's boat in. Each check is marked done, wrong, waiting or unknown.
import { translate } from "../i18n/messages";
import type { Zone } from "../units/formats";
import { shownTime } from "../units/formats";
import type { GameLink } from "./link";
import { offText } from "./note";

export type Mark = "ok" | "bad" | "wait" | "unknown";
export interface Check {
  mark: Mark;
  text: string;
}

// The extension reports every minute: until the program has been up that long and a little more,
// not having heard it means nothing yet.
const lookingSeconds = 75;

export function extensionCheck(link: GameLink): Check {
  const e = link.extension;
  if (link.boat || e?.seen) {
    const version = e?.state?.version;
    return { mark: "ok", text: version ? translate("game.dialog.installedVersion", { version }) : translate("game.dialog.installed") };
  }
  if (e && (e.upSeconds ?? Number.POSITIVE_INFINITY) < lookingSeconds) return { mark: "wait", text: translate("game.dialog.looking") };
  return { mark: "bad", text: translate("game.dialog.notDetected") };
}

export function gameCheck(link: GameLink, zone: Zone): Check {
  if (link.boat) return { mark: "ok", text: translate("game.dialog.boatIn", { time: shownTime(Date.parse(link.boat.calcTime), zone) }) };
  const e = link.extension;
  if (!e?.seen) return { mark: "unknown", text: translate("game.dialog.unknown") };
  if (link.off === "elsewhere") return { mark: "bad", text: offText("elsewhere") };
  const s = e.state;
  if (s?.gameOpen) {
    if (s.account && s.boat) return { mark: "wait", text: translate("game.dialog.onItsWay") };
    if (s.account) return { mark: "bad", text: translate("game.dialog.noBoat") };
    return { mark: "bad", text: translate("game.dialog.noAccount") };
  }
  const why = s?.why ?? (link.off !== "none" ? link.off : null);
  if (why && ["none", "closed", "left", "silent", "quiet"].includes(why))
    return { mark: "bad", text: translate("game.dialog.notOpenWhy", { why: offText(why as "none") }) };
  return { mark: "bad", text: translate("game.dialog.notOpen") };
}

export const markSign: Record<Mark, string> = { ok: "✓", bad: "!", wait: "…", unknown: "–" };
