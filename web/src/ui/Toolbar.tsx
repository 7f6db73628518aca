// The toolbar: the row of control groups at the top of the heads-up display. A press on one of its
// buttons does not take the keyboard focus, so the page's keys act at once after a click.
import { useRef, type PointerEvent, type ReactNode } from "react";
import { translate } from "../i18n/messages";
import type { UpdateStatus } from "../shell/types";
import { AppMenu, type MenuEntry } from "./AppMenu";
import type { ThemeChoice } from "./theme";
import { TooltipView, useTooltip } from "./Tooltip";

export function keepFocus(event: PointerEvent<HTMLElement>): void {
  if (event.button !== 0) return;
  const button = (event.target as Element).closest("button");
  if (!button) return;
  event.preventDefault();
  const active = document.activeElement;
  const text =
    active instanceof HTMLTextAreaElement || (active instanceof HTMLInputElement && active.type !== "range" && active.type !== "checkbox");
  if (text) (active as HTMLElement).blur();
}

export function Group({ name, label, children }: { name: string; label?: string; children: ReactNode }) {
  return (
    // biome-ignore lint/a11y/useSemanticElements: a toolbar's group of buttons, not a form's <fieldset>.
    <div className={`tb-group ${name}`} role="group" aria-label={label}>
      {children}
    </div>
  );
}

export function Icon({ d }: { d: string }) {
  return (
    <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
      <path d={d} fill="none" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

const icons = {
  side: "M2 3h12v10H2zM10 3v10",
  help: "M6 6a2 2 0 1 1 3 1.7c-.7.4-1 .8-1 1.6M8 12v.5",
  weather: "M4 11h7a3 3 0 0 0 0-6 4 4 0 0 0-7.5 1A2.5 2.5 0 0 0 4 11z",
  sail: "M8 2v11M8 2l5 9H8M3 13h10",
  auto: "M8 2a6 6 0 1 0 0 12V2z",
  light: "M8 5a3 3 0 1 0 0 6 3 3 0 0 0 0-6zM8 1v2M8 13v2M1 8h2M13 8h2",
  dark: "M12 10A5 5 0 0 1 6 4a5 5 0 1 0 6 6z",
  beer: "M4 4h6v9H4zM10 6h2v4h-2M5 2.5h4",
};

export interface ToolbarProps {
  mode: "weather" | "vr" | null;
  appMenu: boolean;
  onMenu: (entry: MenuEntry) => void;
  theme: ThemeChoice;
  onTheme: () => void;
  onMode: (mode: "weather" | "vr") => void;
  sideOpen: boolean;
  onSide: () => void;
  onHelp: () => void;
  update: UpdateStatus | null;
  onUpdate: () => void;
  beer?: boolean;
  onBeer?: () => void;
  // After the other groups: the lab plugins' tools, then the wrong-sail alarm's chip in VR mode.
  lab?: ReactNode;
  alarm?: { state: "ringing" | "stopped" | "snoozed"; chip: ReactNode } | null;
  children?: ReactNode;
}

export function Toolbar(p: ToolbarProps) {
  const bar = useRef<HTMLDivElement>(null);
  const tip = useTooltip(bar);
  const vr = p.mode !== "weather";
  const themeTip = { auto: "toolbar.themeAuto", light: "toolbar.themeLight", dark: "toolbar.themeDark" }[p.theme];
  const available = p.update?.available;
  const alarm = vr && p.mode !== null ? p.alarm : null;
  return (
    <div
      ref={bar}
      className={`toolbar panel${alarm ? ` alarm-${alarm.state}` : ""}`}
      role="toolbar"
      aria-label={translate("toolbar.name")}
      onPointerDown={keepFocus}
    >
      {p.appMenu && (
        <Group name="tb-menu">
          <AppMenu onChoose={p.onMenu} />
        </Group>
      )}
      {p.children}
      <Group name="tb-panels">
        <button
          type="button"
          className="icon"
          aria-label={translate("toolbar.sidePanel")}
          aria-pressed={p.sideOpen}
          data-tip={translate(vr ? "toolbar.sidePanelVr" : "toolbar.sidePanelWeather")}
          onClick={p.onSide}
        >
          <Icon d={icons.side} />
        </button>
        <button
          type="button"
          className="icon"
          aria-label={translate("toolbar.help")}
          data-tip={translate("toolbar.helpTip")}
          onClick={p.onHelp}
        >
          <Icon d={icons.help} />
        </button>
      </Group>
      <Group name="tb-modes">
        <button
          type="button"
          className="mode-badge"
          aria-label={translate("toolbar.weatherMode")}
          aria-pressed={p.mode === "weather"}
          data-tip={translate("toolbar.weatherModeTip")}
          onClick={() => p.onMode("weather")}
        >
          <Icon d={icons.weather} />
        </button>
        <button
          type="button"
          className="mode-badge"
          aria-label={translate("toolbar.vrMode")}
          aria-pressed={p.mode === "vr"}
          data-tip={translate("toolbar.vrModeTip")}
          onClick={() => p.onMode("vr")}
        >
          <Icon d={icons.sail} />
        </button>
        <button type="button" className="icon" aria-label={translate("toolbar.theme")} data-tip={translate(themeTip)} onClick={p.onTheme}>
          <Icon d={icons[p.theme]} />
        </button>
        {p.beer && (
          <button
            type="button"
            className="icon beer-badge"
            aria-label={translate("beer.badge")}
            data-tip={translate("beer.badgeTip")}
            onClick={p.onBeer}
          >
            <Icon d={icons.beer} />
          </button>
        )}
        {available && (
          <button
            type="button"
            className="update-badge"
            aria-label={translate("toolbar.update", { version: available.version })}
            data-tip={translate("toolbar.updateTip", { version: available.version })}
            onClick={p.onUpdate}
          >
            <span className="glow-dot" aria-hidden="true" />
            {available.version}
          </button>
        )}
      </Group>
      {p.lab}
      {alarm?.chip}
      <TooltipView shown={tip} />
    </div>
  );
}
