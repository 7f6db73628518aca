// The game note: what the router takes from the game while it follows it, or why it cannot.
import { translate } from "../i18n/messages";
import type { Zone } from "../units/formats";
import { shownTime } from "../units/formats";
import { onAutosail, unknownOptions } from "./follow";
import type { GameBoat, GameLink, OffReason } from "./link";
import { countersFit, highestGroup } from "../races/counters";
import { groupName } from "../races/marks";
import type { Race } from "../races/types";

const labelKey: Record<string, string> = {
  light: "light",
  heavy: "heavy",
  reach: "reach",
  foil: "foil",
  hull: "hull",
  winch: "winch",
  magicFurler: "furler",
  vrtexJacket: "jacket",
  comfortLoungePug: "lounge",
  autosail: "autosail",
};

export const offText = (off: OffReason): string => translate(`game.off.${off}`);

export function sailText(b: GameBoat): string | null {
  if (b.sail === undefined || b.sail < 1 || b.sail > 7) return null;
  const sail = translate(`sail.${b.sail}`);
  return onAutosail(b) ? translate("game.note.autosail", { sail }) : sail;
}

export const tackText = (b: GameBoat): string | null =>
  b.twa === undefined || b.twa === 0 ? null : translate(b.twa < 0 ? "game.note.port" : "game.note.starboard");

// The passed gates as the note tells them, for a race with gates.
export function gatesText(r: Race | null, passed: ReadonlySet<number>, counters: number[] | undefined): string | null {
  if (!r || highestGroup(r) === 0) return null;
  if (countersFit(r, counters) === "other") return translate("game.note.gatesOther");
  const names = [...passed]
    .filter((g) => r.gates.some((x) => x.group === g))
    .sort((a, b) => a - b)
    .map((g) => groupName(r, g));
  return names.length > 0 ? translate("game.note.passed", { names: names.join(", ") }) : translate("game.note.noGate");
}

export function gameNote(
  link: GameLink,
  now: number,
  zone: Zone,
  race: { race: Race | null; passed: ReadonlySet<number> } | null = null,
): { text: string; error: boolean } {
  const b = link.boat;
  if (!b) {
    const why = offText(link.off ?? "none");
    if (link.since) return { text: translate("game.note.offSince", { why, since: shownTime(Date.parse(link.since), zone) }), error: true };
    return { text: translate("game.note.off", { why }), error: true };
  }
  const calc = Date.parse(b.calcTime);
  const minutes = Math.floor(Math.max(0, now - calc) / 60_000);
  const age = minutes < 1 ? translate("game.note.underMinute") : translate("game.note.minutes", { n: minutes });
  const parts = [translate("game.note.calc", { time: shownTime(calc, zone), age })];
  if (minutes >= 6) parts.push(translate("game.note.stale"));
  const sail = sailText(b);
  if (sail) parts.push(sail);
  const tack = tackText(b);
  if (tack) parts.push(tack);
  const known = (b.options ?? []).filter((o) => o in labelKey);
  parts.push(known.length > 0 ? known.map((o) => translate(`router.opt.${labelKey[o]}`)).join(", ") : translate("game.note.noOptions"));
  const unknown = unknownOptions(b);
  if (unknown.length > 0) parts.push(translate("game.note.unknown", { names: unknown.join(", ") }));
  if (b.stamina !== undefined) parts.push(translate("game.note.stamina", { n: Math.round(Math.min(100, Math.max(0, b.stamina))) }));
  const gates = race ? gatesText(race.race, race.passed, b.gateGroupCounters) : null;
  if (gates) parts.push(gates);
  return { text: parts.join(" · "), error: false };
}
