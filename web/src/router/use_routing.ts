// The route request and its live progress: one request at a time, polled 250 ms after each answer,
// stopped on demand; a finished route goes to the caller to be kept.
import { useCallback, useRef, useState } from "react";
import { ApiError, errorText, getJson, post, sendJsonWithText } from "../api/http";
import { newId } from "../storage/ids";
import { applyProgress, newLive, pollQuery, routeErrorText, type LiveRoute, type Progress } from "./live";
import { worthKeeping } from "./record";

export const pollMs = 250;

interface Current {
  name: string;
  abort: AbortController;
  ended: boolean;
  timer: ReturnType<typeof setTimeout> | null;
  live: LiveRoute;
}

export interface RoutingEvents {
  // The answer parsed, and its text as received (what the route store keeps).
  finished: (answer: Record<string, unknown>, color: string, text: string) => void;
  failed: (message: string) => void;
  progress?: (live: LiveRoute | null) => void;
}

export function useRouting(events: RoutingEvents) {
  const [live, setLive] = useState<LiveRoute | null>(null);
  const [error, setError] = useState<string | null>(null);
  const current = useRef<Current | null>(null);
  const latest = useRef(events);
  latest.current = events;

  const show = useCallback((l: LiveRoute | null) => {
    setLive(l);
    latest.current.progress?.(l);
  }, []);

  const end = useCallback(
    (c: Current) => {
      c.ended = true;
      if (c.timer !== null) clearTimeout(c.timer);
      if (current.current === c) {
        current.current = null;
        show(null);
      }
    },
    [show],
  );

  const poll = useCallback(
    (c: Current) => {
      c.timer = setTimeout(async () => {
        c.timer = null;
        if (c.ended) return;
        try {
          const p = await getJson<Progress>(`/api/routing/${encodeURIComponent(c.name)}?${pollQuery(c.live)}`, c.abort.signal);
          if (!c.ended && current.current === c) {
            const t0 = performance.now();
            c.live = applyProgress(c.live, p);
            show(c.live);
            performance.measure("mrv-live-apply", { start: t0 });
          }
        } catch {
          // Not begun, ended, or the network: the next poll tries again.
        }
        if (!c.ended) poll(c);
      }, pollMs);
    },
    [show],
  );

  const start = useCallback(
    (body: Record<string, unknown>, name: string, color: string) => {
      if (current.current) {
        current.current.abort.abort();
        end(current.current);
      }
      const c: Current = { name, abort: new AbortController(), ended: false, timer: null, live: newLive(name, color) };
      current.current = c;
      setError(null);
      show(c.live);
      poll(c);
      sendJsonWithText<Record<string, unknown>>("POST", "/api/route", body, c.abort.signal).then(
        ({ value: answer, text }) => {
          if (c.abort.signal.aborted || c.ended) return;
          end(c);
          if (answer && worthKeeping(answer)) latest.current.finished(answer, color, text);
        },
        (e: unknown) => {
          if (c.abort.signal.aborted || c.ended) return end(c);
          end(c);
          const message = routeErrorText(errorText(e));
          setError(message);
          latest.current.failed(message);
        },
      );
    },
    [end, poll, show],
  );

  const stop = useCallback(() => {
    const c = current.current;
    if (!c || c.live.stopping) return;
    c.live = { ...c.live, stopping: true };
    show(c.live);
    post(`/api/routing/${encodeURIComponent(c.name)}/stop`).catch((e: unknown) => {
      // The search has ended or never began: the request goes with it.
      if (e instanceof ApiError || e instanceof Error) {
        c.abort.abort();
        end(c);
      }
    });
  }, [end, show]);

  return { live, routing: live !== null, error, setError, start, stop, newName: newId };
}
