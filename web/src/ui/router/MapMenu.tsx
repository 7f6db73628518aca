// The map's menu in VR mode, opened by a right click: the first thing under the pointer (the open
// route, a best way, the alternative, an isochrone or the map) and what can start from there. It
// stays inside the map and closes on Escape, a map movement or a pick.
import { fleetBoatAt } from "../../game/fleet_layer";
import { useEffect, useRef, useState, type MutableRefObject } from "react";
import type { MapMouseEvent } from "maplibre-gl";
import { translate } from "../../i18n/messages";
import type { Earth } from "../../map/earth";
import type { RouteAnswer, RoutePoint } from "../../route/answer";
import { clickTarget } from "../../route/click_target";
import { menuTarget, type Way } from "../../route/menu_target";
import { menuHeader, routeFromHereTitle, routingBlocked } from "../../route/menu_text";
import type { TimedLines } from "../../route/thin";
import type { BestMark, NearAnswer } from "../../route/ways";
import type { LonLat } from "../../hash/view";
import { fromPointBoat, type MenuPoint } from "../../router/variants";
import type { BoatChoice } from "../../storage/keys";
import type { Units } from "../../units/units";

export interface MapMenuContext {
  earth: MutableRefObject<Earth | null>;
  mapReady: boolean;
  vr: boolean;
  answer: RouteAnswer | null;
  marks: BestMark[] | null;
  alt: MutableRefObject<NearAnswer | null>;
  isochrones: TimedLines[];
  openId: string | null;
  others: { id: string; points: RoutePoint[] }[];
  // A right click that a route pin acts on (a waypoint removed, the finish put back).
  takesMenu: (p: { x: number; y: number }) => boolean;
}

const width = 300;
const height = 230;

// The ways a best mark draws, with the time at their ends.
function bestWays(marks: BestMark[] | null): Way[] {
  const out: Way[] = [];
  for (const m of marks ?? []) {
    const t = Date.parse(m.t);
    if (m.nearest?.path?.length && m.route.left - m.nearest.left >= 2) out.push({ kind: "best", path: m.nearest.path, t });
    if (m.farthest?.path?.length && m.farthest.away - m.route.away >= 2) out.push({ kind: "best", path: m.farthest.path, t });
  }
  return out;
}

export function useMapMenu(c: MapMenuContext) {
  const [menu, setMenu] = useState<{ x: number; y: number; point: MenuPoint; hide: string | null } | null>(null);
  const latest = useRef(c);
  latest.current = c;
  const map = c.mapReady ? c.earth.current?.map : undefined;
  useEffect(() => {
    if (!map) return;
    const onMenu = (e: MapMouseEvent): void => {
      const c = latest.current;
      // A fleet boat under the pointer has its own menu: two menus would open, and this one,
      // left behind the other, would take the next Escape.
      if (!c.vr || fleetBoatAt(map, e.point.x, e.point.y) !== null || c.takesMenu(e.point)) return;
      e.preventDefault();
      const alt = c.alt.current;
      const ways = bestWays(c.marks);
      if (alt && alt.path.length > 1) ways.push({ kind: "alt", path: alt.path, t: Date.parse(alt.t) });
      const screen = {
        project: (lon: number, lat: number) => map.project([lon, lat]),
        unproject: (x: number, y: number) => {
          const l = map.unproject([x, y]);
          return { lon: l.lng, lat: l.lat };
        },
      };
      const at = { x: e.point.x, y: e.point.y };
      const point = menuTarget({ points: c.answer?.points ?? null, ways, isochrones: c.isochrones }, at, screen);
      // On a drawn route's line, the menu can hide it.
      const other = clickTarget(null, c.others, at, screen);
      const hide = point?.kind === "route" ? c.openId : other?.kind === "open" ? other.id : null;
      setMenu(point ? { ...at, point, hide } : null);
    };
    const close = (): void => setMenu(null);
    map.on("contextmenu", onMenu);
    map.on("movestart", close);
    return () => {
      map.off("contextmenu", onMenu);
      map.off("movestart", close);
    };
  }, [map]);
  useEffect(() => {
    if (!c.vr) setMenu(null);
  }, [c.vr]);
  useEffect(() => {
    if (!menu) return;
    const key = (e: KeyboardEvent): void => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      setMenu(null);
    };
    window.addEventListener("keydown", key, true);
    return () => window.removeEventListener("keydown", key, true);
  }, [menu]);
  const size = map ? { width: map.getCanvas().clientWidth, height: map.getCanvas().clientHeight } : { width: 0, height: 0 };
  return { menu, close: () => setMenu(null), size };
}

export interface MapMenuActions {
  routing: boolean;
  hasRun: boolean;
  dest: LonLat | null;
  departure: number | null;
  following: boolean;
  boat: BoatChoice;
  answer: RouteAnswer | null;
  units: Units;
  routeFromHere: (p: MenuPoint) => void;
  sailThis: (p: { lon: number; lat: number; t: number }, andOn: boolean) => void;
  startHere: (p: LonLat) => void;
  setDest: (p: LonLat) => void;
  addWaypoint: (p: LonLat, t: number | null) => void;
  hideRoute: (id: string) => void;
}

export function MapMenu(
  p: {
    at: { x: number; y: number; point: MenuPoint; hide: string | null };
    size: { width: number; height: number };
    onClose: () => void;
  } & MapMenuActions,
) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => box.current?.querySelector<HTMLButtonElement>("button:not([disabled])")?.focus(), []);
  const point = p.at.point;
  const ll: LonLat = [point.lon, point.lat];
  const blocked = routingBlocked({ hasDest: p.dest !== null, hasRun: p.hasRun, routing: p.routing });
  const { routeState } = fromPointBoat(p.boat, p.answer, point);
  const way = (point.kind === "best" || point.kind === "alt") && point.t !== null ? { lon: point.lon, lat: point.lat, t: point.t } : null;
  // Kept inside the map.
  const left = Math.max(4, Math.min(p.at.x, p.size.width - width - 4));
  const top = Math.max(4, Math.min(p.at.y, p.size.height - height - 4));
  const pick = (run: () => void) => () => {
    p.onClose();
    run();
  };
  return (
    <div ref={box} className="map-menu panel" role="menu" aria-label={translate("menu.label")} style={{ left, top }}>
      <div className="map-menu-head">{menuHeader(point, p.departure, p.units)}</div>
      {way && (
        <>
          <button
            type="button"
            role="menuitem"
            disabled={blocked !== null}
            title={blocked ?? undefined}
            onClick={pick(() => p.sailThis(way, false))}
          >
            {translate("menu.sailThis")}
          </button>
          <button
            type="button"
            role="menuitem"
            disabled={blocked !== null}
            title={blocked ?? undefined}
            onClick={pick(() => p.sailThis(way, true))}
          >
            {translate("menu.sailThisOn")}
          </button>
        </>
      )}
      <button
        type="button"
        role="menuitem"
        disabled={blocked !== null}
        title={blocked ?? routeFromHereTitle(point, { departure: p.departure, following: p.following, routeState, zone: p.units.time })}
        onClick={pick(() => p.routeFromHere(point))}
      >
        {translate("menu.routeFromHere")}
      </button>
      <button
        type="button"
        role="menuitem"
        disabled={p.following}
        title={p.following ? translate("menu.followingStart") : undefined}
        onClick={pick(() => p.startHere(ll))}
      >
        {translate("menu.startHere")}
      </button>
      <button type="button" role="menuitem" onClick={pick(() => p.setDest(ll))}>
        {translate("menu.setDest")}
      </button>
      <button type="button" role="menuitem" onClick={pick(() => p.addWaypoint(ll, point.kind === "route" ? point.t : null))}>
        {translate("menu.addVia")}
      </button>
      {p.at.hide && (
        <button type="button" role="menuitem" onClick={pick(() => p.hideRoute(p.at.hide as string))}>
          {translate("menu.hide")}
        </button>
      )}
    </div>
  );
}
