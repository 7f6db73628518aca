// Left clicks on the routes in VR mode: the boat toggles the readout following it; the open route's
// line takes its time there as the displayed time; a click near another drawn route opens it. An
// armed aim takes the click instead.
import { useEffect, useRef, type MutableRefObject } from "react";
import type { MapMouseEvent } from "maplibre-gl";
import type { Earth } from "../../map/earth";
import type { RoutePoint } from "../../route/answer";
import { clickTarget } from "../../route/click_target";

export interface RouteClicks {
  earth: MutableRefObject<Earth | null>;
  mapReady: boolean;
  vr: boolean;
  aiming: boolean;
  open: RoutePoint[] | null;
  others: { id: string; points: RoutePoint[] }[];
  boat: { lon: number; lat: number } | null;
  onBoat: () => void;
  onTime: (t: number) => void;
  onOpen: (id: string) => void;
}

const boatReachPx = 12;

export function useRouteClicks(c: RouteClicks): void {
  const latest = useRef(c);
  latest.current = c;
  const map = c.mapReady ? c.earth.current?.map : undefined;
  useEffect(() => {
    if (!map) return;
    const onClick = (e: MapMouseEvent): void => {
      const c = latest.current;
      if (!c.vr || c.aiming) return;
      const coarse = window.matchMedia?.("(pointer: coarse)").matches === true;
      if (c.boat) {
        const b = map.project([c.boat.lon, c.boat.lat]);
        if (Math.hypot(b.x - e.point.x, b.y - e.point.y) <= boatReachPx) {
          c.onBoat();
          return;
        }
      }
      const target = clickTarget(
        c.open,
        c.others,
        { x: e.point.x, y: e.point.y },
        {
          project: (lon, lat) => map.project([lon, lat]),
          unproject: (x, y) => {
            const l = map.unproject([x, y]);
            return { lon: l.lng, lat: l.lat };
          },
        },
        coarse,
      );
      if (target?.kind === "time") c.onTime(target.t);
      else if (target?.kind === "open") c.onOpen(target.id);
    };
    map.on("click", onClick);
    return () => void map.off("click", onClick);
  }, [map]);
}
