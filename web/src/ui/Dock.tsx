// The dock at the lower left: the downloads strip, the notes (the page's error, the port note, the
// start's warnings); the readout, the time ruler and the map info join it with their features.
import { type ReactNode, useEffect, useRef } from "react";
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
}) {
  const portMoved = app !== null && app.port !== app.wantedPort;
  // The panels above end where the dock begins: its height, which grows with the readout and its
  // lines, is handed to the layout so that no button of theirs hides under it.
  const dock = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = dock.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const root = document.documentElement;
    const observer = new ResizeObserver(() => root.style.setProperty("--dock-height", `${el.offsetHeight}px`));
    observer.observe(el);
    return () => {
      observer.disconnect();
      root.style.removeProperty("--dock-height");
    };
  }, []);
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
