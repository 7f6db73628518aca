// The toolbar's route controls in VR mode: route (or stop), the quick route panel and the
// projections.
import type { Ref } from "react";
import { translate } from "../../i18n/messages";
import { Group, Icon } from "../Toolbar";

const icons = {
  route: "M3 13c2-6 4-1 6-6s3-3 4-4M3 13h.01M13 3h.01",
  settings: "M3 4h10M3 8h10M3 12h10M6 2.5v3M10 6.5v3M5 10.5v3",
  projections: "M3 13L13 3M3 13l6-9M3 13l9-5M11 3h2v2",
};

export function RouteButtons(p: {
  routing: boolean;
  canRoute: boolean;
  goTitle: string;
  onRoute: () => void;
  quickOpen: boolean;
  onQuick: () => void;
  quickButton: Ref<HTMLButtonElement>;
  // Absent on a device whose pointer cannot hover.
  projections?: { on: boolean; hasStart: boolean; onToggle: () => void };
}) {
  const proj = p.projections;
  return (
    <Group name="tb-route">
      <button
        type="button"
        className={`icon${p.routing ? " pulsing" : ""}`}
        aria-label={translate("toolbar.route")}
        aria-pressed={p.routing}
        disabled={!p.routing && !p.canRoute}
        data-tip={translate("toolbar.routeTip", { title: p.goTitle })}
        onClick={p.onRoute}
      >
        <Icon d={icons.route} />
      </button>
      <button
        ref={p.quickButton}
        type="button"
        className="icon"
        aria-label={translate("toolbar.routeSettings")}
        aria-pressed={p.quickOpen}
        data-tip={translate("toolbar.routeSettingsTip")}
        onClick={p.onQuick}
      >
        <Icon d={icons.settings} />
      </button>
      {proj && (
        <button
          type="button"
          className="icon"
          aria-label={translate("projections.button")}
          aria-pressed={proj.on}
          data-tip={translate(!proj.on ? "projections.tipOff" : proj.hasStart ? "projections.tipOn" : "projections.tipNoStart")}
          onClick={proj.onToggle}
        >
          <Icon d={icons.projections} />
        </button>
      )}
    </Group>
  );
}
