// The projections towards the pointer: one request at a time, the newest pointer position waiting
// for the running one; the lines on the map and the pop-over's rows (or its failure). Leaving the
// map, moving it, pressing a button or pointing at the start clears them; a new start asks again
// for the last position.
import { useEffect, useRef, useState, type MutableRefObject } from "react";
import type { MapMouseEvent } from "maplibre-gl";
import { errorText, sendJson } from "../../api/http";
import type { Earth } from "../../map/earth";
import type { HeldRouteLayer } from "../../route/held_layer";
import { projectionFeatures, projectionsBody, type ProjectionStart, type ProjectionsAnswer } from "../../route/projections";
import { ProjectionsLayer } from "../../route/projections_layer";

export interface ProjectionsShown {
  x: number;
  y: number;
  answer: ProjectionsAnswer | null;
  error: string | null;
}

// Whether the device's main pointer can hover: without one there are no projections.
export const canHover = (): boolean => typeof window.matchMedia === "function" && window.matchMedia("(hover: hover)").matches;

const startReachPx = 6;
const unprojectSlackPx = 2;
const maxLat = 85;

export function useProjections(c: {
  earth: MutableRefObject<Earth | null>;
  mapReady: boolean;
  held: HeldRouteLayer | null;
  active: boolean;
  start: ProjectionStart | null;
}) {
  const [shown, setShown] = useState<ProjectionsShown | null>(null);
  const layer = useRef<ProjectionsLayer | null>(null);
  const latest = useRef(c);
  latest.current = c;
  // What the running request, the waiting position and the last position are; a clear bumps the
  // generation so that an answer on its way is dropped.
  const flow = useRef({ busy: false, waiting: null as Pointer | null, last: null as Pointer | null, generation: 0 });
  const askRef = useRef<(p: Pointer) => void>(() => undefined);
  const clearRef = useRef<() => void>(() => undefined);

  // The layer goes in with the other parts' at the map's first load, right after the open route's
  // (whose effect runs first), so that it stacks where it always has.
  useEffect(() => {
    const e = c.earth.current;
    if (!c.mapReady || !e) return;
    return e.whenStyled(() => {
      if (layer.current) return;
      const l = new ProjectionsLayer();
      l.addTo(e.map);
      layer.current = l;
    });
  }, [c.mapReady, c.earth]);

  const map = c.held ? c.earth.current?.map : undefined;
  useEffect(() => {
    if (!map) return;
    const f = flow.current;
    const clear = (): void => {
      f.waiting = null;
      f.last = null;
      f.generation++;
      layer.current?.set(null);
      setShown(null);
    };
    const ask = (p: Pointer): void => {
      const start = latest.current.start;
      if (!start || !latest.current.active) return;
      if (f.busy) {
        f.waiting = p;
        return;
      }
      f.busy = true;
      const generation = f.generation;
      sendJson<ProjectionsAnswer>("POST", "/api/projections", projectionsBody(start, p))
        .then(
          (a) => {
            if (generation !== f.generation) return;
            layer.current?.set(projectionFeatures(a));
            setShown({ x: p.x, y: p.y, answer: a, error: null });
          },
          (e: unknown) => {
            if (generation !== f.generation) return;
            layer.current?.set(null);
            setShown({ x: p.x, y: p.y, answer: null, error: errorText(e) });
          },
        )
        .finally(() => {
          f.busy = false;
          const next = f.waiting;
          f.waiting = null;
          if (next) ask(next);
        });
    };
    askRef.current = ask;
    clearRef.current = clear;
    const onMove = (e: MapMouseEvent): void => {
      const { active, start } = latest.current;
      if (!active) return;
      if (e.originalEvent.buttons !== 0) {
        clear();
        return;
      }
      if (!start) return;
      const back = map.project(e.lngLat);
      const s = map.project([start.lon, start.lat]);
      const off = Math.hypot(back.x - e.point.x, back.y - e.point.y) > unprojectSlackPx || Math.abs(e.lngLat.lat) > maxLat;
      if (off || Math.hypot(s.x - e.point.x, s.y - e.point.y) <= startReachPx) {
        clear();
        return;
      }
      const p = { x: e.point.x, y: e.point.y, lat: e.lngLat.lat, lon: e.lngLat.lng };
      f.last = p;
      ask(p);
    };
    map.on("mousemove", onMove);
    map.on("mouseout", clear);
    map.on("movestart", clear);
    map.on("mousedown", clear);
    return () => {
      map.off("mousemove", onMove);
      map.off("mouseout", clear);
      map.off("movestart", clear);
      map.off("mousedown", clear);
      clear();
    };
  }, [map]);

  // Turned off or disabled: nothing stays.
  useEffect(() => {
    if (!c.active) clearRef.current();
  }, [c.active]);

  // A new start: the last position asked again; no start at all: nothing.
  const startKey = c.start ? JSON.stringify(c.start) : "";
  useEffect(() => {
    if (!startKey) {
      clearRef.current();
      return;
    }
    const last = flow.current.last;
    if (last) askRef.current(last);
  }, [startKey]);

  return shown;
}

interface Pointer {
  x: number;
  y: number;
  lat: number;
  lon: number;
}
