// The held route's two views on the API: the alternative to the point of an isochrone under the
// pointer (`near`, one request at a time, the newest position waiting) and the best ways (`best`,
// once per opening). Both use the route's held copy, made again when the API has let it go.
import { useEffect, useRef, useState, type MutableRefObject } from "react";
import type { MapMouseEvent } from "maplibre-gl";
import { getJson } from "../../api/http";
import type { Earth } from "../../map/earth";
import type { RouteAnswer } from "../../route/answer";
import type { HeldRouteLayer } from "../../route/held_layer";
import { withHeld } from "../../route/held_copy";
import { nearestOnLine, type Screen } from "../../route/hit";
import type { TimedLines } from "../../route/thin";
import { alternativeFeatures, bestFeatures, nearQuery, type BestMark, type NearAnswer } from "../../route/ways";
import { unwrap } from "../../map/antimeridian";
import type { Units } from "../../units/units";

export interface WaysContext {
  earth: MutableRefObject<Earth | null>;
  layer: HeldRouteLayer | null;
  routeId: string | null;
  setup: Record<string, unknown> | null;
  answer: RouteAnswer | null;
  shown: TimedLines[];
  alt: boolean;
  best: boolean;
  units: Units;
}

const empty: GeoJSON.FeatureCollection = { type: "FeatureCollection", features: [] };
const isoReachPx = 5;
const routeReachPx = 16;
const clearMs = 150;
const rfc3339 = (ms: number): string => new Date(ms).toISOString().replace(/\.\d{3}Z$/, "Z");
const wrapLon = (lon: number): number => ((((lon + 180) % 360) + 360) % 360) - 180;

export function useWays(c: WaysContext) {
  const { layer, routeId, setup, answer, shown, units } = c;
  const drawn = shown.length > 0;
  const [reading, setReading] = useState(false);
  const bests = useRef(new Map<string, BestMark[]>());
  const [marks, setMarks] = useState<BestMark[] | null>(null);
  // The alternative drawn now, for the map's menu.
  const alt = useRef<NearAnswer | null>(null);

  const readingShown = useRef<string | null>(null);
  const startReading = (id: string) => (): void => {
    if (readingShown.current === id) return;
    readingShown.current = id;
    setReading(true);
  };

  // The best ways, once per opened route.
  useEffect(() => {
    setMarks(null);
    if (!c.best || !drawn || !routeId || !answer) return;
    const kept = bests.current.get(routeId);
    if (kept) return setMarks(kept);
    let gone = false;
    withHeld(
      routeId,
      setup ?? {},
      answer,
      (id) => getJson<{ marks: BestMark[] }>(`/api/route/${encodeURIComponent(id)}/best`),
      startReading(routeId),
    )
      .then(
        (a) => {
          if (!a || gone) return;
          const marks = Array.isArray(a.marks) ? a.marks : [];
          bests.current.set(routeId, marks);
          setMarks(marks);
        },
        () => undefined,
      )
      .finally(() => setReading(false));
    return () => {
      gone = true;
    };
  }, [c.best, drawn, routeId, answer, setup]);
  useEffect(() => layer?.set("best-ways", marks ? bestFeatures(marks, units) : empty), [layer, marks, units]);

  // The alternative under the pointer.
  const latest = useRef({ c, drawn });
  latest.current = { c, drawn };
  const map = layer ? c.earth.current?.map : undefined;
  useEffect(() => {
    if (!map || !layer) return;
    const screen: Screen = {
      project: (lon, lat) => map.project([lon, lat]),
      unproject: (x, y) => {
        const l = map.unproject([x, y]);
        return { lon: l.lng, lat: l.lat };
      },
    };
    let busy = false;
    let waiting: { t: string; lat: number; lon: number } | null = null;
    let clearTimer: ReturnType<typeof setTimeout> | null = null;
    let askedFor: string | null = null;
    const ask = (q: { t: string; lat: number; lon: number }): void => {
      const { c } = latest.current;
      if (!c.routeId || !c.answer) return;
      if (busy) {
        waiting = q;
        return;
      }
      busy = true;
      const routeId = c.routeId;
      askedFor = routeId;
      withHeld(
        routeId,
        c.setup ?? {},
        c.answer,
        (id) => getJson<NearAnswer>(`/api/route/${encodeURIComponent(id)}/near?${nearQuery(q.t, q.lat, q.lon)}`),
        startReading(routeId),
      )
        .then(
          (a) => {
            if (a && latest.current.c.routeId === routeId && clearTimer === null && askedFor === routeId) {
              alt.current = a;
              layer.set("iso-path", alternativeFeatures(a));
            }
          },
          () => undefined,
        )
        .finally(() => {
          setReading(false);
          busy = false;
          const next = waiting;
          waiting = null;
          if (next) ask(next);
        });
    };
    const leave = (): void => {
      waiting = null;
      // Nothing drawn or coming: clearing it would redraw the map for nothing on every move.
      if (clearTimer !== null || (!busy && askedFor === null && alt.current === null)) return;
      clearTimer = setTimeout(() => {
        clearTimer = null;
        askedFor = null;
        alt.current = null;
        layer.set("iso-path", empty);
      }, clearMs);
    };
    const onMove = (e: MapMouseEvent): void => {
      const target = pointedIsochrone(e);
      if (target === null) {
        leave();
        return;
      }
      if (clearTimer !== null) {
        clearTimeout(clearTimer);
        clearTimer = null;
      }
      ask({ t: rfc3339(target), lat: e.lngLat.lat, lon: wrapLon(e.lngLat.lng) });
    };
    // The time of the drawn isochrone under the pointer, off the route; null for none.
    const pointedIsochrone = (e: MapMouseEvent): number | null => {
      const { c, drawn } = latest.current;
      if (!c.alt || !drawn || !c.answer || e.originalEvent.buttons !== 0) return null;
      const pointer = { x: e.point.x, y: e.point.y, lon: e.lngLat.lng };
      const route = unwrap(c.answer.points.map((p) => [p.lon, p.lat]));
      if (nearestOnLine(route, pointer, screen, routeReachPx)) return null;
      let best: { t: number; px: number } | null = null;
      for (const iso of c.shown) {
        for (const line of iso.lines) {
          const hit = nearestOnLine(line, pointer, screen, isoReachPx);
          if (hit && (!best || hit.px < best.px)) best = { t: iso.t, px: hit.px };
        }
      }
      return best?.t ?? null;
    };
    map.on("mousemove", onMove);
    map.on("mouseout", leave);
    return () => {
      map.off("mousemove", onMove);
      map.off("mouseout", leave);
      if (clearTimer !== null) clearTimeout(clearTimer);
      layer.set("iso-path", empty);
    };
  }, [map, layer]);

  // A new route, or the alternatives turned off: the old way goes.
  useEffect(() => {
    if (c.alt && routeId) return;
    alt.current = null;
    layer?.set("iso-path", empty);
  }, [layer, c.alt, routeId]);

  return { reading, marks, alt };
}
