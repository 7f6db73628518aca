// The map menu's texts: its header, and the title and disabled reason of its routing entries.
import { translate } from "../i18n/messages";
import type { MenuPoint } from "../router/variants";
import { position, shownTime, type Zone } from "../units/formats";
import type { Units } from "../units/units";

const whatKey = { route: "menu.whatRoute", iso: "menu.whatIso", best: "menu.whatBest", alt: "menu.whatAlt" } as const;

export interface MenuFacts {
  departure: number | null;
  following: boolean;
  routeState: boolean;
  zone: Zone;
}

export function menuHeader(p: MenuPoint, departure: number | null, units: Units): string {
  const where = `${position(p.lat, "lat", units.position)} ${position(p.lon, "lon", units.position)}`;
  const when =
    p.t !== null
      ? shownTime(p.t, units.time)
      : translate("menu.leaves", { when: departure !== null ? shownTime(departure, units.time) : translate("menu.now") });
  return `${where} · ${when}`;
}

export function routeFromHereTitle(p: MenuPoint, f: MenuFacts): string {
  let title: string;
  if (p.t !== null && p.kind !== "map")
    title = translate("menu.titleWhen", { what: translate(whatKey[p.kind]), when: shownTime(p.t, f.zone) });
  else if (f.departure !== null) title = translate("menu.titleDeparture", { when: shownTime(f.departure, f.zone) });
  else title = translate("menu.titleNow");
  if (f.routeState) title += translate("menu.routeState");
  if (f.following) title += translate("menu.following");
  return title;
}

// Why a routing entry cannot start now, or null.
export function routingBlocked(s: { hasDest: boolean; hasRun: boolean; routing: boolean }): string | null {
  if (!s.hasDest) return translate("menu.noDest");
  if (!s.hasRun) return translate("menu.noRuns");
  if (s.routing) return translate("menu.busy");
  return null;
}
