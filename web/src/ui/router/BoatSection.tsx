// The boat section: the boat, its sails and options, and notes on its polar.
import { useState } from "react";
import { translate } from "../../i18n/messages";
import { letterOf, toggleOption, type BoatEntry, type BoatsList } from "../../router/boat";
import { keys, read, write } from "../../storage/keys";
import type { Units } from "../../units/units";
import { convertSpeed, unitLabelKey } from "../../units/units";
import type { Locks, SetView } from "./Rows";
import type { View } from "../../hash/view";

const groups: [string, string[]][] = [
  ["router.sails", ["light", "heavy", "reach"]],
  ["router.options", ["foil", "hull", "winch", "autosail"]],
  ["router.gear", ["furler", "jacket", "lounge"]],
];

const whole = (n: number): string => (Math.abs(n - Math.round(n)) < 0.05 ? String(Math.round(n)) : n.toFixed(1));

function optionTitle(name: string, boat: BoatEntry | undefined, units: Units): string {
  const unit = translate(unitLabelKey(units.speed));
  const speed = (kt: number): string => whole(convertSpeed(kt, units.speed));
  if (name === "foil") {
    const f = boat?.foil ?? { ratio: 1.04, twaMin: 80, twaMax: 160, twsMin: 16, twsMax: 35 };
    if (!(f.ratio > 1)) return translate("router.optTip.foilNone");
    return translate("router.optTip.foil", { ...f, twsMin: speed(f.twsMin), twsMax: speed(f.twsMax), unit });
  }
  if (name === "winch") {
    if (boat?.legacy && boat.legacyTimers) {
      const pct = Math.round((boat.penaltyRatio?.pro ?? 0.7) * 100);
      return translate("router.optTip.winchLegacy", { pro: boat.legacyTimers.pro, std: boat.legacyTimers.std, pct });
    }
    const r = boat?.penaltyRatio;
    return translate("router.optTip.winch", { pro: r ? Math.round(r.pro * 100) : 70, std: r ? Math.round(r.std * 100) : 50 });
  }
  if (name === "autosail") return translate("router.optTip.autosail", { pct: whole(((boat?.autoSailChangeTolerance ?? 1.014) - 1) * 100) });
  if (name === "jacket") return translate("router.optTip.jacket", { a: speed(10), b: speed(20), c: speed(30), unit });
  return translate(`router.optTip.${name}`);
}

const optionLabel = (name: string): string => translate(`router.opt.${name}`);

// An option button while the game sets the options: locked with the game's title, except autosail,
// which the player may turn on for the router alone when the game sails without it.
export function gameOption(
  name: string,
  title: string,
  locked: Locks | null,
): { disabled: boolean; title: string; pressed?: boolean; onClick?: () => void } | null {
  if (!locked?.options) return null;
  const a = locked.autosail;
  if (name !== "autosail" || !a) return { disabled: true, title: translate("game.lockOption", { title }) };
  if (a.game) return { disabled: true, pressed: true, title: translate("game.autosailOn") };
  return {
    disabled: false,
    pressed: a.own,
    title: translate(a.own ? "game.autosailOwnOn" : "game.autosailOwnOff", { title }),
    onClick: a.onOwn,
  };
}

export function boatSummary(list: BoatsList | null, view: View): string {
  const entry = list?.boats.find((b) => b.id === view.boat.boat);
  const names = (list?.options ?? []).filter((o) => view.boat.opt.includes(o.code)).map((o) => optionLabel(o.name));
  return `${entry?.name ?? view.boat.boat} · ${names.length > 0 ? names.join(", ") : translate("router.noOptions")}`;
}

export function BoatSection({
  list,
  view,
  setView,
  polar,
  raceBoats = null,
  locked = null,
}: {
  // What the game sets while the router follows it.
  locked?: Locks | null;
  // The picked race's boats: the only ones offered.
  raceBoats?: readonly string[] | null;
  list: BoatsList | null;
  view: View;
  setView: SetView;
  polar: { open: boolean; onToggle: () => void };
}) {
  const [old, setOld] = useState(() => read(keys.boatSuperseded));
  const boats = (list?.boats ?? []).filter((b) => !raceBoats || raceBoats.length === 0 || raceBoats.includes(b.id));
  const entry = boats.find((b) => b.id === view.boat.boat);
  const current = boats.filter((b) => b.status === "current");
  const superseded = boats.filter((b) => b.status !== "current");
  const showOld = old || (entry !== undefined && entry.status !== "current");
  const counts = new Map<string, number>();
  for (const b of boats) counts.set(b.name, (counts.get(b.name) ?? 0) + 1);
  const name = (b: BoatEntry): string =>
    `${b.name}${(counts.get(b.name) ?? 0) > 1 && b.captured ? ` (${b.captured})` : ""}${b.legacy ? translate("router.legacy") : ""}`;
  const notes = [
    entry?.legacy ? translate("router.noteLegacy") : null,
    entry && entry.staminaCoefficientKnown === false ? translate("router.noteStamina", { boatClass: entry.class ?? entry.name }) : null,
  ].filter(Boolean);
  return (
    <div className="boat-rows">
      <div className="row" data-row="boat">
        <span className="row-label">{translate("router.boat")}</span>
        <select
          aria-label={translate("router.boat")}
          disabled={locked !== null}
          title={locked?.other}
          value={view.boat.boat}
          onChange={(e) => {
            const boat = e.currentTarget.value;
            setView((v) => ({ ...v, boat: { ...v.boat, boat } }));
          }}
        >
          {!entry && <option value={view.boat.boat}>{translate("router.notInRules", { boat: view.boat.boat })}</option>}
          <optgroup label={translate("router.boatGroup.current")}>
            {current.map((b) => (
              <option key={b.id} value={b.id}>
                {name(b)}
              </option>
            ))}
          </optgroup>
          {showOld && superseded.length > 0 && (
            <optgroup label={translate("router.boatGroup.superseded")}>
              {superseded.map((b) => (
                <option key={b.id} value={b.id}>
                  {name(b)}
                </option>
              ))}
            </optgroup>
          )}
        </select>
        {superseded.length > 0 && (
          <button
            type="button"
            aria-pressed={old}
            title={translate("router.oldTip", { n: superseded.length })}
            onClick={() => {
              write(keys.boatSuperseded, !old);
              setOld(!old);
            }}
          >
            {translate("router.old")}
          </button>
        )}
        <button type="button" data-action="polar" aria-pressed={polar.open} title={translate("side.polarTip")} onClick={polar.onToggle}>
          {translate("router.polar")}
        </button>
      </div>
      {groups.map(([label, names]) => (
        <div className="row" data-row={label.slice(7)} key={label}>
          <span className="row-label">{translate(label)}</span>
          {names.map((n) => {
            const letter = letterOf(list, n);
            if (!letter) return null;
            const game = gameOption(n, optionTitle(n, entry, view.units), locked);
            return (
              <button
                type="button"
                key={n}
                data-option={n}
                aria-pressed={game?.pressed ?? view.boat.opt.includes(letter)}
                disabled={game?.disabled}
                title={game?.title ?? optionTitle(n, entry, view.units)}
                onClick={() => (game?.onClick ? game.onClick() : setView((v) => ({ ...v, boat: toggleOption(list, v.boat, letter) })))}
              >
                {optionLabel(n)}
              </button>
            );
          })}
        </div>
      ))}
      {notes.length > 0 && <div className="row-note">{notes.join(" · ")}</div>}
    </div>
  );
}
