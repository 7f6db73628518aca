// The weather table of the side panel: the weather at the buoy at every lead of the shown run,
// with the compared model's columns; a row click takes the page's time there.
import { useEffect, useMemo, useRef, useState } from "react";
import { errorText, sendJson } from "../api/http";
import type { LonLat } from "../hash/view";
import { translate } from "../i18n/messages";
import { nightIcon, isNight, skyIcons, skyOf } from "../readout/sky";
import { outsideNote } from "../readout/read";
import { askedIndexes, markedRow, placesAt, type Place, type PointAnswer, rainCell, spread, weatherBody } from "../readout/table";
import { threeDigits } from "../readout/texts";
import { cycleKey, fieldsOf, position, pressureDecimals, shownTime } from "../units/formats";
import { convertPressure, convertSpeed, convertTemp, unitLabelKey, type Units } from "../units/units";
import { abbreviation, type ModelInfo, type Run, shortName } from "../weather/runs";

export interface WeatherTableProps {
  buoy: LonLat | null;
  run: Run | null;
  model: string;
  models: ModelInfo[] | undefined;
  cmp: string | null;
  comparedRun: Run | null;
  units: Units;
  time: number;
  onTime: (t: number) => void;
}

type Column = (PointAnswer | null)[];

async function ask(places: Place[], run: Run, model: string, info: ModelInfo | undefined): Promise<Column> {
  const indexes = askedIndexes(places, run, info?.coverage);
  if (indexes.length === 0) return new Array(places.length).fill(null);
  const answer = await sendJson<{ points: PointAnswer[] }>(
    "POST",
    "/api/weather",
    weatherBody(places, indexes, model, cycleKey(run.cycle)),
  );
  return spread(places.length, indexes, answer.points);
}

const label = (code: string): string => translate(unitLabelKey(code));

export function WeatherTable(p: WeatherTableProps) {
  const places = useMemo(() => (p.buoy && p.run ? placesAt(p.buoy[1], p.buoy[0], p.run) : []), [p.buoy, p.run]);
  const info = p.models?.find((m) => m.id === p.model);
  const cmpInfo = p.cmp ? p.models?.find((m) => m.id === p.cmp) : undefined;
  const [shown, setShown] = useState<Column>([]);
  const [compared, setCompared] = useState<Column>([]);
  const [error, setError] = useState<string | null>(null);
  const [cmpError, setCmpError] = useState<string | null>(null);
  const [reading, setReading] = useState(false);
  const latest = useRef({ places, p, info, cmpInfo });
  latest.current = { places, p, info, cmpInfo };
  const key = `${JSON.stringify(p.buoy)}|${p.model}|${p.run?.cycleText ?? ""}|${JSON.stringify(info?.coverage ?? null)}|${p.cmp ?? ""}|${p.comparedRun?.cycleText ?? ""}`;
  useEffect(() => {
    const { places: at, p: q, info: i, cmpInfo: ci } = latest.current;
    if (at.length === 0 || !q.run) return;
    let gone = false;
    const run = q.run;
    const timer = setTimeout(() => {
      setReading(true);
      const mine = ask(at, run, q.model, i)
        .then((c) => {
          if (gone) return;
          setShown(c);
          setError(null);
        })
        .catch((e) => {
          if (gone) return;
          setShown([]);
          setError(errorText(e));
        });
      const cmp = q.cmp;
      const cmpRun = q.comparedRun;
      const theirs = (cmp && cmpRun ? ask(at, cmpRun, cmp, ci) : Promise.resolve([] as Column))
        .then((c) => {
          if (gone) return;
          setCompared(c);
          setCmpError(null);
        })
        .catch((e) => {
          if (gone) return;
          setCompared([]);
          setCmpError(translate("table.comparedError", { model: shortName(cmp ?? "", q.models), message: errorText(e) }));
        });
      void Promise.all([mine, theirs]).then(() => {
        if (!gone) setReading(false);
      });
    }, 250);
    return () => {
      gone = true;
      clearTimeout(timer);
    };
  }, [key]);

  if (!p.buoy || !p.run) {
    return (
      <div className="weather-table empty">
        <p className="empty-title">{translate("table.empty")}</p>
        <p className="empty-more">{translate("table.emptyMore")}</p>
      </div>
    );
  }
  const u = p.units;
  const blanks = info?.coverage ? shown.some((s, i) => s === null && i < places.length) : false;
  const why = info ? outsideNote("outside ", info, translate) : null;
  const marked = markedRow(
    places.map((x) => x.time),
    p.time,
  );
  const pressure = (hpa: number | null): string => {
    if (hpa === null) return "—";
    const unit = u.pressure;
    return convertPressure(hpa, unit).toFixed(unit === "hpa" ? 0 : unit === "inhg" ? 2 : pressureDecimals(unit, true));
  };
  const cmpName = p.cmp ? abbreviation(p.cmp, p.models) : null;
  const columns = 8 + (p.cmp ? 2 : 0);
  let day = "";
  return (
    <div className="weather-table">
      <p className="place-line">
        {translate("table.atBuoy", { lat: position(p.buoy[1], "lat", u.position), lon: position(p.buoy[0], "lon", u.position) })}
        {reading && <span className="reading"> {translate("table.reading")}</span>}
      </p>
      {blanks && why && <p className="note blank-rows">{translate("table.blank", { why })}</p>}
      {error && <p className="note error">{error}</p>}
      {cmpError && <p className="note error">{cmpError}</p>}
      <table>
        <thead>
          <tr>
            <th>{translate("table.time")}</th>
            <th />
            <th>{label(u.speed)}</th>
            <th>{translate("table.from")}</th>
            {cmpName && (
              <>
                <th>{cmpName}</th>
                <th>{translate("table.from")}</th>
              </>
            )}
            <th>{label(u.pressure)}</th>
            <th>{translate("table.cloud")}</th>
            <th>{translate("table.rain")}</th>
            <th>{label(u.temp)}</th>
          </tr>
        </thead>
        <tbody>
          {places.flatMap((place, i) => {
            const a = shown[i] ?? null;
            const c = compared[i] ?? null;
            const f = fieldsOf(place.time, u.time);
            const dayText = shownTime(place.time, u.time).slice(0, -6);
            const rows = [];
            if (dayText !== day) {
              day = dayText;
              rows.push(
                <tr key={`d${place.time}`} className="day-row">
                  <td colSpan={columns}>{dayText}</td>
                </tr>,
              );
            }
            const sky = a ? skyOf(a.cloudPct, a.rainMmH, a.snow) : null;
            const night = isNight(place.lat, place.lon, place.time);
            const what = a
              ? sky
                ? translate(`sky.${sky}`)
                : translate("table.noSky")
              : blanks && why
                ? why
                : translate("table.noWeather");
            const hhmm = `${String(f.hour).padStart(2, "0")}:${String(f.minute).padStart(2, "0")}`;
            rows.push(
              <tr
                key={place.time}
                className={i === marked ? "row marked" : "row"}
                title={translate("table.rowTip", { time: shownTime(place.time, u.time), what })}
                onClick={() => p.onTime(place.time)}
                ref={i === marked ? (el) => el?.scrollIntoView({ block: "nearest" }) : undefined}
              >
                <td>{hhmm}</td>
                <td className="sky">{sky ? (night ? nightIcon : skyIcons[sky]) : ""}</td>
                <td>{a?.speedKt != null ? convertSpeed(a.speedKt, u.speed).toFixed(1) : ""}</td>
                <td>{a?.direction != null ? threeDigits(a.direction) : ""}</td>
                {cmpName && (
                  <>
                    <td>{c?.speedKt != null ? convertSpeed(c.speedKt, u.speed).toFixed(1) : ""}</td>
                    <td>{c?.direction != null ? threeDigits(c.direction) : ""}</td>
                  </>
                )}
                <td>{a ? pressure(a.mslHpa) : ""}</td>
                <td>{a?.cloudPct != null ? translate("table.cloudCell", { n: Math.round(a.cloudPct) }) : ""}</td>
                <td>{a ? rainCell(a.rainMmH, a.snow) : ""}</td>
                <td>{a?.tempC != null ? Math.round(convertTemp(a.tempC, u.temp)) : ""}</td>
              </tr>,
            );
            return rows;
          })}
        </tbody>
      </table>
    </div>
  );
}
