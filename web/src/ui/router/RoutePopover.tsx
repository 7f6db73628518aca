// The pop-over of the open route: the boat's state at the displayed time, or at the point of the
// line under the pointer. It opens to the right of the point, to its left near the right edge, and
// below it near the top.
import { translate } from "../../i18n/messages";
import { popoverLines, type PopoverContext } from "../../route/popover_text";
import type { Popover } from "./use_held";

export interface RoutePopoverProps {
  popover: Popover;
  size: { width: number; height: number };
  context: PopoverContext;
  pinned: boolean;
  onPin: (on: boolean) => void;
  onEnter: () => void;
  onLeave: () => void;
}

export function RoutePopover(p: RoutePopoverProps) {
  const { x, y, state, kind } = p.popover;
  const text = popoverLines(state, p.context);
  const left = x > p.size.width - 330 && x > p.size.width / 2;
  const below = y < 190;
  const style = {
    left: `${left ? x - 14 : x + 14}px`,
    top: `${below ? y + 14 : y - 14}px`,
    transform: `translate(${left ? "-100%" : "0"}, ${below ? "0" : "-100%"})`,
  };
  return (
    <>
      {kind === "line" && <div className="route-hover-dot" style={{ left: `${x}px`, top: `${y}px` }} />}
      {/* biome-ignore lint/a11y/noStaticElementInteractions: hovering keeps the pop-over open; it holds no action of its own but the pin. */}
      <div className={`route-popover ${kind}`} style={style} onMouseEnter={p.onEnter} onMouseLeave={p.onLeave}>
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
