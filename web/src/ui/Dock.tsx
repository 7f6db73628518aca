// The dock at the lower left: the downloads strip, the notes (the page's error, the port note, the
// start's warnings); the readout, the time ruler and the map info join it with their features.
import { type ReactNode, type RefObject, useEffect, useRef } from "react";
import { translate } from "../i18n/messages";
import type { EarthFacts } from "../map/earth";
import type { AppInfo } from "../shell/types";

export function Dock({
  strip,
  app,
  pageError,
  notes,
  map,
  credits,
  fps = 0,
  readout,
  ruler,
  above,
}: {
  strip?: ReactNode;
  app: AppInfo | null;
  pageError: string | null;
  notes?: string[];
  map?: EarthFacts | null;
  credits?: string;
  // The map's frames a second while the particles run, 0 when idle.
  fps?: number;
  readout?: ReactNode;
  ruler?: ReactNode;
  // The panels standing above the dock, whose height the dock's limits.
  above?: RefObject<HTMLElement | null>;
}) {
  const portMoved = app !== null && app.port !== app.wantedPort;
  // The panels above end where the dock begins: its height, which grows with the readout and its
  // lines, limits theirs so that no button of theirs hides under it. Written on their own element
  // (the readout's lines come and go with the pointer's moves: a value inherited from the root
  // would restyle the whole page each time), and only when it changed.
  const dock = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = dock.current;
    const panels = above?.current;
    if (!el || !panels || typeof ResizeObserver === "undefined") return;
    let height = -1;
    const observer = new ResizeObserver(() => {
      if (el.offsetHeight === height) return;
      height = el.offsetHeight;
      panels.style.maxHeight = `calc(100% - 30px - ${height}px)`;
    });
    observer.observe(el);
    return () => {
      observer.disconnect();
      panels.style.removeProperty("max-height");
    };
  }, [above]);
  return (
    <div className="dock" ref={dock}>
      {strip}
      <div className="notes" role="status">
        {notes?.map((n) => (
          <p key={n} className="note">
            {n}
          </p>
        ))}
        {pageError && <p className="note error">{pageError}</p>}
        {portMoved && <p className="note error port-note">{translate("app.portNote", { wanted: app.wantedPort, port: app.port })}</p>}
        {app?.warnings?.map((w) => (
          <p key={w} className="note error start-warning">
            {w}
          </p>
        ))}
      </div>
      {readout}
      {ruler}
      {map && (
        <div className="map-info">
          <span className="fps">{fps > 0 ? translate("map.fpsShown", { n: fps }) : translate("map.idle")}</span>
          {credits && <span className="weather-credit">{credits}</span>}
          {map.level === "osm" && (
            <span className="credit" title={translate("map.osmCreditTip")}>
              {translate("map.osmCredit")}
            </span>
          )}
        </div>
      )}
    </div>
  );
}
