// The races dialog: the list's races as cards, newest first, and "no race".
import { translate } from "../../i18n/messages";
import type { BoatsList } from "../../router/boat";
import { raceMarks } from "../../races/marks";
import { raceBoats, type Race, type RaceList } from "../../races/types";
import { shownTime, type Zone } from "../../units/formats";
import { Dialog } from "../Dialog";

const badge = { running: "races.ongoing", finished: "races.finished", upcoming: "races.upcoming" } as const;

function when(r: Race, zone: Zone): string {
  const t = (s: string): string => shownTime(Date.parse(s), zone);
  if (r.state === "upcoming") return translate("races.starts", { time: t(r.start.time) });
  if (r.state === "finished" && r.end) return translate("races.ended", { time: t(r.end) });
  if (r.end) return translate("races.ends", { time: t(r.end) });
  return translate("races.started", { time: t(r.start.time) });
}

export function RacesDialog(p: {
  list: RaceList | null;
  error: string | null;
  boats: BoatsList | null;
  zone: Zone;
  onPick: (r: Race | null) => void;
  onClose: () => void;
}) {
  const nameOf = (id: string): string => p.boats?.boats.find((b) => b.id === id)?.name ?? id;
  const races = p.list ? [...p.list.races].reverse() : [];
  return (
    <Dialog name="races" title={translate("races.title")} onClose={p.onClose} outsideCloses wide>
      {!p.list ? (
        <p className="races-note">{p.error ?? translate("races.asking")}</p>
      ) : races.length === 0 ? (
        <p className="races-note">{translate("races.none")}</p>
      ) : (
        <div className="race-cards">
          {races.map((r) => {
            const boats = raceBoats(r).map(nameOf);
            const gates = raceMarks(r).length;
            const title =
              boats.length > 0
                ? translate("races.sailIt", { race: r.name, boats: boats.join(" or ") })
                : translate("races.notSailable", { race: r.name, missing: r.missing.join(", ") });
            return (
              <button
                key={r.id}
                type="button"
                className="race-card"
                data-race={r.id}
                title={title}
                disabled={boats.length === 0}
                onClick={() => p.onPick(r)}
              >
                <span className={`race-badge ${r.state}`}>{translate(badge[r.state])}</span>
                <strong className="race-name">{r.name}</strong>
                <span className="race-boats">
                  {boats.length > 0 ? boats.join(", ") : translate("races.notInRules")}
                  {gates > 0 ? translate(gates === 1 ? "races.gate" : "races.gates", { n: gates }) : ""}
                </span>
                <span className="race-when">{when(r, p.zone)}</span>
              </button>
            );
          })}
        </div>
      )}
      {p.list?.error ? <p className="races-note error">{translate("races.listError", { error: p.list.error })}</p> : null}
      <button type="button" className="race-none" title={translate("races.noRaceTip")} onClick={() => p.onPick(null)}>
        {translate("races.noRace")}
      </button>
    </Dialog>
  );
}
