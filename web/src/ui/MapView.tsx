// The stage's map: the map element, the graticule's labels in the frame around it, the scale bar and
// the zoom control. The map itself is made once, after the first paint.
import { useEffect, useRef, type MutableRefObject, type PointerEvent } from "react";
import { errorText } from "../api/http";
import { translate } from "../i18n/messages";
import type { CoastKey } from "../map/coast";
import type { Earth, EarthFacts } from "../map/earth";
import type { LayerGroup } from "../map/style";
import type { Units } from "../units/units";
import { afterNextPaint } from "./after_paint";
import type { Theme } from "./theme";

export interface MapViewProps {
  earth: MutableRefObject<Earth | null>;
  center: { lon: number; lat: number; zoom: number };
  projection: "globe" | "mercator";
  theme: Theme;
  units: Units;
  storedCoast: CoastKey | null;
  visible: Record<LayerGroup, boolean>;
  facts: EarthFacts | null;
  onFacts: (f: EarthFacts) => void;
  onMoveEnd: (c: { lon: number; lat: number; zoom: number }) => void;
  onError: (message: string) => void;
}

const minZoom = 0.5;

export function MapView(p: MapViewProps) {
  const box = useRef<HTMLDivElement>(null);
  const latest = useRef(p);
  latest.current = p;

  useEffect(() => {
    let earth: Earth | null = null;
    let gone = false;
    const l = latest.current;
    // The map's library and data load after the first paint, so that the cards come first.
    const cancel = afterNextPaint(() => void make());
    const make = () =>
      import("../map/earth")
        .then(({ Earth }) =>
          Earth.create({
            container: box.current as HTMLDivElement,
            center: l.center,
            projection: l.projection,
            theme: l.theme,
            units: l.units,
            storedCoast: l.storedCoast,
            visible: l.visible,
            onFacts: (f) => latest.current.onFacts(f),
            onMoveEnd: (c) => latest.current.onMoveEnd(c),
            onError: (m) => latest.current.onError(m),
          }),
        )
        .then((made) => {
          if (gone) return made.dispose();
          earth = made;
          l.earth.current = made;
          // What changed while the map was being made.
          const now = latest.current;
          made.setTheme(now.theme);
          made.setProjection(now.projection);
          made.setVisible(now.visible);
          made.setUnits(now.units);
        })
        .catch((e: unknown) => latest.current.onError(errorText(e)));
    return () => {
      cancel();
      gone = true;
      earth?.dispose();
      l.earth.current = null;
    };
  }, []);

  useEffect(() => p.earth.current?.follow(p.center), [p.earth, p.center]);
  useEffect(() => p.earth.current?.setTheme(p.theme), [p.earth, p.theme]);
  useEffect(() => p.earth.current?.setProjection(p.projection), [p.earth, p.projection]);
  useEffect(() => p.earth.current?.setVisible(p.visible), [p.earth, p.visible]);
  useEffect(() => p.earth.current?.setUnits(p.units), [p.earth, p.units]);

  const f = p.facts;
  return (
    <>
      <div ref={box} className="map" id="map" />
      {f?.frame && (
        <>
          <div className="frame-strip left">
            {f.frame.left.map((l) => (
              <span key={l.value} style={{ top: `${l.at}px` }}>
                {l.text}
              </span>
            ))}
          </div>
          <div className="frame-strip bottom">
            {f.frame.bottom.map((l) => (
              <span key={l.value} style={{ left: `${l.at}px` }}>
                {l.text}
              </span>
            ))}
          </div>
        </>
      )}
      {f?.scale && (
        <div className="scale-bar" style={{ width: `${f.scale.widthPx}px` }}>
          {f.scale.text}
        </div>
      )}
      {f && <ZoomControl zoom={f.zoom} max={f.maxZoom} earth={p.earth} />}
    </>
  );
}

function ZoomControl({ zoom, max, earth }: { zoom: number; max: number; earth: MutableRefObject<Earth | null> }) {
  const track = useRef<HTMLDivElement>(null);
  const fromPointer = (event: PointerEvent): void => {
    const element = track.current;
    if (!element) return;
    const r = element.getBoundingClientRect();
    const share = Math.min(1, Math.max(0, (r.bottom - event.clientY) / r.height));
    earth.current?.zoomTo(minZoom + share * (max - minZoom), false);
  };
  const share = (zoom - minZoom) / (max - minZoom);
  return (
    <div className="zoom-control">
      <button
        type="button"
        aria-label={translate("map.zoomIn")}
        data-tip={translate("map.zoomIn")}
        disabled={zoom >= max - 1e-6}
        onClick={() => earth.current?.zoomBy(1)}
      >
        +
      </button>
      <div
        ref={track}
        className="zoom-track"
        role="slider"
        tabIndex={-1}
        aria-label={translate("map.zoomTrack")}
        aria-valuemin={minZoom}
        aria-valuemax={max}
        aria-valuenow={Math.round(zoom * 10) / 10}
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture(e.pointerId);
          fromPointer(e);
        }}
        onPointerMove={(e) => {
          if (e.currentTarget.hasPointerCapture(e.pointerId)) fromPointer(e);
        }}
      >
        <div className="zoom-thumb" style={{ bottom: `${Math.max(0, Math.min(1, share)) * 100}%` }} />
      </div>
      <button
        type="button"
        aria-label={translate("map.zoomOut")}
        data-tip={translate("map.zoomOut")}
        disabled={zoom <= minZoom + 1e-6}
        onClick={() => earth.current?.zoomBy(-1)}
      >
        −
      </button>
      <span className="zoom-level">z{zoom.toFixed(1)}</span>
    </div>
  );
}
