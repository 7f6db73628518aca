// The open route on the map: its drawing kept in step with the answer, the isochrone mode and the
// displayed time, and the pop-over of the boat (after 350 ms on it) or of the line under the pointer.
import { useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject } from "react";
import type { MapMouseEvent } from "maplibre-gl";
import type { Earth } from "../../map/earth";
import { pointTimes, stateAt, type PointState, type RouteAnswer } from "../../route/answer";
import { isochroneFeatures, nightStretches, routeLines, routeMarks, routePins } from "../../route/features";
import type { HeldRouteLayer } from "../../route/held_layer";
import { nearestOnLine, type Screen } from "../../route/hit";
import { shownIsochrones, type IsoMode } from "../../route/iso_modes";
import { thinnedOnce } from "../../route/thin";
import { tickFeatures, weatherTicks } from "../../route/ticks";
import { unwrap } from "../../map/antimeridian";
import { weekdayTime, type Zone } from "../../units/formats";

export interface HeldContext {
  earth: MutableRefObject<Earth | null>;
  layer: HeldRouteLayer | null;
  answer: RouteAnswer | null;
  dest: { lat: number; lon: number } | null;
  time: number;
  iso: IsoMode;
  zone: Zone;
  gameDelayHours: number | undefined;
  stale: boolean;
}

export interface Popover {
  kind: "boat" | "line";
  x: number;
  y: number;
  state: PointState;
}

export const boatOpenMs = 350;
export const boatCloseMs = 200;
const lineReachPx = 16;
const boatReachPx = 12;
const empty: GeoJSON.FeatureCollection = { type: "FeatureCollection", features: [] };

// The boat's state at the displayed time: clamped to the route's end, nothing before its start.
export function boatState(answer: RouteAnswer | null, time: number): PointState | null {
  if (!answer || answer.points.length === 0) return null;
  const at = pointTimes(answer.points);
  return stateAt(answer.points, Math.min(time, at[at.length - 1]));
}

export function useHeld(c: HeldContext) {
  const { layer, answer, dest, time, iso, zone } = c;

  useEffect(() => {
    if (!layer) return;
    if (!answer) return layer.clear();
    layer.set("route", routeLines(answer.points));
    layer.set("route-marks", routeMarks(answer.points, false));
    layer.set("route-night", nightStretches(answer));
    layer.set("route-pins", routePins(answer, dest));
  }, [layer, answer, dest]);

  const shown = useMemo(() => {
    const start = answer?.from ?? answer?.points[0];
    if (!answer?.isochrones || !start) return [];
    return shownIsochrones(thinnedOnce(answer.isochrones, start), iso, answer.points);
  }, [answer, iso]);
  useEffect(
    () =>
      layer?.set(
        "isochrones",
        isochroneFeatures(shown, (t) => weekdayTime(t, zone)),
      ),
    [layer, shown, zone],
  );

  const ticks = useMemo(() => (answer ? weatherTicks(answer, c.gameDelayHours) : []), [answer, c.gameDelayHours]);
  useEffect(() => layer?.set("route-weather", answer ? tickFeatures(answer, ticks) : empty), [layer, answer, ticks]);

  const boat = useMemo(() => boatState(answer, time), [answer, time]);
  useEffect(() => {
    if (!layer) return;
    layer.set(
      "route-boat",
      boat
        ? {
            type: "FeatureCollection",
            features: [
              {
                type: "Feature",
                properties: { heading: boat.heading, stale: c.stale },
                geometry: { type: "Point", coordinates: [boat.lon, boat.lat] },
              },
            ],
          }
        : empty,
    );
  }, [layer, boat, c.stale]);
  useEffect(() => layer?.setStale(c.stale), [layer, c.stale]);

  // The pop-overs.
  const [boatOpen, setBoatOpen] = useState(false);
  const [pinned, setPinned] = useState(false);
  const [line, setLine] = useState<Popover | null>(null);
  const [, setMoved] = useState(0);
  const timers = useRef<{ open: ReturnType<typeof setTimeout> | null; close: ReturnType<typeof setTimeout> | null }>({
    open: null,
    close: null,
  });
  const latest = useRef({ answer, boat, boatOpen, pinned });
  latest.current = { answer, boat, boatOpen, pinned };

  const clearTimer = (which: "open" | "close"): void => {
    const t = timers.current[which];
    if (t !== null) clearTimeout(t);
    timers.current[which] = null;
  };
  const closeSoon = useCallback(() => {
    clearTimer("open");
    if (latest.current.pinned || timers.current.close !== null || !latest.current.boatOpen) return;
    timers.current.close = setTimeout(() => {
      timers.current.close = null;
      setBoatOpen(false);
    }, boatCloseMs);
  }, []);
  const stayOpen = useCallback(() => clearTimer("close"), []);

  useEffect(() => {
    if (!answer) {
      setBoatOpen(false);
      setPinned(false);
      setLine(null);
    }
  }, [answer]);

  const map = layer ? c.earth.current?.map : undefined;
  useEffect(() => {
    if (!map) return;
    const screen: Screen = {
      project: (lon, lat) => map.project([lon, lat]),
      unproject: (x, y) => {
        const l = map.unproject([x, y]);
        return { lon: l.lng, lat: l.lat };
      },
    };
    const onMove = (e: MapMouseEvent): void => {
      const { answer, boat } = latest.current;
      if (!answer || e.originalEvent.buttons !== 0) return;
      const pointer = { x: e.point.x, y: e.point.y, lon: e.lngLat.lng };
      let boatPx = Number.POSITIVE_INFINITY;
      if (boat) {
        const b = nearestOnLine([[boat.lon, boat.lat]], pointer, screen, boatReachPx);
        if (b) boatPx = b.px;
      }
      if (boatPx <= boatReachPx) {
        clearTimer("close");
        if (!latest.current.boatOpen && timers.current.open === null) {
          timers.current.open = setTimeout(() => {
            timers.current.open = null;
            setBoatOpen(true);
          }, boatOpenMs);
        }
        setLine(null);
        return;
      }
      closeSoon();
      const coords = unwrap(answer.points.map((p) => [p.lon, p.lat]));
      const hit = nearestOnLine(coords, pointer, screen, lineReachPx);
      if (!hit) {
        setLine(null);
        return;
      }
      const at = pointTimes(answer.points);
      const i = hit.index;
      const t = at[i] + hit.share * ((at[i + 1] ?? at[i]) - at[i]);
      const state = stateAt(answer.points, t);
      if (!state) {
        setLine(null);
        return;
      }
      // The boat's own pop-over standing there already tells the same.
      if (latest.current.boatOpen && boat) {
        const b = map.project([boat.lon, boat.lat]);
        if (Math.hypot(b.x - hit.x, b.y - hit.y) <= boatReachPx) {
          setLine(null);
          return;
        }
      }
      setLine({ kind: "line", x: hit.x, y: hit.y, state });
    };
    const onOut = (): void => {
      setLine(null);
      closeSoon();
    };
    const onRedraw = (): void => setMoved((n) => n + 1);
    map.on("mousemove", onMove);
    map.on("mouseout", onOut);
    map.on("move", onRedraw);
    return () => {
      map.off("mousemove", onMove);
      map.off("mouseout", onOut);
      map.off("move", onRedraw);
      clearTimer("open");
      clearTimer("close");
    };
  }, [map, closeSoon]);

  let popover: Popover | null = line;
  if ((boatOpen || pinned) && boat && map) {
    const p = map.project([boat.lon, boat.lat]);
    popover = { kind: "boat", x: p.x, y: p.y, state: boat };
  }
  const size = map ? { width: map.getCanvas().clientWidth, height: map.getCanvas().clientHeight } : { width: 0, height: 0 };
  return {
    boat,
    shown,
    ticks,
    popover,
    size,
    pinned,
    setPinned: (on: boolean) => {
      setPinned(on);
      if (!on) setBoatOpen(false);
    },
    stayOpen,
    closeSoon,
  };
}
