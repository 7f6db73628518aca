// The time ruler in the dock: a track over the shown run, a bar up to the time, a mark at now; a
// press or drag sets the time at the pointer, hovering shows the time there.
import { useEffect, useRef, useState, type PointerEvent } from "react";
import { minuteUtc, shownTime, zoneName, type Zone } from "../units/formats";
import { runEnd, type Run } from "../weather/runs";
import { floorMinute } from "../weather/time";

export const rulerWidth = (windowWidth: number): number => Math.min(496, Math.max(180, windowWidth - 60));
const labelMargin = 78;

export function TimeRuler({
  run,
  time,
  now,
  zone,
  onTime,
}: {
  run: Run;
  time: number;
  now: number;
  zone: Zone;
  onTime: (t: number) => void;
}) {
  const [width, setWidth] = useState(() => rulerWidth(window.innerWidth));
  const [hover, setHover] = useState<number | null>(null);
  const track = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const resize = (): void => setWidth(rulerWidth(window.innerWidth));
    window.addEventListener("resize", resize);
    return () => window.removeEventListener("resize", resize);
  }, []);
  const end = runEnd(run);
  const share = (t: number): number => Math.min(1, Math.max(0, (t - run.cycle) / Math.max(1, end - run.cycle)));
  const timeAt = (event: PointerEvent): number => {
    const r = (track.current as HTMLDivElement).getBoundingClientRect();
    const x = Math.min(1, Math.max(0, (event.clientX - r.left) / r.width));
    return floorMinute(run.cycle + x * (end - run.cycle));
  };
  const label = (t: number): string => `${shownTime(t, zone)} ${zoneName(t, zone)}`;
  return (
    <div
      ref={track}
      className="time-ruler"
      style={{ width: `${width}px` }}
      role="slider"
      tabIndex={-1}
      aria-valuemin={run.cycle}
      aria-valuemax={end}
      aria-valuenow={time}
      aria-valuetext={`${label(time)} (${minuteUtc(time)})`}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        e.currentTarget.setPointerCapture(e.pointerId);
        onTime(timeAt(e));
      }}
      onPointerMove={(e) => {
        if (e.pointerType !== "touch") setHover(timeAt(e));
        if (e.currentTarget.hasPointerCapture(e.pointerId)) {
          onTime(timeAt(e));
          if (e.pointerType === "touch") setHover(timeAt(e));
        }
      }}
      onPointerLeave={() => setHover(null)}
      onPointerUp={(e) => e.pointerType === "touch" && setHover(null)}
    >
      <div className="ruler-bar" style={{ width: `${share(time) * 100}%` }} />
      {now >= run.cycle && now <= end && <div className="ruler-now" style={{ left: `${share(now) * 100}%` }} />}
      {hover !== null && (
        <div className="ruler-hover" style={{ left: `${Math.min(width - labelMargin, Math.max(labelMargin, share(hover) * width))}px` }}>
          {label(hover)}
        </div>
      )}
    </div>
  );
}
