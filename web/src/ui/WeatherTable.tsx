// The weather table of the side panel: the weather at the buoy at every lead of the shown run,
// with the compared model's columns; a row click takes the page's time there.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { flushSync } from "react-dom";
import { errorText, postJsonStreamed } from "../api/http";
import type { LonLat } from "../hash/view";
import { translate } from "../i18n/messages";
import { nightIcon, isNight, skyIcons, skyOf } from "../readout/sky";
import { outsideNote } from "../readout/read";
import { askedIndexes, markedRow, placesAt, type Place, type PointAnswer, rainCell, spread, weatherBody } from "../readout/table";
import { threeDigits } from "../readout/texts";
import { cycleKey, fieldsOf, position, pressureDecimals, shownTime } from "../units/formats";
import { convertPressure, convertSpeed, convertTemp, unitLabelKey, type Units } from "../units/units";
import { columnWidths, fontOf } from "./column_widths";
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
  const answer = await postJsonStreamed<{ points: PointAnswer[] }>(
    "/api/weather",
    weatherBody(places, indexes, model, cycleKey(run.cycle)),
  );
  return spread(places.length, indexes, answer.points);
}

const label = (code: string): string => translate(unitLabelKey(code));

// What a row shows whatever the answer: its time, the day's row before the first of each day, and
// whether the sun is down there then. Worked out once per set of places, not on every render.
interface RowFrame {
  time: number;
  hhmm: string;
  when: string;
  day: string | null;
  night: boolean;
}

function framesOf(places: Place[], zone: Units["time"]): RowFrame[] {
  let day = "";
  return places.map((place) => {
    const f = fieldsOf(place.time, zone);
    const when = shownTime(place.time, zone);
    const dayText = when.slice(0, -6);
    const first = dayText !== day;
    day = dayText;
    return {
      time: place.time,
      hhmm: `${String(f.hour).padStart(2, "0")}:${String(f.minute).padStart(2, "0")}`,
      when,
      day: first ? dayText : null,
      night: isNight(place.lat, place.lon, place.time),
    };
  });
}

// The answers of one ask, kept with the key they were asked for: rows whose places or run have
// changed since show nothing rather than another place's weather.
interface Answers {
  key: string;
  shown: Column;
  compared: Column;
  error: string | null;
  cmpError: string | null;
  reading: boolean;
}

const noAnswers: Answers = { key: "", shown: [], compared: [], error: null, cmpError: null, reading: false };

// What one lead's row says: its cells after the time and the sky, and its tooltip.
interface RowTexts {
  sky: string;
  cells: string[];
  title: string;
}

const pressureText = (hpa: number | null, unit: Units["pressure"]): string =>
  hpa === null ? "—" : convertPressure(hpa, unit).toFixed(unit === "hpa" ? 0 : unit === "inhg" ? 2 : pressureDecimals(unit, true));

const speedText = (a: PointAnswer | null, unit: Units["speed"]): string =>
  a?.speedKt != null ? convertSpeed(a.speedKt, unit).toFixed(1) : "";
const directionText = (a: PointAnswer | null): string => (a?.direction != null ? threeDigits(a.direction) : "");

// The row's texts, worked out once per answer: the rows draw them and the columns are measured on them.
function rowTexts(
  frame: RowFrame,
  a: PointAnswer | null,
  c: PointAnswer | null,
  compared: boolean,
  u: Units,
  blankWhy: string | null,
): RowTexts {
  const sky = a ? skyOf(a.cloudPct, a.rainMmH, a.snow) : null;
  const what = a ? (sky ? translate(`sky.${sky}`) : translate("table.noSky")) : (blankWhy ?? translate("table.noWeather"));
  const cells = [speedText(a, u.speed), directionText(a)];
  if (compared) cells.push(speedText(c, u.speed), directionText(c));
  cells.push(
    a ? pressureText(a.mslHpa, u.pressure) : "",
    a?.cloudPct != null ? translate("table.cloudCell", { n: Math.round(a.cloudPct) }) : "",
    a ? rainCell(a.rainMmH, a.snow) : "",
    a?.tempC != null ? String(Math.round(convertTemp(a.tempC, u.temp))) : "",
  );
  return {
    sky: sky ? (frame.night ? nightIcon : skyIcons[sky]) : "",
    cells,
    title: translate("table.rowTip", { time: frame.when, what }),
  };
}

interface RowProps {
  frame: RowFrame;
  texts: RowTexts;
  columns: number;
  marked: boolean;
  onPick: (time: number) => void;
}

// One lead's row (and its day's row before it): drawn again only when what it shows changes, so
// the page's other renders and a change of the marked row leave the other rows alone.
const Row = memo(function Row({ frame, texts, columns, marked, onPick }: RowProps) {
  return (
    <>
      {frame.day !== null && (
        <tr className="day-row">
          <td colSpan={columns}>{frame.day}</td>
        </tr>
      )}
      <tr className={marked ? "row marked" : "row"} title={texts.title} onClick={() => onPick(frame.time)}>
        <td>{frame.hhmm}</td>
        <td className="sky">{texts.sky}</td>
        {texts.cells.map((t, i) => (
          <td key={i}>{t}</td>
        ))}
      </tr>
    </>
  );
});

// A cell's padding left and right (styles.css), for the columns' widths.
const cellPadding = 8;

export function WeatherTable(p: WeatherTableProps) {
  // By the buoy's value: the same point parsed afresh is the same rows.
  const lon = p.buoy?.[0] ?? null;
  const lat = p.buoy?.[1] ?? null;
  const places = useMemo(() => (lon !== null && lat !== null && p.run ? placesAt(lat, lon, p.run) : []), [lon, lat, p.run]);
  const frames = useMemo(() => framesOf(places, p.units.time), [places, p.units.time]);
  const info = p.models?.find((m) => m.id === p.model);
  const cmpInfo = p.cmp ? p.models?.find((m) => m.id === p.cmp) : undefined;
  const [answers, setAnswers] = useState<Answers>(noAnswers);
  const latest = useRef({ places, p, info, cmpInfo });
  latest.current = { places, p, info, cmpInfo };
  const onTime = useRef(p.onTime);
  onTime.current = p.onTime;
  const pick = useCallback((t: number) => onTime.current(t), []);
  const key = `${JSON.stringify(p.buoy)}|${p.model}|${p.run?.cycleText ?? ""}|${JSON.stringify(info?.coverage ?? null)}|${p.cmp ?? ""}|${p.comparedRun?.cycleText ?? ""}`;
  useEffect(() => {
    const { places: at, p: q, info: i, cmpInfo: ci } = latest.current;
    if (at.length === 0 || !q.run) return;
    let gone = false;
    const run = q.run;
    const timer = setTimeout(() => {
      const cmp = q.cmp;
      const cmpRun = q.comparedRun;
      let pending = 2;
      setAnswers({ ...noAnswers, key, reading: true });
      // Each answer is drawn in the task that brings it: left to React's next task, the rows would
      // wait behind the map's frames.
      const land = (change: Partial<Answers>): void => {
        if (gone) return;
        pending -= 1;
        flushSync(() => setAnswers((s) => (s.key === key ? { ...s, ...change, reading: pending > 0 } : s)));
      };
      ask(at, run, q.model, i).then(
        (c) => land({ shown: c, error: null }),
        (e) => land({ shown: [], error: errorText(e) }),
      );
      (cmp && cmpRun ? ask(at, cmpRun, cmp, ci) : Promise.resolve([] as Column)).then(
        (c) => land({ compared: c, cmpError: null }),
        (e) =>
          land({
            compared: [],
            cmpError: translate("table.comparedError", { model: shortName(cmp ?? "", q.models), message: errorText(e) }),
          }),
      );
    }, 250);
    return () => {
      gone = true;
      clearTimeout(timer);
    };
  }, [key]);

  const now = answers.key === key ? answers : noAnswers;
  const { shown, compared, error, cmpError, reading } = now;
  const marked = markedRow(
    places.map((x) => x.time),
    p.time,
  );
  // The marked row is brought into view when it moves or the rows are drawn afresh, not on every
  // render: the user may scroll the table between.
  const body = useRef<HTMLTableSectionElement>(null);
  useLayoutEffect(() => {
    if (marked >= 0) body.current?.querySelector("tr.marked")?.scrollIntoView({ block: "nearest" });
  }, [marked, places, shown]);

  const u = p.units;
  const blanks = info?.coverage ? shown.some((s, i) => s === null && i < places.length) : false;
  const why = info ? outsideNote("outside ", info, translate) : null;
  const blankWhy = blanks && why ? why : null;
  const cmpName = p.cmp ? abbreviation(p.cmp, p.models) : null;
  const columns = 8 + (p.cmp ? 2 : 0);
  const withCompared = cmpName !== null;
  const texts = useMemo(
    () => frames.map((f, i) => rowTexts(f, shown[i] ?? null, compared[i] ?? null, withCompared, u, blankWhy)),
    // The units by their values: the page's renders give the same units afresh.
    [frames, shown, compared, withCompared, u.speed, u.pressure, u.temp, blankWhy],
  );
  const heads = [
    translate("table.time"),
    "",
    label(u.speed),
    translate("table.from"),
    ...(cmpName ? [cmpName, translate("table.from")] : []),
    label(u.pressure),
    translate("table.cloud"),
    translate("table.rain"),
    label(u.temp),
  ];
  // The columns' widths, the rows' texts measured: the table's layout then needn't measure its
  // 500 rows' cells itself.
  const root = useRef<HTMLDivElement>(null);
  const [fontNow, setFont] = useState<string | null>(null);
  // Read once the table's box is in the document: its render then measures the columns before
  // the browser paints, whichever render first drew the box.
  useLayoutEffect(() => {
    if (fontNow === null && root.current) setFont(fontOf(root.current));
  });
  const headKey = heads.join("\n");
  const widths = useMemo(() => {
    if (fontNow === null || texts.length === 0) return null;
    const head = headKey.split("\n");
    const byColumn = head.map((h, k) => [h, ...texts.map((t) => (k === 0 ? "" : k === 1 ? t.sky : t.cells[k - 2]))]);
    byColumn[0].push(...frames.map((f) => f.hhmm));
    return columnWidths(byColumn, fontNow, cellPadding);
  }, [fontNow, headKey, texts, frames]);

  if (!p.buoy || !p.run) {
    return (
      <div className="weather-table empty" ref={root}>
        <p className="empty-title">{translate("table.empty")}</p>
        <p className="empty-more">{translate("table.emptyMore")}</p>
      </div>
    );
  }
  return (
    <div className="weather-table" ref={root}>
      <p className="place-line">
        {translate("table.atBuoy", { lat: position(p.buoy[1], "lat", u.position), lon: position(p.buoy[0], "lon", u.position) })}
        {reading && <span className="reading"> {translate("table.reading")}</span>}
      </p>
      {blanks && why && <p className="note blank-rows">{translate("table.blank", { why })}</p>}
      {error && <p className="note error">{error}</p>}
      {cmpError && <p className="note error">{cmpError}</p>}
      <table className={widths ? "measured" : undefined}>
        {widths && (
          <colgroup>
            {widths.map((w, k) => (
              <col key={k} style={{ width: `${w}px` }} />
            ))}
          </colgroup>
        )}
        <thead>
          <tr>
            {heads.map((h, k) => (
              <th key={k}>{h}</th>
            ))}
          </tr>
        </thead>
        <tbody ref={body}>
          {frames.map((frame, i) => (
            <Row key={frame.time} frame={frame} texts={texts[i]} columns={columns} marked={i === marked} onPick={pick} />
          ))}
        </tbody>
      </table>
    </div>
  );
}
