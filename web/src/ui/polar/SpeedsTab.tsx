// The speeds tab: the speed table of the boat and its options by TWA and TWS, as the best sail's
// regions, a speed ramp or the numbers.
import { useMemo, useRef, useState } from "react";
import { translate } from "../../i18n/messages";
import { sailLabel } from "../../polar/info";
import { inkOn, sailColour, sailShort } from "../../polar/sails";
import {
  cell,
  cellAt,
  cellPaths,
  labelledRegions,
  nearestIndex,
  rampColour,
  rampSteps,
  speedColour,
  tableSize,
  twaLabels,
  twsLabels,
} from "../../polar/table";
import type { TableAnswer } from "../../polar/types";
import { convertSpeed, unitLabelKey } from "../../units/units";
import { BoatHead, type BoatViewProps } from "./PolarTab";
import type { HeatView } from "./use_polar_view";

const views: HeatView[] = ["sail", "speed", "table"];
const noSpeed = "#16161c";

function HeatMap({ table, heat, p }: { table: TableAnswer; heat: "sail" | "speed"; p: BoatViewProps }) {
  const { pv, units } = p;
  const svg = useRef<SVGSVGElement>(null);
  const [hover, setHover] = useState<[number, number] | null>(null);
  const unit = translate(unitLabelKey(units.speed));
  const toUnit = (kt: number): number => convertSpeed(kt, units.speed);
  const size = tableSize(table);
  const at = (row: number, col: number): { x: number; y: number } => ({ x: cell.left + col * cell.w, y: cell.top + row * cell.h });
  const paths = useMemo(
    () =>
      cellPaths(table, (row, col) => {
        const s = table.speed[row][col];
        if (!(s > 0)) return noSpeed;
        return heat === "sail" ? sailColour(table.sail[row][col]) : speedColour(s, table.max);
      }),
    [table, heat],
  );
  const regions = useMemo(() => (heat === "sail" ? labelledRegions(table) : []), [table, heat]);
  // The cell under the pointer, from the chart's own coordinates.
  const cellOf = (e: { clientX: number; clientY: number }): [number, number] | null => {
    const m = svg.current?.getScreenCTM();
    if (!m) return null;
    const q = new DOMPoint(e.clientX, e.clientY).matrixTransform(m.inverse());
    return cellAt(table, q.x, q.y);
  };
  const near = { row: nearestIndex(table.twa, pv.twa), col: nearestIndex(table.tws, pv.tws) };
  const every = units.speed === "kmh" ? 20 : 10;
  const hoverText =
    hover &&
    translate("speeds.hover", {
      twa: table.twa[hover[0]],
      tws: toUnit(table.tws[hover[1]]).toFixed(toUnit(1) === 1 ? 0 : 1),
      unit,
      speed: toUnit(table.speed[hover[0]][hover[1]]).toFixed(1),
      sail: sailLabel(table.sail[hover[0]][hover[1]]),
    });
  return (
    <div className="speeds-heat">
      {/* biome-ignore lint/a11y/useKeyWithClickEvents: the cells are a picture; the chart's slider and the TWS slider do the same by keys. */}
      <svg
        ref={svg}
        className="speeds-chart"
        viewBox={`0 0 ${size.width} ${size.height}`}
        onPointerMove={(e) => {
          const c = cellOf(e);
          setHover((h) => (h === c || (h && c && h[0] === c[0] && h[1] === c[1]) ? h : c));
        }}
        onPointerLeave={() => setHover(null)}
        onClick={(e) => {
          const c = cellOf(e);
          if (pv.following || !c) return;
          pv.setTwa(table.twa[c[0]]);
          pv.setTws(table.tws[c[1]]);
        }}
      >
        <title>{translate("speeds.chart")}</title>
        <g className="cells">
          {paths.map((c) => (
            <path key={c.fill} d={c.d} fill={c.fill} />
          ))}
        </g>
        {regions.map((r) => {
          const { x, y } = at(r.row, r.col);
          return (
            <text
              key={`${r.row}-${r.col}`}
              className="region-label"
              x={x + cell.w / 2}
              y={y + cell.h / 2 + 2.5}
              fill={inkOn(sailColour(r.sail))}
            >
              {sailShort(r.sail)}
            </text>
          );
        })}
        <rect className="near-cell" {...at(near.row, near.col)} width={cell.w} height={cell.h} />
        {twaLabels(table).map((row) => (
          <text key={row} className="axis-label twa-label" x={cell.left - 3} y={at(row, 0).y + cell.h / 2 + 3}>
            {`${table.twa[row]}°`}
          </text>
        ))}
        {twsLabels(table, toUnit, every).map((l) => (
          <text key={l.value} className="axis-label tws-label" x={l.x} y={size.height - 6}>
            {l.value}
          </text>
        ))}
      </svg>
      {heat === "speed" && (
        <div className="speeds-ramp">
          {Array.from({ length: rampSteps }, (_, i) => (
            <i key={i} style={{ background: rampColour(i) }} />
          ))}
          <span>{`${toUnit(table.max).toFixed(1)} ${unit}`}</span>
        </div>
      )}
      <div className="speeds-hover">{hoverText ?? "\u00a0"}</div>
    </div>
  );
}

function Numbers({ table, p }: { table: TableAnswer; p: BoatViewProps }) {
  const { pv, units } = p;
  const unit = translate(unitLabelKey(units.speed));
  const toUnit = (kt: number): number => convertSpeed(kt, units.speed);
  const cols = table.tws.map((t, i) => ({ t, i })).filter(({ t }) => Math.abs(t / 2 - Math.round(t / 2)) < 1e-9);
  const near = { row: nearestIndex(table.twa, pv.twa), col: nearestIndex(table.tws, pv.tws) };
  const step = toUnit(2);
  return (
    <div className="speeds-numbers">
      <table>
        <thead>
          <tr>
            <th>{translate("speeds.corner", { unit })}</th>
            {cols.map(({ t, i }) => (
              <th key={i}>{Number(toUnit(t).toFixed(1))}</th>
            ))}
          </tr>
        </thead>
        {/* One handler for every cell: the cell's row and column come from its place in the table. */}
        {/* biome-ignore lint/a11y/useKeyWithClickEvents: a shortcut to the chart's own TWA and TWS controls, which keys reach. */}
        <tbody
          onClick={(e) => {
            const td = (e.target as Element).closest("td");
            const tr = td?.parentElement as HTMLTableRowElement | undefined;
            if (pv.following || !td || !tr) return;
            const col = cols[td.cellIndex - 1];
            if (!col) return;
            pv.setTwa(table.twa[tr.sectionRowIndex]);
            pv.setTws(table.tws[col.i]);
          }}
        >
          {table.twa.map((a, row) => (
            <tr key={a}>
              <th>{a}</th>
              {cols.map(({ i }) => (
                <td
                  key={i}
                  style={{ borderBottomColor: sailColour(table.sail[row][i]) }}
                  data-near={row === near.row && i === near.col ? "yes" : undefined}
                  title={translate("speeds.hover", {
                    twa: a,
                    tws: Number(toUnit(table.tws[i]).toFixed(1)),
                    unit,
                    speed: toUnit(table.speed[row][i]).toFixed(1),
                    sail: sailLabel(table.sail[row][i]),
                  })}
                >
                  {toUnit(table.speed[row][i]).toFixed(1)}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      <div className="speeds-note">{translate("speeds.note", { step: Number(step.toFixed(1)), unit })}</div>
    </div>
  );
}

export function SpeedsTab(p: BoatViewProps & { table: TableAnswer | null; error: string | null }) {
  const { pv } = p;
  return (
    <div className="speeds-tab">
      <BoatHead {...p}>
        <span className="polar-toggles">
          <span className="row-label">{translate("speeds.show")}</span>
          {views.map((v) => (
            <button key={v} type="button" aria-pressed={pv.heat === v} onClick={() => pv.setHeat(v)}>
              {translate(`speeds.${v}`)}
            </button>
          ))}
        </span>
      </BoatHead>
      {!p.inRules ? (
        <div className="polar-stand-in">{translate("polar.notInRules", { boat: p.boat.boat })}</div>
      ) : !p.table ? (
        <div className="polar-stand-in">{p.error ?? translate("speeds.loading")}</div>
      ) : pv.heat === "table" ? (
        <Numbers table={p.table} p={p} />
      ) : (
        <HeatMap table={p.table} heat={pv.heat} p={p} />
      )}
    </div>
  );
}
