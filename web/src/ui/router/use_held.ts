// The open route on the map: its drawing kept in step with the answer, the isochrone mode and the
// displayed time, and the pop-over of the boat (after 350 ms on it) or of the line under the pointer.
// The line's pop-over is kept in a store that only the pop-over reads: a pointer moving along the
// route renders the pop-over, not the page.
import { useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject } from "react";
import type { MapMouseEvent } from "maplibre-gl";
import type { Earth } from "../../map/earth";
import { pointTimes, stateAt, type PointState, type RouteAnswer } from "../../route/answer";
import { isochroneFeatures, nightStretches, routeLines, routeMarks } from "../../route/features";
import type { HeldRouteLayer } from "../../route/held_layer";
import { ScreenLine, type Screen } from "../../route/hit";
import { shownIsochrones, type IsoMode } from "../../route/iso_modes";
import { thinnedOnce } from "../../route/thin";
import { tickFeatures, weatherTicks } from "../../route/ticks";
import { unwrap } from "../../map/antimeridian";
import { weekdayTime, type Zone } from "../../units/formats";
import { keys, read, write } from "../../storage/keys";
import { HoverStore } from "./hover_store";

export interface HeldContext {
  earth: MutableRefObject<Earth | null>;
  layer: HeldRouteLayer | null;
  answer: RouteAnswer | null;
  time: number;
  // Sail changes made by hand (the route counted on autosail the followed boat lacks).
  byHand: boolean;
  // The readout follows the boat.
  following: boolean;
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

// The same pop-over: at the same place, for the same instant and position of the route.
export const samePopover = (a: Popover | null, b: Popover | null): boolean =>
  a === b ||
  (a !== null &&
    b !== null &&
    a.kind === b.kind &&
    a.x === b.x &&
    a.y === b.y &&
    a.state.t === b.state.t &&
    a.state.lat === b.state.lat &&
    a.state.lon === b.state.lon);

// The boat's state at the displayed time: clamped to the route's end, nothing before its start.
export function boatState(answer: RouteAnswer | null, time: number): PointState | null {
  if (!answer || answer.points.length === 0) return null;
  const at = pointTimes(answer.points);
  return stateAt(answer.points, Math.min(time, at[at.length - 1]));
}

export function useHeld(c: HeldContext) {
  const { layer, answer, time, iso, zone, byHand } = c;

  useEffect(() => {
    if (!layer) return;
    if (!answer) return layer.clear();
    layer.set("route", routeLines(answer.points));
    layer.set("route-night", nightStretches(answer));
  }, [layer, answer]);
  useEffect(() => layer?.set("route-marks", answer ? routeMarks(answer.points, byHand) : empty), [layer, answer, byHand]);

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
                properties: { heading: boat.heading, stale: c.stale, following: c.following },
                geometry: { type: "Point", coordinates: [boat.lon, boat.lat] },
              },
            ],
          }
        : empty,
    );
  }, [layer, boat, c.stale, c.following]);
  useEffect(() => layer?.setStale(c.stale), [layer, c.stale]);

  // The pop-overs.
  const [boatOpen, setBoatOpen] = useState(false);
  // Pinned open, the boat's pop-over stays while the pointer goes elsewhere, over any open route,
  // and after a reload, until its pin is pressed again.
  const [pinned, setPinnedState] = useState(() => read(keys.boatPinned));
  const [line] = useState(() => new HoverStore<Popover | null>(null, samePopover));
  const setLine = line.set;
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
      setLine(null);
    }
  }, [answer, setLine]);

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
    // The route and the boat stay projected until the map's view changes: a pointer moving over a
    // still map only measures distances.
    let view = 0;
    const moved = (): void => void view++;
    const lines = {
      answer: null as RouteAnswer | null,
      route: null as ScreenLine | null,
      boat: null as PointState | null,
      at: null as ScreenLine | null,
    };
    const onMove = (e: MapMouseEvent): void => {
      const { answer, boat } = latest.current;
      if (!answer || e.originalEvent.buttons !== 0) return;
      const pointer = { x: e.point.x, y: e.point.y, lon: e.lngLat.lng };
      let boatPx = Number.POSITIVE_INFINITY;
      if (boat) {
        if (lines.boat !== boat || !lines.at) {
          lines.boat = boat;
          lines.at = new ScreenLine([[boat.lon, boat.lat]]);
        }
        const b = lines.at.nearest(pointer, screen, boatReachPx, view);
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
      if (lines.answer !== answer || !lines.route) {
        lines.answer = answer;
        lines.route = new ScreenLine(unwrap(answer.points.map((p) => [p.lon, p.lat])));
      }
      const hit = lines.route.nearest(pointer, screen, lineReachPx, view);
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
      if ((latest.current.boatOpen || latest.current.pinned) && boat) {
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
    const changes = ["move", "resize", "projectiontransition", "terrain"] as const;
    for (const name of changes) map.on(name, moved);
    map.on("mousemove", onMove);
    map.on("mouseout", onOut);
    return () => {
      for (const name of changes) map.off(name, moved);
      map.off("mousemove", onMove);
      map.off("mouseout", onOut);
      clearTimer("open");
      clearTimer("close");
    };
  }, [map, closeSoon, setLine]);

  return {
    boat,
    shown,
    ticks,
    map: map ?? null,
    // The line's pop-over under the pointer, and the boat's state while its own stands open.
    line,
    boatPopover: (boatOpen || pinned) && boat ? boat : null,
    pinned,
    setPinned: (on: boolean) => {
      write(keys.boatPinned, on);
      setPinnedState(on);
      if (!on) setBoatOpen(false);
    },
    stayOpen,
    closeSoon,
  };
}
