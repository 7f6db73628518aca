// The side panel: its mode's tabs, and a divider that a drag, the arrow keys, Home and a double
// click resize. Its tabs' bodies come with their features.
import { useEffect, useState, type KeyboardEvent, type PointerEvent, type ReactNode } from "react";
import { translate } from "../i18n/messages";
import { keys, write } from "../storage/keys";
import {
  clampSideHeight,
  clampSideWidth,
  dividerStep,
  firstSideHeight,
  isNarrow,
  sideFirstWidth,
  sideMaxHeight,
  sideMaxWidth,
  sideMinHeight,
  sideMinWidth,
} from "./layout";

export type SideTab = "route" | "day" | "polar" | "speeds" | "weather";
const tabTips: Partial<Record<SideTab, () => string>> = {
  route: () => translate("side.routeTip"),
  day: () => translate("side.dayTip"),
  polar: () => translate("side.polarTip"),
  speeds: () => translate("side.speedsTip"),
};
export const sideTabsOf = (vr: boolean): SideTab[] => (vr ? ["route", "day", "polar", "speeds"] : ["weather"]);

function useWindowSize(): { w: number; h: number } {
  const [size, setSize] = useState({ w: window.innerWidth, h: window.innerHeight });
  useEffect(() => {
    const resize = (): void => setSize({ w: window.innerWidth, h: window.innerHeight });
    window.addEventListener("resize", resize);
    return () => window.removeEventListener("resize", resize);
  }, []);
  return size;
}

export function SidePanel(p: {
  vr: boolean;
  tab: SideTab;
  onTab: (t: SideTab) => void;
  width: number | null;
  height: number | null;
  onSize: (width: number | null, height: number | null) => void;
  children?: ReactNode;
}) {
  const win = useWindowSize();
  const narrow = isNarrow(win.w);
  const width = clampSideWidth(p.width ?? sideFirstWidth, win.w);
  const height = p.height === null ? firstSideHeight(win.h) : clampSideHeight(p.height, win.h);

  const set = (size: number): void => {
    if (narrow) {
      const h = clampSideHeight(size, win.h);
      write(keys.sideHeight, h);
      p.onSize(p.width, h);
    } else {
      const w = clampSideWidth(size, win.w);
      write(keys.sideWidth, w);
      p.onSize(w, p.height);
    }
  };
  const reset = (): void => {
    write(keys.sideWidth, null);
    write(keys.sideHeight, null);
    p.onSize(narrow ? p.width : null, narrow ? null : p.height);
  };
  const drag = (event: PointerEvent<HTMLDivElement>): void => {
    if (event.button !== 0) return;
    const el = event.currentTarget;
    el.setPointerCapture(event.pointerId);
    const move = (e: globalThis.PointerEvent): void => set(narrow ? win.h - e.clientY : win.w - e.clientX);
    const up = (): void => {
      el.removeEventListener("pointermove", move);
      el.removeEventListener("pointerup", up);
    };
    el.addEventListener("pointermove", move);
    el.addEventListener("pointerup", up);
  };
  const key = (event: KeyboardEvent<HTMLDivElement>): void => {
    event.stopPropagation();
    if (event.key === "Home") {
      event.preventDefault();
      reset();
      return;
    }
    const step = dividerStep(event.key, event.shiftKey);
    if (step === null) return;
    event.preventDefault();
    set((narrow ? height : width) + step);
  };
  const tabs = sideTabsOf(p.vr);
  return (
    <aside className="side-panel panel" style={narrow ? { height } : { width }}>
      {/* biome-ignore lint/a11y/useSemanticElements: a focusable separator that moves is the window splitter pattern; an <hr> cannot be one. */}
      <div
        className="side-divider"
        role="separator"
        tabIndex={0}
        aria-label={translate("side.divider")}
        aria-orientation={narrow ? "horizontal" : "vertical"}
        aria-valuenow={Math.round(narrow ? height : width)}
        aria-valuemin={narrow ? sideMinHeight : sideMinWidth}
        aria-valuemax={Math.round(narrow ? sideMaxHeight(win.h) : sideMaxWidth(win.w))}
        onPointerDown={drag}
        onDoubleClick={reset}
        onKeyDown={key}
      />
      <div className="side-tabs" role="tablist">
        {tabs.map((t) => (
          <button key={t} type="button" role="tab" aria-selected={t === p.tab} title={tabTips[t]?.()} onClick={() => p.onTab(t)}>
            {translate(`side.${t}`)}
          </button>
        ))}
      </div>
      <div className="side-body" data-tab={p.tab}>
        {p.children}
      </div>
    </aside>
  );
}
