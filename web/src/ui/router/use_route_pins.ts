// The open route's pins on the map in VR mode and the gestures on them: dragging the start, the
// destination or a waypoint moves it; pressing on the route's line and moving inserts a waypoint
// and drags it; a right click removes a waypoint or puts the race's finish back. The router's
// inputs change when the drag ends; meanwhile only the pin moves.
import { useCallback, useEffect, useRef, type MutableRefObject } from "react";
import type { MapMouseEvent } from "maplibre-gl";
import type { LonLat, View } from "../../hash/view";
import { unwrap } from "../../map/antimeridian";
import { mapPoint } from "../../map/buoy";
import type { Earth } from "../../map/earth";
import { nearIcon } from "../../map/icon_near";
import { pointTimes, type RouteAnswer } from "../../route/answer";
import type { HeldRouteLayer } from "../../route/held_layer";
import { nearestOnLine } from "../../route/hit";
import { draggable, pinFeatures, pinOf, pressMoved, rightClickAction, type Pin, type PinMove } from "../../route/pins";
import { insertAt, insertionIndex, openRouteIndex, removeAt } from "../../router/via";

export interface RoutePinsContext {
  earth: MutableRefObject<Earth | null>;
  layer: HeldRouteLayer | null;
  vr: boolean;
  // The open route shown on the map, and the inputs it was asked with.
  answer: RouteAnswer | null;
  setupVia: unknown;
  aiming: boolean;
  followingGame: boolean;
  view: View;
  passed: ReadonlySet<number>;
  finish: LonLat | null;
  setView: (change: (v: View) => View) => void;
  setDest: (p: LonLat) => void;
}

const lineReachPx = 16;
// The pins' icons on the screen.
const pinBox = { width: 22, height: 30 };
const empty: GeoJSON.FeatureCollection = { type: "FeatureCollection", features: [] };

// A drag under way: the pin, the pointer's offset from the pin's point, and, for a waypoint pulled
// out of the route's line, where it goes in via.
interface Drag {
  pin: Pin;
  dx: number;
  dy: number;
  insert: boolean;
  // Where the button went down: a pin pressed and let go within the click's wobble was clicked.
  x: number;
  y: number;
}

// MapLibre's own click tolerance: a shorter move is a click's wobble.
const wobblePx = 3;

export function useRoutePins(c: RoutePinsContext) {
  const latest = useRef(c);
  latest.current = c;
  const drag = useRef<Drag | null>(null);
  const move = useRef<PinMove | null>(null);
  const press = useRef<{ x: number; y: number; t: number } | null>(null);
  // The click that a drag's release may bring is no click of its own.
  const dragged = useRef(false);
  // The pins as last drawn: the map is asked for a pin only near one of them.
  const drawn = useRef<GeoJSON.FeatureCollection>(empty);

  const shown = c.vr && c.answer !== null;
  const { layer, view, passed } = c;
  // The via drawn: a waypoint pulled out of the line stands in it until the drag ends.
  const draw = useCallback(() => {
    const c = latest.current;
    if (!c.layer) return;
    if (!c.vr || !c.answer) {
      drawn.current = empty;
      return c.layer.set("route-pins", empty);
    }
    const d = drag.current;
    const m = move.current;
    const via =
      d?.insert && m
        ? insertAt({ via: c.view.via, destAfter: null }, d.pin.index ?? 0, { lon: m.at[0], lat: m.at[1], gate: null }).via
        : c.view.via;
    drawn.current = pinFeatures(
      { from: c.view.from, dest: c.view.dest, via, destAfter: c.view.destat, passed: c.passed },
      d?.insert ? null : m,
    );
    c.layer.set("route-pins", drawn.current);
  }, []);
  useEffect(() => draw(), [draw, layer, shown, view.from, view.dest, view.via, view.destat, passed]);

  const map = layer ? c.earth.current?.map : undefined;
  const pinAt = useCallback(
    (p: { x: number; y: number; lon?: number }): Pin | null => {
      if (!map?.getLayer("route-pins")) return null;
      const features = drawn.current.features;
      if (features.length === 0) return null;
      const pointer = { x: p.x, y: p.y, lon: p.lon ?? map.unproject([p.x, p.y]).lng };
      const project = (lon: number, lat: number) => map.project([lon, lat]);
      const near = features.some(
        (f) => f.geometry.type === "Point" && nearIcon(project, f.geometry.coordinates as LonLat, pointer, pinBox),
      );
      if (!near) return null;
      for (const f of map.queryRenderedFeatures([p.x, p.y], { layers: ["route-pins"] })) {
        const pin = pinOf(f.properties);
        if (pin) return pin;
      }
      return null;
    },
    [map],
  );

  useEffect(() => {
    if (!map) return;
    const canvas = map.getCanvas();
    let grabbed = false;
    const cursor = (to: string): void => {
      if (to) {
        canvas.style.cursor = to;
        grabbed = true;
      } else if (grabbed) {
        if (canvas.style.cursor === "grab" || canvas.style.cursor === "grabbing") canvas.style.cursor = "";
        grabbed = false;
      }
    };
    const active = (): boolean => {
      const c = latest.current;
      return c.vr && c.answer !== null && !c.aiming;
    };
    const pinPlace = (pin: Pin): LonLat | null => {
      const v = latest.current.view;
      if (pin.kind === "start") return v.from;
      if (pin.kind === "dest") return v.dest;
      const w = pin.index !== null ? v.via[pin.index] : undefined;
      return w ? [w.lon, w.lat] : null;
    };

    const onDown = (e: MapMouseEvent): void => {
      if (!active() || e.originalEvent.button !== 0) return;
      const c = latest.current;
      const pin = pinAt(e.point);
      if (pin) {
        const at = pinPlace(pin);
        if (!at || !draggable(pin, c.followingGame)) return;
        // The map must not pan under the pin.
        e.preventDefault();
        const p = map.project(at);
        drag.current = { pin, dx: p.x - e.point.x, dy: p.y - e.point.y, insert: false, x: e.point.x, y: e.point.y };
        move.current = null;
        cursor("grabbing");
        return;
      }
      const answer = c.answer;
      if (!answer || answer.points.length < 2) return;
      const line = unwrap(answer.points.map((q) => [q.lon, q.lat]));
      const screen = {
        project: (lon: number, lat: number) => map.project([lon, lat]),
        unproject: (x: number, y: number) => {
          const l = map.unproject([x, y]);
          return { lon: l.lng, lat: l.lat };
        },
      };
      const hit = nearestOnLine(line, { x: e.point.x, y: e.point.y, lon: e.lngLat.lng }, screen, lineReachPx);
      if (!hit) return;
      const at = pointTimes(answer.points);
      const t = at[hit.index] + hit.share * ((at[hit.index + 1] ?? at[hit.index]) - at[hit.index]);
      e.preventDefault();
      press.current = { x: e.point.x, y: e.point.y, t };
    };

    const onMove = (e: MapMouseEvent): void => {
      const pressed = press.current;
      if (pressed) {
        if ((e.originalEvent.buttons & 1) === 0) {
          press.current = null;
          return;
        }
        if (!pressMoved(pressed, e.point)) return;
        press.current = null;
        const p = mapPoint(map, e.point.x, e.point.y);
        const c = latest.current;
        if (!p || !c.answer) return;
        const v = c.view;
        const open = { via: c.setupVia, answer: c.answer };
        const index = openRouteIndex(p, pressed.t, v.via, open) ?? insertionIndex(p, v.from, v.dest, v.via, c.passed);
        drag.current = { pin: { kind: "via", index, gate: false }, dx: 0, dy: 0, insert: true, x: pressed.x, y: pressed.y };
        move.current = { pin: drag.current.pin, at: p };
        cursor("grabbing");
        draw();
        return;
      }
      const d = drag.current;
      if (d) {
        if (!move.current && Math.hypot(e.point.x - d.x, e.point.y - d.y) < wobblePx) return;
        // A place off the map's surface is skipped: the pin waits where it was.
        const p = mapPoint(map, e.point.x + d.dx, e.point.y + d.dy);
        if (!p) return;
        move.current = { pin: d.pin, at: p };
        draw();
        return;
      }
      if (!active() || e.originalEvent.buttons !== 0) return;
      const pin = pinAt({ x: e.point.x, y: e.point.y, lon: e.lngLat.lng });
      if (pin && draggable(pin, latest.current.followingGame)) cursor("grab");
      else cursor("");
    };

    const release = (): void => {
      press.current = null;
      const d = drag.current;
      if (!d) return;
      drag.current = null;
      const m = move.current;
      move.current = null;
      cursor("");
      if (!m) {
        draw();
        return;
      }
      dragged.current = true;
      setTimeout(() => {
        dragged.current = false;
      }, 0);
      const c = latest.current;
      const at = m.at;
      if (d.pin.kind === "start") c.setView((v) => ({ ...v, from: at, fromIsGame: false }));
      else if (d.pin.kind === "dest") c.setDest(at);
      else if (d.insert) {
        const index = d.pin.index ?? 0;
        c.setView((v) => {
          const next = insertAt({ via: v.via, destAfter: v.destat }, Math.min(index, v.via.length), { lon: at[0], lat: at[1], gate: null });
          return { ...v, via: next.via, destat: next.destAfter };
        });
      } else {
        const index = d.pin.index ?? -1;
        c.setView((v) =>
          v.via[index]?.gate === null ? { ...v, via: v.via.map((w, i) => (i === index ? { lon: at[0], lat: at[1], gate: null } : w)) } : v,
        );
      }
      // A destination refused (on land) leaves its pin where it was.
      draw();
    };

    const onMenu = (e: MapMouseEvent): void => {
      if (!active()) return;
      const pin = pinAt(e.point);
      const c = latest.current;
      const action = pin ? rightClickAction(pin, c.view.dest, c.finish) : null;
      if (!action) return;
      e.preventDefault();
      if (action.kind === "remove") {
        c.setView((v) => {
          const next = removeAt({ via: v.via, destAfter: v.destat }, action.index);
          return { ...v, via: next.via, destat: next.destAfter };
        });
      } else if (c.finish) {
        const f = c.finish;
        c.setView((v) => ({ ...v, dest: f, destat: null }));
      }
    };

    map.on("mousedown", onDown);
    map.on("mousemove", onMove);
    map.on("mouseup", release);
    map.on("contextmenu", onMenu);
    window.addEventListener("mouseup", release);
    window.addEventListener("blur", release);
    return () => {
      map.off("mousedown", onDown);
      map.off("mousemove", onMove);
      map.off("mouseup", release);
      map.off("contextmenu", onMenu);
      window.removeEventListener("mouseup", release);
      window.removeEventListener("blur", release);
    };
  }, [map, pinAt, draw]);

  // A click on a pin, or the one ending a drag, is the pins' own: no buoy, no route time.
  const claims = useCallback((p: { x: number; y: number }): Pin | "drag" | null => (dragged.current ? "drag" : pinAt(p)), [pinAt]);
  // A right click that a pin acts on opens no menu.
  const takesMenu = useCallback(
    (p: { x: number; y: number }): boolean => {
      const c = latest.current;
      if (!c.vr || !c.answer) return false;
      const pin = pinAt(p);
      return pin !== null && rightClickAction(pin, c.view.dest, c.finish) !== null;
    },
    [pinAt],
  );
  return { claims, takesMenu };
}
