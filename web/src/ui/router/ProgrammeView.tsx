// The route tab's programme: the pack and the span, the explanation, and the programmed points the
// API fitted to the route and sailed, each row taking its time on a click.
import { Fragment, useState } from "react";
import { translate } from "../../i18n/messages";
import { pointTimes, sailColour, sailName, stateAt, type RouteAnswer } from "../../route/answer";
import {
  costSentence,
  orderText,
  packSizes,
  programmeNote,
  reachSentence,
  spanHours,
  startsLate,
  type Pack,
  type ProgrammeAnswer,
  type SpanHours,
} from "../../route/programme";
import { sinceStart } from "../../route/table_rows";
import { keys, read, write } from "../../storage/keys";
import { fieldsOf, shownTime, type Zone } from "../../units/formats";
import type { Units } from "../../units/units";
import { Dialog } from "../Dialog";
import { useProgramme } from "./use_programme";

const pad2 = (n: number): string => String(n).padStart(2, "0");
const hhmm = (ms: number, zone: Zone): string => {
  const f = fieldsOf(ms, zone);
  return `${pad2(f.hour)}:${pad2(f.minute)}`;
};
const dayKey = (ms: number, zone: Zone): string => {
  const f = fieldsOf(ms, zone);
  return `${f.year}-${f.month}-${f.day}`;
};

export function ProgrammeView(p: {
  routeId: string;
  setup: Record<string, unknown>;
  route: RouteAnswer;
  units: Units;
  time: number;
  onRow: (t: number, lon: number, lat: number) => void;
}) {
  const [pack, setPack] = useState<Pack>(() => read(keys.programPack));
  const [hours, setHours] = useState<SpanHours>(() => read(keys.programHours));
  const [explained, setExplained] = useState(false);
  const state = useProgramme(p.routeId, p.setup, p.route, p.time, pack, hours);
  const a = state.answer;
  return (
    <div className="programme">
      <div className="programme-choice">
        <span>{translate("programme.pack")}</span>
        {packSizes.map((k) => (
          <button
            key={k}
            type="button"
            aria-pressed={pack === k}
            title={translate("programme.pointsTitle", { k })}
            onClick={() => {
              write(keys.programPack, k);
              setPack(k);
            }}
          >
            {translate("programme.points", { k })}
          </button>
        ))}
      </div>
      <div className="programme-choice">
        <span>{translate("programme.over")}</span>
        {spanHours.map((k) => (
          <button
            key={k}
            type="button"
            aria-pressed={hours === k}
            title={translate("programme.hoursTitle", { k })}
            onClick={() => {
              write(keys.programHours, k);
              setHours(k);
            }}
          >
            {translate("programme.hours", { k })}
          </button>
        ))}
        <button
          type="button"
          className="programme-info"
          aria-label={translate("programme.title")}
          title={translate("programme.title")}
          onClick={() => setExplained(true)}
        >
          i
        </button>
      </div>
      {state.asking && <p className="programme-asking">{translate("programme.asking")}</p>}
      {state.error && (
        <p className="programme-error" role="alert">
          {state.error}
        </p>
      )}
      {a && <p className={`programme-reach${a.fits ? "" : " short"}`}>{reachSentence(a, p.units.time)}</p>}
      {a && <ProgrammeTable a={a} start={state.start} route={p.route} units={p.units} time={p.time} onRow={p.onRow} />}
      {explained && (
        <Dialog name="programme" title={translate("programme.title")} onClose={() => setExplained(false)}>
          <p>{translate("programme.explain")}</p>
          {a && <p className="programme-reach">{reachSentence(a, p.units.time)}</p>}
          {a && <p className="programme-cost">{costSentence(a, p.units)}</p>}
        </Dialog>
      )}
    </div>
  );
}

function ProgrammeTable(p: {
  a: ProgrammeAnswer;
  start: number;
  route: RouteAnswer;
  units: Units;
  time: number;
  onRow: (t: number, lon: number, lat: number) => void;
}) {
  const zone = p.units.time;
  const routeStart = pointTimes(p.route.points)[0] ?? Date.parse(p.route.start);
  const late = startsLate(p.start, Date.parse(p.route.start));
  const sails = !p.a.autosail;
  const columns = sails ? 6 : 5;
  const at = p.a.points.map((q) => Date.parse(q.t));
  let current = -1;
  for (let i = 0; i < at.length; i++) if (at[i] <= p.time) current = i;
  let lastDay = "";
  return (
    <table className="route-table programme-table">
      <thead>
        <tr>
          <th>{translate("details.col.time")}</th>
          <th>{translate("details.col.since")}</th>
          <th>{translate("programme.col.order")}</th>
          <th>{translate("programme.col.side")}</th>
          {sails && <th>{translate("details.col.sail")}</th>}
          <th>{translate("programme.col.note")}</th>
        </tr>
      </thead>
      <tbody>
        {p.a.points.map((q, i) => {
          const t = at[i];
          const day = dayKey(t, zone);
          const newDay = day !== lastDay;
          lastDay = day;
          const since = sinceStart(t - routeStart);
          const take = (): void => {
            const s = stateAt(p.route.points, t);
            p.onRow(t, s?.lon ?? p.route.points[0].lon, s?.lat ?? p.route.points[0].lat);
          };
          return (
            <Fragment key={q.t + i}>
              {newDay && (
                <tr className="route-day">
                  <td colSpan={columns}>{shownTime(t, zone).replace(/ \d\d:\d\d$/, "")}</td>
                </tr>
              )}
              <tr
                className="route-row"
                data-point={i}
                data-current={i === current ? "" : undefined}
                data-maneuver={q.maneuvers.length > 0 ? "" : undefined}
                onClick={take}
              >
                <td>{hhmm(t, zone)}</td>
                <td title={since.title}>{since.text}</td>
                <td>{orderText(q)}</td>
                <td>{translate(q.tack === "port" ? "programme.port" : "programme.stbd")}</td>
                {sails && (
                  <td>
                    <span className="sail-chip" style={{ background: sailColour(q.sail) }}>
                      {sailName(q.sail)}
                    </span>
                  </td>
                )}
                <td className="programme-note">{programmeNote(q, i === 0, late)}</td>
              </tr>
            </Fragment>
          );
        })}
      </tbody>
    </table>
  );
}
