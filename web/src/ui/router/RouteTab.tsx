// The side panel's route tab: the picker of the drawn routes, the open route's summary and its table
// of steps or orders. A row's click takes its time.
import { Fragment, type ReactNode, useEffect, useRef, useState } from "react";
import { plural, translate } from "../../i18n/messages";
import { pointTimes, sailColour, sailName, type RouteAnswer } from "../../route/answer";
import { nightLine, runText, settingsLine } from "../../route/summary_text";
import { countTexts, inNight, nearestRow, noteOf, rowIndexes, sinceStart, type TableMode } from "../../route/table_rows";
import type { RouteRecord } from "../../router/routes_store";
import { keys, read, write } from "../../storage/keys";
import { fieldsOf, shownTime, span, type Zone } from "../../units/formats";
import { showDistance, showSpeed } from "../../units/show";
import { unitLabelKey, type Units } from "../../units/units";
import { ProgrammeView } from "./ProgrammeView";
import { stepsWords } from "./SearchSection";

export type RouteTabMode = TableMode | "programme";

const noSetup: Record<string, unknown> = {};
const pad2 = (n: number): string => String(n).padStart(2, "0");
const pad3 = (n: number): string => String(Math.round(((n % 360) + 360) % 360) % 360).padStart(3, "0");

// The summary's first two lines: the times and what the route came to.
export function summaryTexts(a: RouteAnswer, units: Units): { times: string; facts: string } {
  const start = Date.parse(a.start);
  const end = Date.parse(a.end);
  const spanText = span((end - start) / 60_000);
  const outcome =
    a.status === "arrived"
      ? translate("details.arrives", { span: spanText })
      : translate("details.short", { dist: showDistance(a.toGo * 1852, units.distance), span: spanText });
  const facts = [a.boat, a.options || translate("details.noOptions")];
  if (a.summary) facts.push(showDistance(a.summary.distance * 1852, units.distance), ...countTexts(a));
  const run = runText(a.run, units.time);
  if (run) facts.push(run);
  if (a.stats?.millis !== undefined) facts.push(translate("details.routedIn", { s: (a.stats.millis / 1000).toFixed(1) }));
  return { times: `${shownTime(start, units.time)} → ${shownTime(end, units.time)} · ${outcome}`, facts: facts.join(" · ") };
}

const dayKey = (ms: number, zone: Zone): string => {
  const f = fieldsOf(ms, zone);
  return `${f.year}-${f.month}-${f.day}`;
};
const hhmm = (ms: number, zone: Zone): string => {
  const f = fieldsOf(ms, zone);
  return `${pad2(f.hour)}:${pad2(f.minute)}`;
};
const dayText = (ms: number, zone: Zone): string => shownTime(ms, zone).replace(/ \d\d:\d\d$/, "");

export function RouteTab(p: {
  records: RouteRecord[];
  openId: string | null;
  answer: RouteAnswer | null;
  units: Units;
  time: number;
  mode: RouteTabMode;
  onMode: (m: RouteTabMode) => void;
  onOpen: (id: string) => void;
  onMark: (id: string) => void;
  onRow: (t: number, lon: number, lat: number) => void;
  // The export picker of the open route, heading the summary; none for a route out of the race scope.
  exporter?: ReactNode;
  // The open route's sail changes that the player makes by hand (the game sails without autosail).
  hand?: number;
}) {
  const drawn = read(keys.routesDrawn);
  const shown = p.records.filter((r) => drawn.includes(r.id) || r.id === p.openId);
  const a = p.answer && p.openId ? p.answer : null;
  const open = p.records.find((r) => r.id === p.openId) ?? null;
  const zone = p.units.time;
  const [unfolded, setUnfolded] = useState(() => read(keys.detailsSummary));
  const folded = !unfolded;
  const setFolded = (f: boolean): void => {
    write(keys.detailsSummary, !f);
    setUnfolded(!f);
  };
  const body = useRef<HTMLTableSectionElement | null>(null);
  const at = a ? pointTimes(a.points) : [];
  let current = -1;
  for (let i = 0; i < at.length; i++) if (at[i] <= p.time) current = i;
  useEffect(() => {
    body.current?.querySelector(".route-row[data-current]")?.scrollIntoView({ block: "nearest" });
  }, [current]);
  const tableMode: TableMode = p.mode === "orders" ? "orders" : "steps";
  const rows = a && p.mode !== "programme" ? rowIndexes(a, tableMode) : [];
  const nowRow =
    rows[
      nearestRow(
        rows.map((i) => at[i]),
        Date.now(),
      )
    ];
  const foils = a?.points.some((q) => q.foils !== undefined) ?? false;
  let lastDay = "";
  return (
    <div className="route-tab">
      {shown.length > 0 && (
        <div className="route-picker">
          <select aria-label={translate("side.route")} value={p.openId ?? ""} onChange={(e) => e.target.value && p.onOpen(e.target.value)}>
            {!p.openId && <option value="">{translate("details.pick")}</option>}
            {shown.map((r) => (
              <option key={r.id} value={r.id}>
                {`${r.marked ? "★ " : ""}${shownTime(Date.parse(r.start), zone)} · ${span(r.hours * 60)}${r.status === "arrived" ? "" : translate("details.notReached")}${r.name ? ` · ${r.name}` : ""}`}
              </option>
            ))}
          </select>
          {open && (
            <button
              type="button"
              className="route-star"
              aria-pressed={Boolean(open.marked)}
              title={translate("details.star")}
              onClick={() => p.onMark(open.id)}
            >
              {open.marked ? "★" : "☆"}
            </button>
          )}
          <button type="button" className="route-fold" title={translate("details.fold")} onClick={() => setFolded(!folded)}>
            {folded ? "▸" : "▾"}
          </button>
        </div>
      )}
      {!a && <p className="route-none">{translate("details.none")}</p>}
      {a && !folded && p.exporter}
      {a && !folded && <Summary a={a} units={p.units} setup={open?.setup ?? null} hand={p.hand ?? 0} />}
      {a && (
        <>
          <div className="route-show">
            {translate("details.show")}
            {(["steps", "orders", "programme"] as const).map((m) => (
              <button key={m} type="button" aria-pressed={p.mode === m} onClick={() => p.onMode(m)}>
                {translate(`details.${m}`)}
              </button>
            ))}
          </div>
          {p.mode === "programme" && p.openId && (
            <ProgrammeView
              key={p.openId}
              routeId={p.openId}
              setup={open?.setup ?? noSetup}
              route={a}
              units={p.units}
              time={p.time}
              onRow={p.onRow}
            />
          )}
          {p.mode !== "programme" && (
            <table className="route-table" data-mode={p.mode}>
              <thead>
                <tr>
                  <th>{translate("details.col.time")}</th>
                  <th>{translate("details.col.since")}</th>
                  <th>{translate("details.col.hdg")}</th>
                  <th>{translate("details.col.twa")}</th>
                  <th>{translate("details.col.sail")}</th>
                  <th>{translate(unitLabelKey(p.units.speed))}</th>
                  {foils && <th />}
                  <th>{translate("details.col.tws")}</th>
                  <th>{translate("details.col.twd")}</th>
                  <th>{translate("details.col.sta")}</th>
                </tr>
              </thead>
              <tbody ref={body}>
                {rows.map((i) => {
                  const q = a.points[i];
                  const t = at[i];
                  const day = dayKey(t, zone);
                  const newDay = day !== lastDay;
                  lastDay = day;
                  const note = noteOf(a, i);
                  const since = sinceStart(t - at[0]);
                  const night = inNight(a, t);
                  const take = (): void => p.onRow(t, q.lon, q.lat);
                  const locked = p.mode === "orders" ? q.steer : undefined;
                  return (
                    <Fragment key={i}>
                      {newDay && (
                        <tr className="route-day">
                          <td colSpan={foils ? 10 : 9}>{dayText(t, zone)}</td>
                        </tr>
                      )}
                      {note && (
                        <tr className="route-note" onClick={take}>
                          <td colSpan={foils ? 10 : 9}>{note}</td>
                        </tr>
                      )}
                      <tr
                        className="route-row"
                        data-point={i}
                        data-current={i === current ? "" : undefined}
                        data-now={i === nowRow ? "" : undefined}
                        data-night={night ? "" : undefined}
                        title={night ? translate("details.night") : undefined}
                        onClick={take}
                      >
                        <td>
                          {night ? "☾ " : ""}
                          {hhmm(t, zone)}
                        </td>
                        <td title={since.title}>{since.text}</td>
                        <td data-locked={locked === "heading" ? "" : undefined}>{pad3(q.heading)}°</td>
                        <td data-locked={locked === "twa" ? "" : undefined}>{Math.round(q.twa)}</td>
                        <td>
                          <span className="sail-chip" style={{ background: sailColour(q.sail) }}>
                            {sailName(q.sail)}
                          </span>
                        </td>
                        <td>{showSpeed(q.speed, p.units.speed).split(" ")[0]}</td>
                        {foils && (
                          <td>{(q.foils ?? 0) >= 0.01 ? <span style={{ opacity: (q.foils ?? 0) < 1 ? 0.5 : 1 }}>⛵</span> : null}</td>
                        )}
                        <td>{showSpeed(q.tws, p.units.speed).split(" ")[0]}</td>
                        <td>{pad3(q.twd)}</td>
                        <td>{Math.round(q.stamina)}</td>
                      </tr>
                    </Fragment>
                  );
                })}
              </tbody>
            </table>
          )}
        </>
      )}
    </div>
  );
}

function Summary(p: { a: RouteAnswer; units: Units; setup: Record<string, unknown> | null; hand: number }) {
  const s = summaryTexts(p.a, p.units);
  const night = nightLine(p.a, p.units);
  return (
    <div className="route-summary">
      <div className="route-times">{s.times}</div>
      <div className="route-facts">{s.facts}</div>
      {night && (
        <div className="route-night" title={night.title}>
          {night.text}
        </div>
      )}
      {p.hand > 0 && (
        <div className="route-hand warning" title={translate("details.handTip")}>
          {`⚠ ${plural("details.hand", p.hand)}`}
        </div>
      )}
      {p.setup && (
        <div className="route-settings" title={translate("details.set.title")}>
          {settingsLine(p.setup, stepsWords)}
        </div>
      )}
    </div>
  );
}
