// The heads-up display's main panel: the mode's tabs; a click opens the panel on a tab, a click on
// the open tab closes it. The tabs' bodies come with their features.
import { useRef, type ReactNode } from "react";
import { translate } from "../i18n/messages";
import { TooltipView, useTooltip } from "./Tooltip";

export type HudTab = "weather" | "map" | "router" | "routes";
export const hudTabsOf = (vr: boolean): HudTab[] => (vr ? ["weather", "map", "router", "routes"] : ["weather", "map"]);

export function MainPanel(p: {
  vr: boolean;
  open: boolean;
  tab: HudTab;
  onTab: (t: HudTab) => void;
  onClose: () => void;
  onHelp: (t: HudTab) => void;
  children?: (t: HudTab) => ReactNode;
}) {
  const box = useRef<HTMLDivElement>(null);
  const tip = useTooltip(box);
  const tabs = hudTabsOf(p.vr);
  const tab = tabs.includes(p.tab) ? p.tab : "weather";
  const title = (t: HudTab): string => translate(`hud.tab.${t}`);
  return (
    <div ref={box} className={`main-panel panel${p.open ? " open" : ""}`}>
      <div className="tab-bar" role="tablist">
        {tabs.map((t) => (
          <button
            key={t}
            type="button"
            role="tab"
            aria-selected={p.open && t === tab}
            data-tip={p.open && t === tab ? translate("hud.tabOpenTip", { title: title(t) }) : title(t)}
            onClick={() => (p.open && t === tab ? p.onClose() : p.onTab(t))}
          >
            {title(t)}
          </button>
        ))}
        {p.open && (
          <>
            <button
              type="button"
              className="icon"
              aria-label={translate("hud.tabHelp", { tab: title(tab) })}
              data-tip={translate("hud.tabHelpTip", { tab: title(tab) })}
              onClick={() => p.onHelp(tab)}
            >
              ?
            </button>
            <button type="button" className="icon" aria-label={translate("hud.closePanel")} onClick={p.onClose}>
              ×
            </button>
          </>
        )}
      </div>
      {p.open && (
        <div className="tab-body" data-tab={tab}>
          {p.children?.(tab)}
        </div>
      )}
      <TooltipView shown={tip} />
    </div>
  );
}
