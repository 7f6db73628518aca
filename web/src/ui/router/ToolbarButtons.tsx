// The toolbar's sailing controls in VR mode, in their order: the races, following the game, the
// fleet, the route (or its stop), the quick route panel, the projections where a pointer can hover,
// and centring on the boat.
import type { Ref } from "react";
import { translate } from "../../i18n/messages";
import { Group, Icon } from "../Toolbar";
import { canHover } from "../Tooltip";

const icons = {
  races: "M4 14V2M4 2h8l-2 3 2 3H4",
  follow: "M8 2l5 12-5-3-5 3z",
  route: "M3 13c2-6 4-1 6-6s3-3 4-4M3 13h.01M13 3h.01",
  settings: "M3 4h10M3 8h10M3 12h10M6 2.5v3M10 6.5v3M5 10.5v3",
  centre: "M8 1v3M8 12v3M1 8h3M12 8h3M8 5a3 3 0 1 0 0 6 3 3 0 0 0 0-6z",
  fleet: "M2 11h6l-1.5 2.5h-3zM5 11V5l3 4H5M10 8h4l-1 1.5h-2zM12 8V4l2 3h-2",
  projections: "M3 13L13 3M3 13l6-9M3 13l9-5M11 3h2v2",
};

export function racesTip(raceId: string | null, raceName: string | null): string {
  if (!raceId) return translate("toolbar.racesTipNone");
  return translate("toolbar.racesTip", { race: raceName ?? raceId });
}

export function centreTip(hasStart: boolean): string {
  return translate(hasStart ? "toolbar.centreTip" : "toolbar.centreOff");
}

export function VrButtons(p: {
  raceId: string | null;
  raceName: string | null;
  onRaces: () => void;
  following: boolean;
  gameBoat: boolean;
  followTitle: string;
  onFollow: () => void;
  // The fleet from the game: shown or hidden, how many boats it holds, and its tooltip.
  fleet: { on: boolean; count: number; title: string; onToggle: () => void };
  routing: boolean;
  canRoute: boolean;
  goTitle: string;
  onRoute: () => void;
  quickOpen: boolean;
  onQuick: () => void;
  quickButton: Ref<HTMLButtonElement>;
  hasStart: boolean;
  onCentre: () => void;
  // Absent on a device whose pointer cannot hover.
  projections?: { on: boolean; hasStart: boolean; onToggle: () => void };
}) {
  const proj = p.projections;
  return (
    <Group name="tb-vr">
      <button
        type="button"
        className="icon races-button"
        aria-label={translate("races.button")}
        data-tip={racesTip(p.raceId, p.raceName)}
        onClick={p.onRaces}
      >
        <Icon d={icons.races} />
      </button>
      <button
        type="button"
        className={`icon follow-button${p.following && !p.gameBoat ? " warning" : ""}`}
        aria-label={translate("toolbar.follow")}
        aria-pressed={p.following}
        data-tip={translate("toolbar.followTip", { title: p.followTitle })}
        onClick={p.onFollow}
      >
        <Icon d={icons.follow} />
      </button>
      <button
        type="button"
        className={`icon fleet-button${!p.following ? " faded" : p.fleet.on && p.fleet.count === 0 ? " warning" : ""}`}
        aria-label={translate("fleet.button")}
        aria-pressed={p.following && p.fleet.on && p.fleet.count > 0}
        data-tip={p.fleet.title}
        onClick={p.fleet.onToggle}
      >
        <Icon d={icons.fleet} />
      </button>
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
      {canHover() && proj && (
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
      <button
        type="button"
        className="icon"
        aria-label={translate("toolbar.centre")}
        disabled={!p.hasStart}
        data-tip={centreTip(p.hasStart)}
        onClick={p.onCentre}
      >
        <Icon d={icons.centre} />
      </button>
    </Group>
  );
}
