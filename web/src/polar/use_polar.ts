// The polar at the chart's wind speed, asked 120 ms after the boat, the options or the wind speed
// settle, so that a slider dragged through many values asks once.
import { useEffect, useState } from "react";
import { errorText, getJson } from "../api/http";
import { polarPaths } from "./requests";
import type { PolarAnswer } from "./types";

export const settleMs = 120;

export interface PolarState {
  // The boat's own polar and, in the "all" mode, the one with every sail.
  answer: PolarAnswer | null;
  every: PolarAnswer | null;
  loading: boolean;
  error: string | null;
}

export function usePolar(boat: string | null, opt: string, tws: number, all: boolean): PolarState {
  const [state, setState] = useState<PolarState>({ answer: null, every: null, loading: false, error: null });
  const paths = boat === null ? [] : polarPaths(boat, opt, tws, all);
  const key = paths.join(" ");
  useEffect(() => {
    if (key === "") return;
    setState((s) => ({ ...s, loading: true }));
    const abort = new AbortController();
    const timer = setTimeout(() => {
      Promise.all(key.split(" ").map((p) => getJson<PolarAnswer>(p, abort.signal))).then(
        ([answer, every]) => setState({ answer, every: every ?? null, loading: false, error: null }),
        (e: unknown) => {
          if (!abort.signal.aborted) setState({ answer: null, every: null, loading: false, error: errorText(e) });
        },
      );
    }, settleMs);
    return () => {
      clearTimeout(timer);
      abort.abort();
    };
  }, [key]);
  return state;
}
