// The polar view's state shared by the polar and speeds tabs: the marker's TWA, the curves, the
// table's view and the chart's wind speed (the open route's while following, else the pinned one).
import { useCallback, useState } from "react";
import type { View } from "../../hash/view";
import { pointTimes, stateAt, type RoutePoint } from "../../route/answer";
import { keys, read, write } from "../../storage/keys";
import type { CurvesMode } from "./PolarChart";

export type HeatView = "sail" | "speed" | "table";

// The boat on the open route at the displayed time, when there is one.
export interface RouteWind {
  tws: number;
  twa: number;
}

// The wind the chart follows: the open route's boat at the displayed time, held at the route's
// first or last point outside its span so that the chart keeps following an open route.
export function routeWindAt(points: RoutePoint[] | null, time: number): RouteWind | null {
  if (!points || points.length === 0) return null;
  const at = pointTimes(points);
  const s = stateAt(points, Math.min(at[at.length - 1], Math.max(at[0], time)));
  return s && Number.isFinite(s.tws) && Number.isFinite(s.twa) ? { tws: s.tws, twa: s.twa } : null;
}

export function usePolarView(view: View, setView: (change: (v: View) => View) => void, route: RouteWind | null) {
  const [twa, setTwaState] = useState(() => read(keys.polarTwa));
  const [curves, setCurvesState] = useState<CurvesMode>(() => read(keys.polarSails));
  const [heat, setHeatState] = useState<HeatView>(() => read(keys.polarHeat));
  const [last, setLast] = useState(12);
  const following = route !== null && view.ptws === null;
  const tws = following ? Math.round(route.tws * 10) / 10 : (view.ptws ?? last);
  const shownTwa = following ? Math.min(180, Math.round(Math.abs(route.twa))) : twa;

  const setTwa = useCallback((t: number) => {
    const whole = Math.min(180, Math.max(0, Math.round(t)));
    write(keys.polarTwa, whole);
    setTwaState(whole);
  }, []);
  const setTws = useCallback(
    (v: number) => {
      const kt = Math.min(70, Math.max(0, Math.round(v * 10) / 10));
      setLast(kt);
      setView((s) => (s.ptws === kt ? s : { ...s, ptws: kt }));
    },
    [setView],
  );
  // Pressing the active curves button leaves the envelope alone.
  const pressCurves = useCallback((mode: "1" | "all") => {
    setCurvesState((c) => {
      const next = c === mode ? "0" : mode;
      write(keys.polarSails, next);
      return next;
    });
  }, []);
  const setHeat = useCallback((h: HeatView) => {
    write(keys.polarHeat, h);
    setHeatState(h);
  }, []);
  const toggleFollow = useCallback(() => {
    if (following) setTws(tws);
    else if (route) setView((s) => ({ ...s, ptws: null }));
  }, [following, route, tws, setTws, setView]);

  return { twa: shownTwa, setTwa, curves, pressCurves, heat, setHeat, tws, setTws, following, canFollow: route !== null, toggleFollow };
}

export type PolarView = ReturnType<typeof usePolarView>;
