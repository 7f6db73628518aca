// The page's forecast state: the runs of the shown and compared models (polled), the clock's now
// ticking at each minute, the game's frames in VR mode, and the player's animation loop.
import { useEffect, useRef, useState } from "react";
import { getJson } from "../api/http";
import { RunsPoller } from "../weather/poller";
import { lastLead, minuteMs, shownRun, usableCompare, usableModel, hourMs, type Run, type RunsAnswer } from "../weather/runs";
import { floorMinute, playStep, type Frame } from "../weather/time";

export const unreachablePrefix = "mrv-api unreachable: ";

export interface ForecastEvents {
  pageError: (message: string | null, prefix: string) => void;
  model: (id: string) => void;
  compare: (id: string | null) => void;
}

export function useRuns(model: string, cmp: string | null, events: ForecastEvents, pollNow: number) {
  const [answer, setAnswer] = useState<RunsAnswer | null>(null);
  const [compared, setCompared] = useState<RunsAnswer | null>(null);
  const [asking, setAsking] = useState(true);
  const latest = useRef(events);
  latest.current = events;

  useEffect(() => {
    setAsking(true);
    const poller = new RunsPoller(model, {
      answer: (a) => {
        setAnswer(a);
        setAsking(false);
        latest.current.pageError(null, unreachablePrefix);
        const usable = usableModel(model, a.models);
        if (usable !== model) latest.current.model(usable);
      },
      failure: (message) => {
        setAsking(false);
        if (model !== "gfs" && message.includes("unknown model")) latest.current.model("gfs");
        else latest.current.pageError(unreachablePrefix + message, unreachablePrefix);
      },
    });
    poller.poll();
    return () => poller.stop();
  }, [model, pollNow]);

  useEffect(() => {
    if (!cmp) {
      setCompared(null);
      return;
    }
    const poller = new RunsPoller(cmp, { answer: setCompared, failure: () => undefined });
    poller.poll();
    return () => poller.stop();
  }, [cmp, pollNow]);

  useEffect(() => {
    if (!answer?.models) return;
    const usable = usableCompare(cmp, model, answer.models);
    if (usable !== cmp) latest.current.compare(usable);
  }, [answer, cmp, model]);

  return { answer, compared, asking };
}

// Now, floored to the minute, ticking at each minute boundary plus 20 ms and when the page shows.
export function useNow(): number {
  const [now, setNow] = useState(() => floorMinute(Date.now()));
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const tick = (): void => {
      setNow(floorMinute(Date.now()));
      timer = setTimeout(tick, minuteMs - (Date.now() % minuteMs) + 20);
    };
    timer = setTimeout(tick, minuteMs - (Date.now() % minuteMs) + 20);
    const visible = (): void => {
      if (document.visibilityState === "visible") setNow(floorMinute(Date.now()));
    };
    document.addEventListener("visibilitychange", visible);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("visibilitychange", visible);
    };
  }, []);
  return now;
}

// The game's frames over the shown run (VR, GFS): none on failure or an empty list.
export function useFrames(on: boolean, run: Run | null, loadedCount: number, windStep: number): Frame[] | null {
  const [frames, setFrames] = useState<Frame[] | null>(null);
  const cycle = run?.cycle ?? null;
  const leads = run?.leads.length ?? 0;
  const end = run ? run.cycle + lastLead(run) * hourMs : null;
  useEffect(() => {
    if (!on || cycle === null || end === null) {
      setFrames(null);
      return;
    }
    const abort = new AbortController();
    const iso = (t: number): string => new Date(t).toISOString().replace(".000Z", "Z");
    const q = new URLSearchParams({ from: iso(cycle), to: iso(end) });
    if (windStep !== 3) q.set("step", String(windStep));
    getJson<{ frames: { valid: string; cycle: string; lead: number; blend?: Frame["blend"] }[] }>(`/api/frames?${q}`, abort.signal)
      .then((a) => setFrames(a.frames.length > 0 ? a.frames.map((f) => ({ ...f, valid: Date.parse(f.valid) })) : null))
      .catch(() => {
        if (!abort.signal.aborted) setFrames(null);
      });
    return () => abort.abort();
  }, [on, cycle, end, leads, loadedCount, windStep]);
  return frames;
}

// The player: each animation frame moves the time; at the run's end it stops there.
export function usePlayer(
  playing: boolean,
  run: Run | null,
  speed: number,
  fps: number | null,
  move: (t: number, ended: boolean) => void,
  time: number,
) {
  const latest = useRef({ run, speed, fps, move, time });
  latest.current = { run, speed, fps, move, time };
  useEffect(() => {
    if (!playing) return;
    let frame = 0;
    let last = performance.now();
    let t = latest.current.time;
    const step = (at: number): void => {
      const l = latest.current;
      const cap = l.fps;
      if (cap && at - last < 1000 / cap - 3) {
        frame = requestAnimationFrame(step);
        return;
      }
      if (!l.run) return;
      const r = playStep(t, at - last, l.speed, l.run);
      last = at;
      t = r.time;
      l.move(t, r.ended);
      if (!r.ended) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [playing]);
}

export { shownRun };
