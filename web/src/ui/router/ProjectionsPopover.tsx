// The projections' pop-over beside the pointer: a row a line (its colour, order, time, distance
// and how it ended), or the request's failure; placed where it hides the least.
import { useLayoutEffect, useRef, useState, type MutableRefObject } from "react";
import { translate } from "../../i18n/messages";
import type { Earth } from "../../map/earth";
import { lineSamples, placePopover, popoverRows, type Box, type ProjectionStart } from "../../route/projections";
import type { Units } from "../../units/units";
import type { ProjectionsShown } from "./use_projections";

const panelSelector = ".hud .panel, .dock, .legend-area .legend, .zoom-control, .side-panel";

export function ProjectionsPopover(p: {
  shown: ProjectionsShown;
  start: ProjectionStart | null;
  earth: MutableRefObject<Earth | null>;
  units: Units;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const { shown } = p;
  useLayoutEffect(() => {
    const map = p.earth.current?.map;
    const el = box.current;
    if (!map || !el) return;
    const canvas = map.getCanvas().getBoundingClientRect();
    const panels: Box[] = [...document.querySelectorAll(panelSelector)].map((e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left - canvas.left, y: r.top - canvas.top, w: r.width, h: r.height };
    });
    const lines = (shown.answer?.lines ?? []).map((l) =>
      l.points.map(([lon, lat]) => {
        const q = map.project([lon, lat]);
        return { x: q.x, y: q.y };
      }),
    );
    const start = p.start ? map.project([p.start.lon, p.start.lat]) : null;
    const placed = placePopover(
      { x: shown.x, y: shown.y },
      start,
      { w: el.offsetWidth, h: el.offsetHeight },
      { w: canvas.width, h: canvas.height },
      panels,
      lineSamples(lines),
    );
    setAt({ x: placed.x, y: placed.y });
  }, [shown, p.start, p.earth]);
  const rows = shown.answer ? popoverRows(shown.answer, p.units.distance) : [];
  return (
    <div
      ref={box}
      className="projections-popover panel"
      style={{ left: at?.x ?? shown.x + 16, top: at?.y ?? shown.y + 16, visibility: at ? "visible" : "hidden" }}
    >
      {shown.error !== null ? (
        <div className="projections-error">{shown.error}</div>
      ) : (
        rows.map((r) => (
          <div key={r.kind} className="projections-row" data-kind={r.kind} title={translate(`projections.${r.kind}`)}>
            <span className="projections-swatch" style={{ background: r.colour }} />
            <span className="projections-order">{r.order}</span>
            <span>{r.time}</span>
            <span>{r.distance}</span>
            {r.end && <span className={`projections-end${r.end.warning ? " warning" : ""}`}>{r.end.text}</span>}
          </div>
        ))
      )}
    </div>
  );
}
