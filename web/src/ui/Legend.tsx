// The legends in the dock's legend area: one per overlay layer shown, the topmost first.
import { useEffect, useRef } from "react";
import type { Units } from "../units/units";
import type { FieldKind } from "../weather/fields";
import { legendScale, stripColours, stripWidth } from "../weather/legend";

function Strip({ kind, units }: { kind: FieldKind; units: Units }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx) return;
    const image = ctx.createImageData(stripWidth, 2);
    stripColours(legendScale(kind, units)).forEach(({ rgb, alpha }, x) => {
      for (const y of [0, 1]) image.data.set([rgb[0], rgb[1], rgb[2], Math.round(alpha * 255)], (y * stripWidth + x) * 4);
    });
    ctx.putImageData(image, 0, 0);
  }, [kind, units]);
  return <canvas ref={canvas} className="legend-strip" width={stripWidth} height={2} />;
}

export function Legends({
  kinds,
  units,
  titles,
  tips,
}: {
  kinds: FieldKind[];
  units: Units;
  titles: Partial<Record<FieldKind, string>>;
  tips: Partial<Record<FieldKind, string>>;
}) {
  return (
    <>
      {[...kinds].reverse().map((kind) => {
        const scale = legendScale(kind, units);
        return (
          <div key={kind} className="legend" data-legend={kind} title={tips[kind]}>
            {titles[kind] && <div className="legend-title">{titles[kind]}</div>}
            <Strip kind={kind} units={units} />
            <div className="legend-ticks">
              {scale.ticks.map((t, i) => (
                <span key={t.text} style={{ left: `${t.at * 100}%` }}>
                  {i === scale.ticks.length - 1 ? `${t.text} ${scale.unit}` : t.text}
                </span>
              ))}
            </div>
          </div>
        );
      })}
    </>
  );
}
