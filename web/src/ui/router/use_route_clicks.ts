// Left clicks on the routes in VR mode: the boat, or the start pin, toggles the readout following
// it; the open route's line takes its time there as the displayed time; another drawn route's boat
// opens that route with the readout following its boat, and a click near its line opens it. A
// waypoint or destination pin takes its click and does nothing; an armed aim takes the click
// instead of all of them.
import { useCallback, useEffect, useRef, type MutableRefObject } from "react";
import type { Map as MapLibreMap, MapMouseEvent } from "maplibre-gl";
import type { Earth } from "../../map/earth";
import type { RoutePoint } from "../../route/answer";
import { clickTarget, type ClickTarget } from "../../route/click_target";
import type { Pin } from "../../route/pins";

export interface RouteClicks {
  earth: MutableRefObject<Earth | null>;
  mapReady: boolean;
  vr: boolean;
  aiming: boolean;
  open: RoutePoint[] | null;
  others: { id: string; points: RoutePoint[] }[];
  boat: { lon: number; lat: number } | null;
  // The displayed time, where the other routes' boats stand.
  time: number;
  // The pin under a point, or "drag" for the click that ends a pin's drag.
  pins: (p: { x: number; y: number }) => Pin | "drag" | null;
  onBoat: () => void;
  onTime: (t: number) => void;
  onOpen: (id: string) => void;
  onOpenFollow: (id: string) => void;
}

const boatReachPx = 12;

type Hit = { kind: "boat" } | { kind: "pin"; pin: Pin | "drag" } | ClickTarget;

function hitAt(map: MapLibreMap, c: RouteClicks, point: { x: number; y: number }): Hit {
  const pin = c.pins(point);
  if (pin) return { kind: "pin", pin };
  if (c.boat) {
    const b = map.project([c.boat.lon, c.boat.lat]);
    if (Math.hypot(b.x - point.x, b.y - point.y) <= boatReachPx) return { kind: "boat" };
  }
  const coarse = window.matchMedia?.("(pointer: coarse)").matches === true;
  return clickTarget(
    c.open,
    c.others,
    point,
    {
      project: (lon, lat) => map.project([lon, lat]),
      unproject: (x, y) => {
        const l = map.unproject([x, y]);
        return { lon: l.lng, lat: l.lat };
      },
    },
    coarse,
    c.time,
  );
}

// Returns whether a click at a point falls to the routes (and so drops no buoy).
export function useRouteClicks(c: RouteClicks): (p: { x: number; y: number }) => boolean {
  const latest = useRef(c);
  latest.current = c;
  const map = c.mapReady ? c.earth.current?.map : undefined;
  useEffect(() => {
    if (!map) return;
    const onClick = (e: MapMouseEvent): void => {
      const c = latest.current;
      if (!c.vr || c.aiming) return;
      const hit = hitAt(map, c, e.point);
      if (hit?.kind === "pin") {
        if (hit.pin !== "drag" && hit.pin.kind === "start") c.onBoat();
      } else if (hit?.kind === "boat") c.onBoat();
      else if (hit?.kind === "time") c.onTime(hit.t);
      else if (hit?.kind === "open") (hit.boat ? c.onOpenFollow : c.onOpen)(hit.id);
    };
    map.on("click", onClick);
    return () => void map.off("click", onClick);
  }, [map]);
  return useCallback(
    (p: { x: number; y: number }) => {
      const c = latest.current;
      return map !== undefined && c.vr && hitAt(map, c, p) !== null;
    },
    [map],
  );
}
