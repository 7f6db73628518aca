// The router panel's first rows: the picked race and a line about it.
import { translate } from "../../i18n/messages";
import type { BoatsList } from "../../router/boat";
import { raceMarks } from "../../races/marks";
import type { Race, RaceList } from "../../races/types";
import { shownTime, type Zone } from "../../units/formats";
import type { Units } from "../../units/units";
import { convertDistance, unitLabelKey } from "../../units/units";

// Whole, thousands apart by a thin space.
const whole = (n: number): string => String(Math.round(n)).replace(/\B(?=(\d{3})+(?!\d))/g, "\u2009");

export function raceLine(r: Race, units: Units, nameOf: (id: string) => string): string {
  const t = (s: string): string => shownTime(Date.parse(s), units.time as Zone);
  let out =
    r.state === "upcoming"
      ? translate("races.starts", { time: t(r.start.time) })
      : r.state === "finished"
        ? translate("races.finishedStarted", { time: t(r.start.time) })
        : translate("races.started", { time: t(r.start.time) });
  out += " · ";
  if (r.courseNm !== null && r.courseNm < 1) out += translate("races.loop");
  else if (r.courseNm !== null) {
    const gates = raceMarks(r).length;
    const by =
      gates > 0
        ? translate(gates === 1 ? "races.throughGate" : "races.throughGates", { n: gates })
        : r.waypoints.length > 0
          ? translate(r.waypoints.length === 1 ? "races.byWaypoint" : "races.byWaypoints", { n: r.waypoints.length })
          : "";
    out += translate("races.course", {
      distance: whole(convertDistance(r.courseNm * 1852, units.distance)),
      unit: translate(unitLabelKey(units.distance)),
      by,
    });
  }
  if (r.zonesFrom === null) out += translate("races.zonesUnknown");
  if (r.missing.length > 0) out += translate("races.missing", { boats: r.missing.map(nameOf).join(", ") });
  return out;
}

export function RaceHeader(p: {
  id: string | null;
  race: Race | null;
  list: RaceList | null;
  error: string | null;
  boats: BoatsList | null;
  units: Units;
  onOpen: () => void;
  // The player's name in the game, when known: on the race's line, which keeps the go bar in place.
  player?: string | null;
}) {
  const nameOf = (id: string): string => p.boats?.boats.find((b) => b.id === id)?.name ?? id;
  const name = p.race ? p.race.name : p.id === null ? translate("races.noRace") : translate("races.gone", { id: p.id });
  const r = p.race;
  return (
    <div className="race-header" data-row="race">
      <div className="row">
        <span className="row-label">{translate("races.race")}</span>
        <button type="button" className="race-pick" title={translate("races.headerTip")} onClick={p.onOpen}>
          {name}
        </button>
        {p.player && (
          <span className="player-row" data-row="player">
            <span className="row-label">{translate("game.player")}</span>
            <span className="player-name" title={translate("game.playerTip")}>
              {p.player}
            </span>
          </span>
        )}
      </div>
      {!p.list && p.error ? <div className="race-info error">{translate("races.api", { message: p.error })}</div> : null}
      {r && (
        <div
          className="race-info"
          title={
            r.zonesFrom === null
              ? translate("races.zonesUnknownTip")
              : r.zonesUpdated
                ? translate("races.zonesFromTip", { time: shownTime(Date.parse(r.zonesUpdated), p.units.time as Zone) })
                : undefined
          }
        >
          {raceLine(r, p.units, nameOf)}
        </div>
      )}
      {r && r.windGrid !== null && r.windGrid > 0.3 && (
        <div className="race-info note">{translate("races.windGrid", { grid: r.windGrid })}</div>
      )}
    </div>
  );
}
