// The open route's pop-overs where they stand: the boat's while it is open or pinned, and the line's
// under the pointer (beside a pinned boat's, instead of one merely open). It follows the pointer and the map's moves on its own, so neither renders the
// page around it.
import { useEffect, useReducer, useRef, useState } from "react";
import type { Map as MapLibreMap } from "maplibre-gl";
import type { PointState } from "../../route/answer";
import type { PopoverContext } from "../../route/popover_text";
import type { HoverStore } from "./hover_store";
import { RoutePopover, writeLinePopover } from "./RoutePopover";
import type { Popover } from "./use_held";

export interface HeldPopoverProps {
  map: MapLibreMap;
  line: HoverStore<Popover | null>;
  // The boat's state while its pop-over is open or pinned, else null.
  boat: PointState | null;
  context: PopoverContext;
  pinned: boolean;
  onPin: (on: boolean) => void;
  onEnter: () => void;
  onLeave: () => void;
}

// The canvas's size in CSS pixels.
function canvasSize(map: MapLibreMap): { width: number; height: number } {
  const canvas = map.getCanvas();
  return { width: canvas.clientWidth, height: canvas.clientHeight };
}

export function HeldPopover(p: HeldPopoverProps) {
  // Kept from the map's resizes: reading it on each render would lay out the page in the middle
  // of a pointer move, before the move's own changes.
  const [size, setSize] = useState(() => canvasSize(p.map));
  useEffect(() => {
    const onResize = (): void => {
      const next = canvasSize(p.map);
      setSize((s) => (s.width === next.width && s.height === next.height ? s : next));
    };
    onResize();
    p.map.on("resize", onResize);
    return () => void p.map.off("resize", onResize);
  }, [p.map]);
  // The line's pop-over is read from its store at each render. A move along the line while it
  // stands is written into it in place, once the move's listeners have run, so that it is laid
  // out in one pass with the readout's place; only its coming and going renders.
  const [, render] = useReducer((n: number) => n + 1, 0);
  const box = useRef<HTMLDivElement>(null);
  const dot = useRef<HTMLDivElement>(null);
  const latest = useRef({ size, context: p.context });
  latest.current = { size, context: p.context };
  useEffect(() => {
    let queued = false;
    const write = (): void => {
      queued = false;
      const next = p.line.get();
      const el = box.current;
      if (next && el && writeLinePopover(el, dot.current, next, latest.current.size, latest.current.context)) return;
      render();
    };
    const take = (): void => {
      if (queued) return;
      queued = true;
      queueMicrotask(write);
    };
    render();
    return p.line.subscribe(take);
  }, [p.line]);
  const line = p.line.get();
  // The boat's pop-over stays on the boat while the map moves.
  const [, setMoved] = useState(0);
  const boatShown = p.boat !== null;
  useEffect(() => {
    if (!boatShown) return;
    const onMove = (): void => setMoved((n) => n + 1);
    p.map.on("move", onMove);
    return () => void p.map.off("move", onMove);
  }, [p.map, boatShown]);
  const popovers: Popover[] = [];
  if (p.boat) {
    const at = p.map.project([p.boat.lon, p.boat.lat]);
    popovers.push({ kind: "boat", x: at.x, y: at.y, state: p.boat });
  }
  // The line's own pop-over shows beside a pinned one; beside one that merely opened it gives way.
  if (line && (!p.boat || p.pinned)) popovers.push(line);
  if (popovers.length === 0) return null;
  return (
    <>
      {popovers.map((popover) => (
        <RoutePopover
          key={popover.kind}
          popover={popover}
          size={size}
          context={p.context}
          pinned={p.pinned}
          onPin={p.onPin}
          onEnter={p.onEnter}
          onLeave={p.onLeave}
          boxRef={popover.kind === "line" ? box : undefined}
          dotRef={popover.kind === "line" ? dot : undefined}
        />
      ))}
    </>
  );
}
