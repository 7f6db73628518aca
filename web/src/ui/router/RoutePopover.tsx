// The pop-over of the open route: the boat's state at the displayed time, or at the point of the
// line under the pointer. It opens to the right of the point, to its left near the right edge, and
// below it near the top.
import type { Ref } from "react";
import { translate } from "../../i18n/messages";
import { popoverLines, type PopoverContext } from "../../route/popover_text";
import { writeText } from "../write_text";
import type { Popover } from "./use_held";

type Size = { width: number; height: number };

export interface RoutePopoverProps {
  popover: Popover;
  size: Size;
  context: PopoverContext;
  pinned: boolean;
  onPin: (on: boolean) => void;
  onEnter: () => void;
  onLeave: () => void;
  // The line's pop-over and its dot, for the moves that write them in place.
  boxRef?: Ref<HTMLDivElement>;
  dotRef?: Ref<HTMLDivElement>;
}

// Where the pop-over stands beside its point. Opening to the left it is held by its right edge:
// held by its left one and moved over, it would be as narrow as the room right of the point, and
// its lines would wrap.
function placeOf(x: number, y: number, size: Size): { left: string; right: string; top: string; transform: string } {
  const left = x > size.width - 330 && x > size.width / 2;
  const below = y < 190;
  return {
    left: left ? "auto" : `${x + 14}px`,
    right: left ? `${size.width - x + 14}px` : "auto",
    top: `${below ? y + 14 : y - 14}px`,
    transform: below ? "none" : "translateY(-100%)",
  };
}

// The hover dot on the line's point.
const dotPlace = (x: number, y: number): { left: string; top: string } => ({ left: `${x}px`, top: `${y}px` });

// A pointer move along the line, written into the pop-over React last rendered instead of
// rendering it again: the texts and places a render would give. False when the box does not hold
// the rows a render would give, for a render to make them.
export function writeLinePopover(
  box: HTMLElement,
  dot: HTMLElement | null,
  popover: Popover,
  size: Size,
  context: PopoverContext,
): boolean {
  const text = popoverLines(popover.state, context);
  const title = box.firstElementChild?.firstElementChild;
  const rows = box.querySelector("dl")?.children;
  const run = box.lastElementChild;
  if (!title || !rows || !run || rows.length !== text.lines.length) return false;
  for (const [i, l] of text.lines.entries()) {
    const row = rows[i];
    if (!row?.firstElementChild || !row.lastElementChild) return false;
    writeText(row.firstElementChild, l.label);
    writeText(row.lastElementChild, l.value);
  }
  writeText(title, text.title);
  writeText(run, text.run);
  Object.assign(box.style, placeOf(popover.x, popover.y, size));
  if (dot) Object.assign(dot.style, dotPlace(popover.x, popover.y));
  return true;
}

export function RoutePopover(p: RoutePopoverProps) {
  const { x, y, state, kind } = p.popover;
  const text = popoverLines(state, p.context);
  const style = placeOf(x, y, p.size);
  return (
    <>
      {kind === "line" && <div className="route-hover-dot" ref={p.dotRef} style={dotPlace(x, y)} />}
      {/* biome-ignore lint/a11y/noStaticElementInteractions: hovering keeps the pop-over open; it holds no action of its own but the pin. */}
      <div className={`route-popover ${kind}`} ref={p.boxRef} style={style} onMouseEnter={p.onEnter} onMouseLeave={p.onLeave}>
        <div className="route-popover-title">
          <span>{text.title}</span>
          {kind === "boat" && (
            <button
              type="button"
              className={p.pinned ? "pinned" : ""}
              aria-pressed={p.pinned}
              title={translate(p.pinned ? "held.unpin" : "held.pin")}
              aria-label={translate(p.pinned ? "held.unpin" : "held.pin")}
              onClick={() => p.onPin(!p.pinned)}
            >
              <svg width="10" height="12" viewBox="0 0 10 12" aria-hidden="true">
                <path d="M2 0h6v1.5L7 2v3l2 2v1H5.6L5 12l-.6-4H1V7l2-2V2L2 1.5z" fill="currentColor" />
              </svg>
            </button>
          )}
        </div>
        <dl>
          {text.lines.map((l) => (
            <div key={l.label}>
              <dt>{l.label}</dt>
              <dd>{l.value}</dd>
            </div>
          ))}
        </dl>
        <div className="route-popover-run">{text.run}</div>
      </div>
    </>
  );
}
