// The polar chart: the scale, the VMG zones, the foils' band, the curves, the envelope in its best
// sails' colours and the marker, which is also a slider over the TWA.
import { useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { translate } from "../../i18n/messages";
import {
  arcPath,
  bandPath,
  chart,
  curvePath,
  envelopeRuns,
  foilSectors,
  pointAt,
  radiusOf,
  runLabels,
  scaleOf,
  sectorPath,
  showsMax,
  twaAt,
} from "../../polar/geometry";
import { markerOf } from "../../polar/info";
import { sailColour, sailShort } from "../../polar/sails";
import type { PolarAnswer } from "../../polar/types";
import { convertSpeed, unitLabelKey, type Units } from "../../units/units";

export type CurvesMode = "0" | "all" | "1";

export function PolarChart(p: {
  answer: PolarAnswer;
  every: PolarAnswer | null;
  curves: CurvesMode;
  twa: number;
  onTwa: (twa: number) => void;
  sail: string;
  unit: Units["speed"];
  readOnly: boolean;
  loading: boolean;
}) {
  const { answer, unit } = p;
  const toUnit = (kt: number): number => convertSpeed(kt, unit);
  const unitText = translate(unitLabelKey(unit));
  const scale = scaleOf(toUnit(answer.top.speed));
  const r = (kt: number): number => radiusOf(toUnit(kt), scale);
  const speedsIn = (list: readonly number[]): number[] => list.map(toUnit);
  const svg = useRef<HTMLDivElement>(null);
  const [ghost, setGhost] = useState<number | null>(null);

  const twaOf = (e: PointerEvent<HTMLDivElement>): number => {
    const box = svg.current?.getBoundingClientRect();
    if (!box) return p.twa;
    return twaAt(((e.clientX - box.left) / box.width) * chart.width, ((e.clientY - box.top) / box.height) * chart.height);
  };
  const down = (e: PointerEvent<HTMLDivElement>): void => {
    if (p.readOnly || e.button !== 0) return;
    e.currentTarget.setPointerCapture(e.pointerId);
    p.onTwa(twaOf(e));
  };
  const move = (e: PointerEvent<HTMLDivElement>): void => {
    const t = twaOf(e);
    if (!p.readOnly && e.currentTarget.hasPointerCapture(e.pointerId)) p.onTwa(t);
    if (e.pointerType !== "touch") setGhost(t);
  };
  const key = (e: KeyboardEvent<HTMLDivElement>): void => {
    if (p.readOnly) return;
    const step = e.shiftKey ? 10 : 1;
    const d = e.key === "ArrowUp" || e.key === "ArrowRight" ? step : e.key === "ArrowDown" || e.key === "ArrowLeft" ? -step : 0;
    if (d === 0) return;
    e.preventDefault();
    e.stopPropagation();
    p.onTwa(Math.min(180, Math.max(0, p.twa + d)));
  };

  // The curves: the boat's own sails, and in the "all" mode the others dashed.
  const own = new Set(answer.sails.map((s) => s.id));
  const curves =
    p.curves === "0"
      ? []
      : [
          ...answer.sails.map((s) => ({ sail: s, dashed: false })),
          ...(p.curves === "all" && p.every ? p.every.sails.filter((s) => !own.has(s.id)).map((s) => ({ sail: s, dashed: true })) : []),
        ];
  const envSpeeds = speedsIn(answer.envelope.speeds);
  const runs = envelopeRuns(answer.envelope.sails);
  const marker = markerOf(answer, p.twa, p.sail);
  const markerSail = answer.sails.find((s) => s.id === marker.sail);
  const [mx, my] = pointAt(marker.twa, r(marker.speed));
  const maxKt = answer.maxSpeed;
  const showMax = showsMax(maxKt === null ? null : toUnit(maxKt), toUnit(answer.top.speed), scale);
  const up = answer.bestVmg.upwind.twa;
  const downTwa = answer.bestVmg.downwind.twa;
  const ghostAt = ghost === null ? null : markerOf(answer, ghost, p.sail);
  const rings = Array.from({ length: scale.steps }, (_, i) => (i + 1) * scale.step);

  return (
    <div
      ref={svg}
      className={`polar-chart${p.loading ? " loading" : ""}`}
      role="slider"
      tabIndex={0}
      aria-label={translate("polar.chart")}
      aria-valuemin={0}
      aria-valuemax={180}
      aria-valuenow={marker.twa}
      aria-readonly={p.readOnly}
      aria-busy={p.loading}
      onPointerDown={down}
      onPointerMove={move}
      onPointerLeave={() => setGhost(null)}
      onKeyDown={key}
    >
      <svg viewBox={`0 0 ${chart.width} ${chart.height}`} aria-hidden="true">
        <path className="vmg-zone" d={sectorPath(0, up, chart.radius)} />
        <path className="vmg-zone" d={sectorPath(downTwa, 180, chart.radius)} />
        {rings.map((v, i) => (
          <g key={v} className="ring">
            <path d={arcPath(radiusOf(v, scale))} />
            <text className="scale-label" x={chart.x - 3} y={chart.y - radiusOf(v, scale) + 3}>
              {i === rings.length - 1 ? `${v} ${unitText}` : v}
            </text>
            <text className="scale-label" x={chart.x - 3} y={chart.y + radiusOf(v, scale) + 3}>
              {v}
            </text>
          </g>
        ))}
        {Array.from({ length: 19 }, (_, i) => i * 10).map((t) => {
          const [x, y] = pointAt(t, chart.radius);
          const [lx, ly] = pointAt(t, 162);
          return (
            <g key={t} className="radial">
              <line x1={chart.x} y1={chart.y} x2={x} y2={y} />
              <text x={lx} y={ly + 3}>
                {t}
              </text>
            </g>
          );
        })}
        {[up, downTwa, answer.top.twa].map((t, i) => {
          const [x, y] = pointAt(t, chart.radius);
          return <line key={i} className={i === 2 ? "top-radial" : "vmg-radial"} x1={chart.x} y1={chart.y} x2={x} y2={y} />;
        })}
        {answer.foil &&
          foilSectors(answer.foil.factor, answer.foil.ratio).map((s) => (
            <path key={s.twa} className="foil-band" d={bandPath(s.twa, s.twa + 1, 151, 155)} opacity={s.opacity} />
          ))}
        {showMax && maxKt !== null && (
          <g className="max-speed">
            <path d={arcPath(r(maxKt))} />
            <text x={pointAt(45, r(maxKt))[0] + 3} y={pointAt(45, r(maxKt))[1] - 3}>
              {translate("polar.max", { v: toUnit(maxKt).toFixed(1) })}
            </text>
          </g>
        )}
        {curves.map(({ sail, dashed }) => (
          <path
            key={sail.id}
            className={`sail-curve${dashed ? " dashed" : ""}`}
            data-sail={sail.key}
            d={curvePath(speedsIn(sail.speeds), scale)}
            stroke={sailColour(sail.id)}
          />
        ))}
        <g className="envelope">
          {runs.map((run) => (
            <path key={run.from} d={curvePath(envSpeeds, scale, run.from, run.to)} stroke={sailColour(run.sail)} data-sail={run.sail} />
          ))}
          {runLabels(runs, envSpeeds, scale).map((l) => {
            const [x, y] = pointAt(l.twa, l.r + 7);
            return (
              <text key={l.twa} x={x} y={y + 3} fill={sailColour(l.sail)}>
                {sailShort(l.sail)}
              </text>
            );
          })}
        </g>
        {markerSail?.keep.map(([a, b]) => (
          <path key={a} className="keep-band" d={bandPath(a, Math.max(b, a + 0.5), 147, 149.5)} fill={sailColour(markerSail.id)} />
        ))}
        {ghostAt && ghostAt.twa !== marker.twa && (
          <g className="ghost">
            <line x1={chart.x} y1={chart.y} x2={pointAt(ghostAt.twa, 155)[0]} y2={pointAt(ghostAt.twa, 155)[1]} />
            <text x={chart.x + 4} y={chart.height - 4}>
              {`${ghostAt.twa}° · ${toUnit(ghostAt.speed).toFixed(1)} ${unitText}`}
            </text>
          </g>
        )}
        <g className="marker" data-twa={marker.twa}>
          <line x1={chart.x} y1={chart.y} x2={pointAt(marker.twa, 155)[0]} y2={pointAt(marker.twa, 155)[1]} />
          <circle className="knob" cx={pointAt(marker.twa, 155)[0]} cy={pointAt(marker.twa, 155)[1]} r={4} />
          <line className="vmg-line" x1={mx} y1={my} x2={chart.x} y2={my} />
          <circle className="point" cx={mx} cy={my} r={3} fill={sailColour(marker.sail)} />
        </g>
      </svg>
    </div>
  );
}
