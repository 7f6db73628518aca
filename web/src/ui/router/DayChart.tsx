// The side panel's day chart: the open route's next 24 hours from the displayed time in six bands
// (wind, boat speed, TWA, stamina, sails, maneuvers), with the nights, an hour grid and the route's
// end. Hovering shows a cross-hair and the state there; a click takes that time.
import { memo, useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { flushSync } from "react-dom";
import { plural, translate } from "../../i18n/messages";
import { sailColour, sailName, stateAt, type RouteAnswer } from "../../route/answer";
import { dayMs, dayStatus, daySeries, downwind, maneuverLanes, penaltySpeedShare, type DaySeries } from "../../route/day_chart";
import { sailShort } from "../../polar/sails";
import { sailLabel } from "../../polar/info";
import { fieldsOf, shownTime, weekdayTime, type Zone } from "../../units/formats";
import { convertSpeed, unitLabelKey, type Units } from "../../units/units";

const left = 34;
const right = 8;
const titleH = 16;
const gap = 12;
const minWidth = 220;
const bandHeights = { wind: 64, speed: 72, twa: 60, stamina: 60, sails: 18, maneuvers: 34 } as const;
type BandName = keyof typeof bandHeights;
const bandOrder: BandName[] = ["wind", "speed", "twa", "stamina", "sails", "maneuvers"];
const maneuverReachPx = 7;

interface Band {
  name: BandName;
  y: number;
  h: number;
}

function layout(): { bands: Band[]; height: number } {
  const bands: Band[] = [];
  let y = 0;
  for (const name of bandOrder) {
    y += titleH;
    bands.push({ name, y, h: bandHeights[name] });
    y += bandHeights[name] + gap;
  }
  return { bands, height: y + 4 };
}
const { bands, height } = layout();
const band = (name: BandName): Band => bands.find((b) => b.name === name) as Band;

const pad2 = (n: number): string => String(n).padStart(2, "0");
const letter: Record<string, string> = { tack: "T", gybe: "G", sailChange: "S" };

export function DayChart(p: { answer: RouteAnswer | null; time: number; units: Units; onTime: (t: number) => void }) {
  const wrap = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(360);
  useEffect(() => {
    const el = wrap.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver(() => setWidth(Math.max(minWidth, el.clientWidth)));
    watch.observe(el);
    return () => watch.disconnect();
  }, []);
  const status = dayStatus(p.answer, p.time);
  const series = useMemo(() => (p.answer && status === "ok" ? daySeries(p.answer, p.time) : null), [p.answer, p.time, status]);
  const zone = p.units.time;
  let message = "";
  if (status === "none") message = translate("day.none");
  else if (status === "before" && p.answer) message = translate("day.before", { start: shownTime(Date.parse(p.answer.points[0].t), zone) });
  else if (status === "ended" && p.answer)
    message = translate("day.ended", { end: shownTime(Date.parse(p.answer.points.at(-1)?.t ?? p.answer.end), zone) });
  return (
    <div className="day-chart" ref={wrap}>
      {message && <p className="day-message">{message}</p>}
      {series && p.answer && (
        <>
          <p className="day-summary">{summaryLine(series, zone)}</p>
          <Chart series={series} answer={p.answer} width={width} units={p.units} onTime={p.onTime} />
        </>
      )}
    </div>
  );
}

function summaryLine(s: DaySeries, zone: Zone): string {
  const parts = [
    `${shownTime(s.from, zone)} → ${shownTime(s.to, zone)}`,
    plural("details.summary.tacks", s.counts.tacks),
    plural("details.summary.gybes", s.counts.gybes),
    plural("details.summary.sailChanges", s.counts.sailChanges),
    translate("day.penalty", { m: s.penaltyMinutes }),
    translate(s.end !== null ? "day.staminaAtEnd" : "day.staminaAt24", { pct: Math.round(s.staminaEnd) }),
  ];
  return parts.join(" · ");
}

function Chart(p: { series: DaySeries; answer: RouteAnswer; width: number; units: Units; onTime: (t: number) => void }) {
  const s = p.series;
  const plotW = p.width - left - right;
  const x = (t: number): number => left + ((t - s.from) / dayMs) * plotW;
  const lanes = useMemo(() => maneuverLanes(s.maneuvers.map((m) => left + ((m.t - s.from) / dayMs) * plotW)), [s, plotW]);
  const [hover, setHover] = useState<{ x: number; y: number; t: number; maneuver: number } | null>(null);
  const endX = x(s.to);
  const pick = (e: MouseEvent<SVGSVGElement>): { px: number; py: number; t: number; maneuver: number } | null => {
    const r = e.currentTarget.getBoundingClientRect();
    const px = e.clientX - r.left;
    const py = e.clientY - r.top;
    if (px < left || px > endX) return null;
    let maneuver = -1;
    let best = maneuverReachPx;
    s.maneuvers.forEach((m, i) => {
      const d = Math.abs(x(m.t) - px);
      if (d <= best) {
        best = d;
        maneuver = i;
      }
    });
    return { px, py, t: s.from + ((px - left) / plotW) * dayMs, maneuver };
  };
  return (
    <div className="day-plot" style={{ position: "relative" }}>
      {/* biome-ignore lint/a11y/useKeyWithClickEvents: a chart read by pointing; the route tab's rows offer the same times by keyboard. */}
      <svg
        width={p.width}
        height={height}
        className="day-svg"
        role="img"
        aria-label={translate("side.dayTip")}
        onMouseMove={(e) => {
          const at = pick(e);
          // Drawn within the move itself: the cross-hair keeps up with the pointer.
          flushSync(() => setHover(at ? { x: at.px, y: at.py, t: at.t, maneuver: at.maneuver } : null));
        }}
        onMouseLeave={() => setHover(null)}
        onClick={(e) => {
          const at = pick(e);
          if (at) p.onTime(at.maneuver >= 0 ? s.maneuvers[at.maneuver].t : at.t);
        }}
      >
        <Bands series={s} width={p.width} units={p.units} lanes={lanes} />
        {hover && <line className="day-cross" x1={hover.x} x2={hover.x} y1={0} y2={height} />}
      </svg>
      {hover && <HoverBox answer={p.answer} series={s} hover={hover} width={p.width} units={p.units} />}
    </div>
  );
}

// The drawn bands, kept apart from the cross-hair so that a pointer move draws them again never.
const Bands = memo(function Bands(p: { series: DaySeries; width: number; units: Units; lanes: number[] }) {
  const s = p.series;
  const plotW = p.width - left - right;
  const x = (t: number): number => left + ((t - s.from) / dayMs) * plotW;
  const zone = p.units.time;
  const speedOf = (kt: number): number => convertSpeed(kt, p.units.speed);
  const unit = translate(unitLabelKey(p.units.speed));
  const endX = x(s.to);
  const scaleY = (b: Band, v: number, lo: number, hi: number): number => b.y + b.h - ((v - lo) / (hi - lo)) * b.h;
  const stepPath = (b: Band, pts: { t: number; v: number }[], lo: number, hi: number): string => {
    let d = "";
    pts.forEach((q, i) => {
      const y = scaleY(b, q.v, lo, hi);
      d += i === 0 ? `M${x(q.t)},${y}` : `H${x(q.t)}V${y}`;
    });
    return `${d}H${endX}`;
  };
  const linePath = (b: Band, pts: { t: number; v: number }[], lo: number, hi: number): string =>
    pts.map((q, i) => `${i === 0 ? "M" : "L"}${x(q.t)},${scaleY(b, q.v, lo, hi)}`).join("");
  const wind = band("wind");
  const speed = band("speed");
  const twa = band("twa");
  const stamina = band("stamina");
  const sails = band("sails");
  const man = band("maneuvers");
  const windTop = Math.ceil(speedOf(s.windTop));
  const speedTop = Math.ceil(speedOf(s.speedTop));
  const ticks = (b: Band, values: [number, string][], lo: number, hi: number) =>
    values.map(([v, label]) => (
      <text key={`${b.name}${label}${v}`} className="day-tick" x={left - 4} y={scaleY(b, v, lo, hi) + 3} textAnchor="end">
        {label}
      </text>
    ));
  // Hour lines every 3 hours, or 6 on a narrow chart, at whole hours of the shown zone.
  const every = p.width < 400 ? 6 : 3;
  const hours: { t: number; label: string }[] = [];
  for (let t = Math.ceil(s.from / 3600_000) * 3600_000; t <= s.from + dayMs; t += 3600_000) {
    const f = fieldsOf(t, zone);
    if (f.hour % every !== 0) continue;
    hours.push({ t, label: f.hour === 0 ? weekdayTime(t, zone).split(" ")[0] : pad2(f.hour) });
  }
  const bottom = man.y + man.h;
  return (
    <g>
      {bands.map((b) => (
        <g key={b.name}>
          <text className="day-title" x={left} y={b.y - 4}>
            {b.name === "wind"
              ? translate("day.wind", { unit })
              : b.name === "speed"
                ? translate("day.speed", { unit })
                : translate(`day.${b.name}`)}
          </text>
          <rect className="day-band" x={left} y={b.y} width={plotW} height={b.h} />
          {s.nights.map(([a, z]) => (
            <rect key={a} className="day-night" x={x(a)} y={b.y} width={x(z) - x(a)} height={b.h} />
          ))}
          {hours.map((h) => (
            <line key={h.t} className="day-hour" x1={x(h.t)} x2={x(h.t)} y1={b.y} y2={b.y + b.h} />
          ))}
        </g>
      ))}
      {hours.map((h) => (
        <text key={h.t} className="day-tick" x={x(h.t)} y={bottom + 10} textAnchor="middle">
          {h.label}
        </text>
      ))}
      {/* Wind. */}
      {ticks(
        wind,
        [
          [0, "0"],
          [windTop / 2, String(windTop / 2)],
          [windTop, String(windTop)],
        ],
        0,
        windTop,
      )}
      <path
        className="day-wind"
        d={linePath(
          wind,
          s.wind.map((w) => ({ t: w.t, v: speedOf(w.v) })),
          0,
          windTop,
        )}
      />
      {s.arrows.map((a) => (
        <path
          key={a.t}
          className="day-arrow"
          d="M0,-5L0,5M-3,2L0,5L3,2"
          transform={`translate(${x(a.t)},${wind.y + 7}) rotate(${downwind(a.twd) - 180})`}
        />
      ))}
      {/* Boat speed. */}
      {s.penalties.map(([a, z]) => (
        <rect key={a} className="day-penalty" x={x(a)} y={speed.y} width={Math.max(1, x(z) - x(a))} height={speed.h} />
      ))}
      {s.foils.map((f) => (
        <rect
          key={f.t0}
          className="day-foils"
          x={x(f.t0)}
          y={speed.y + speed.h - 6 * Math.min(1, f.gain)}
          width={Math.max(0.5, x(f.t1) - x(f.t0))}
          height={6 * Math.min(1, f.gain)}
        />
      ))}
      {ticks(
        speed,
        [
          [0, "0"],
          [speedTop / 2, String(speedTop / 2)],
          [speedTop, String(speedTop)],
        ],
        0,
        speedTop,
      )}
      <path
        className="day-speed"
        d={stepPath(
          speed,
          s.speed.map((q) => ({ t: q.t, v: speedOf(q.v) })),
          0,
          speedTop,
        )}
      />
      {/* TWA. */}
      {ticks(
        twa,
        [
          [180, "180"],
          [90, translate("day.s90")],
          [0, "0"],
          [-90, translate("day.p90")],
          [-180, "180"],
        ],
        -180,
        180,
      )}
      <line className="day-zero" x1={left} x2={left + plotW} y1={scaleY(twa, 0, -180, 180)} y2={scaleY(twa, 0, -180, 180)} />
      <path className="day-twa" d={stepPath(twa, s.twa, -180, 180)} />
      {/* Stamina. */}
      <rect className="day-tired" x={left} y={scaleY(stamina, 50, 0, 100)} width={plotW} height={(30 / 100) * stamina.h}>
        <title>{translate("day.tired")}</title>
      </rect>
      <rect className="day-exhausted" x={left} y={scaleY(stamina, 20, 0, 100)} width={plotW} height={(20 / 100) * stamina.h}>
        <title>{translate("day.exhausted")}</title>
      </rect>
      {ticks(
        stamina,
        [
          [0, "0"],
          [50, "50"],
          [100, "100"],
        ],
        0,
        100,
      )}
      <path className="day-stamina" d={linePath(stamina, s.stamina, 0, 100)} />
      {/* Sails. */}
      {s.sails.map((r) => {
        const w = x(r.t1) - x(r.t0);
        const label = w > 64 ? sailLabel(r.sail) : w > 20 ? sailShort(r.sail) : "";
        return (
          <g key={r.t0}>
            <rect className="day-sail" x={x(r.t0)} y={sails.y} width={Math.max(0.5, w)} height={sails.h} fill={sailColour(r.sail)}>
              <title>{sailName(r.sail)}</title>
            </rect>
            {label && (
              <text className="day-sail-label" x={x(r.t0) + w / 2} y={sails.y + 13} textAnchor="middle">
                {label}
              </text>
            )}
          </g>
        );
      })}
      {/* Maneuvers, in two lanes. */}
      {s.maneuvers.map((m, i) => (
        <g key={m.t} className="day-maneuver" transform={`translate(${x(m.t)},${man.y + 9 + p.lanes[i] * 16})`}>
          <circle r={7} />
          <text y={3.5} textAnchor="middle">
            {m.kinds.map((k) => letter[k] ?? "").join("")}
          </text>
        </g>
      ))}
      {/* The route's end. */}
      {s.end !== null && (
        <g>
          <line className="day-end" x1={endX} x2={endX} y1={wind.y} y2={bottom} />
          <text className="day-end-label" x={endX - 3} y={wind.y + wind.h - 4} textAnchor="end">
            {translate(s.arrived ? "day.arrived" : "day.routeEnd")}
          </text>
        </g>
      )}
    </g>
  );
});

function HoverBox(p: {
  answer: RouteAnswer;
  series: DaySeries;
  hover: { x: number; y: number; t: number; maneuver: number };
  width: number;
  units: Units;
}) {
  const m = p.hover.maneuver >= 0 ? p.series.maneuvers[p.hover.maneuver] : null;
  const t = m ? m.t : p.hover.t;
  const st = stateAt(p.answer.points, t);
  if (!st) return null;
  const unit = translate(unitLabelKey(p.units.speed));
  const speed = (kt: number): string => convertSpeed(kt, p.units.speed).toFixed(1);
  const slowed = p.series.penalties.some(([a, z]) => t >= a && t < z);
  const rows: [string, string][] = [];
  if (m) {
    const secs = Math.round(m.charged);
    rows.push([
      m.kinds.map((k) => translate(`day.${k}`)).join(" + "),
      `${translate("day.penaltyTime", { m: Math.floor(secs / 60), s: secs % 60 })} · ${Math.round(m.before)} → ${Math.round(m.after)} %`,
    ]);
  }
  rows.push([
    translate("day.windRow"),
    `${speed(st.tws)} ${unit} ${translate("day.from", { twd: String(Math.round(st.twd) % 360).padStart(3, "0") })}`,
  ]);
  rows.push([translate("day.twaRow"), `${Math.round(Math.abs(st.twa))}° ${translate(st.twa < 0 ? "day.port" : "day.stbd")}`]);
  rows.push([translate("day.sailRow"), sailLabel(st.sail)]);
  rows.push([
    translate("day.speedRow"),
    `${speed(st.speed * (slowed ? penaltySpeedShare(p.answer.options) : 1))} ${unit}${slowed ? ` ${translate("day.inPenalty")}` : ""}`,
  ]);
  if ((st.foils ?? 0) >= 0.01) rows.push([translate("day.foils"), `${Math.round((st.foils ?? 0) * 100)} %`]);
  rows.push([translate("day.staminaRow"), `${Math.round(st.stamina)} %`]);
  const leftSide = p.hover.x > p.width / 2;
  return (
    <div
      className="day-popover panel"
      style={{
        position: "absolute",
        top: Math.max(0, p.hover.y - 20),
        ...(leftSide ? { right: p.width - p.hover.x + 10 } : { left: p.hover.x + 10 }),
      }}
    >
      <div className="day-popover-time">{weekdayTime(t, p.units.time)}</div>
      {rows.map(([k, v]) => (
        <div key={k} className="day-popover-row">
          <span>{k}</span>
          <span>{v}</span>
        </div>
      ))}
    </div>
  );
}
