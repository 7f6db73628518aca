// The route summary's run and night texts.
import { translate } from "../i18n/messages";
import { fieldsOf, hourUtc, span, type Zone } from "../units/formats";
import { showDistance } from "../units/show";
import type { Units } from "../units/units";
import { parseCycle, shortName } from "../weather/runs";
import { sectors } from "../router/body";
import type { RouteAnswer, RouteRun } from "./answer";

const pad2 = (n: number): string => String(n).padStart(2, "0");
const hhmm = (ms: number, zone: Zone): string => {
  const f = fieldsOf(ms, zone);
  return `${pad2(f.hour)}:${pad2(f.minute)}`;
};

// The model and its first cycle, then each newer cycle the route took up and from when.
export function runText(run: RouteRun | null, zone: Zone): string {
  if (!run) return "";
  const segments = run.segments ?? [];
  const first = parseCycle(segments[0]?.cycle ?? run.cycle);
  const parts = [`${shortName(run.model ?? "gfs", undefined)} ${hourUtc(first)}`];
  let newest = first;
  for (const s of segments.slice(1)) {
    const c = parseCycle(s.cycle);
    if (!(c > newest)) continue;
    newest = c;
    parts.push(translate("details.runFrom", { cycle: `${pad2(fieldsOf(c, "utc").hour)}Z`, time: hhmm(Date.parse(s.from), zone) }));
  }
  return parts.join(", ");
}

export interface NightCost {
  minutes?: number;
  arrives?: boolean;
  toGo?: number;
}

// The night line: its first window and what it costs the route, with the orders and sail changes
// left in it as its title; null without a night.
export function nightLine(a: RouteAnswer, units: Units): { text: string; title: string } | null {
  const night = a.night as
    | (RouteAnswer["night"] & { orders?: number | null; cost?: NightCost; ordersInside?: number; sailChangesInside?: number })
    | undefined;
  const w = night?.windows?.[0];
  if (!night || !w) return null;
  const dist = (nm: number): string => showDistance(nm * 1852, units.distance);
  const cost = night.cost;
  let said = "";
  if (cost) {
    if (cost.arrives === false) {
      said = translate("details.nightShort", { dist: dist(cost.toGo ?? 0) });
      if (night.orders !== undefined && night.orders !== null) said += translate("details.nightMoreOrders");
    } else if (cost.toGo === undefined) {
      const m = cost.minutes ?? 0;
      if (m > 1) said = translate("details.nightCosts", { span: span(m) });
      else if (m < -1) said = translate("details.nightFaster", { span: span(-m) });
      else said = translate("details.nightFree");
    } else said = cost.toGo > 0.1 ? translate("details.nightFurther", { dist: dist(cost.toGo) }) : translate("details.nightFree");
  }
  const times = `${hhmm(Date.parse(w.from), units.time)} → ${hhmm(Date.parse(w.to), units.time)}`;
  return {
    text: `☾ ${times}${said ? ` · ${said}` : ""}`,
    title: translate("details.nightTitle", { orders: night.ordersInside ?? 0, sails: night.sailChangesInside ?? 0 }),
  };
}

const clock = (minutes: number): string => `${pad2(Math.floor(minutes / 60) % 24)}:${pad2(minutes % 60)}`;

// The router's settings a route was computed with, from its stored setup.
export function settingsLine(setup: Record<string, unknown>, stepsWords: (steps: string) => string): string {
  const num = (v: unknown, d: number): number => (typeof v === "number" && Number.isFinite(v) ? v : d);
  const parts = [translate("details.set.steps", { steps: stepsWords(typeof setup.steps === "string" ? setup.steps : "progressive") })];
  const substep = num(setup.substep, 60);
  if (substep !== 60) parts.push(translate("details.set.substep", { every: translate("router.minutes", { n: substep }) }));
  if (num(setup.windStep, 3) === 1) parts.push(translate("details.set.hourly"));
  const box = num(setup.box, 20);
  parts.push(translate("details.set.box", { box: box >= 180 ? translate("details.set.noBox") : `${box}°` }));
  const res = typeof setup.resolution === "string" && setup.resolution in sectors ? setup.resolution : "l";
  parts.push(
    translate("details.set.resolution", {
      resolution: translate("details.set.sectors", { key: res.toUpperCase(), n: sectors[res as keyof typeof sectors] }),
    }),
  );
  if (setup.newestWind) parts.push(translate("details.set.newestWind"));
  const night = setup.night as { from?: number; to?: number; orders?: number | null } | undefined;
  if (night && typeof night.from === "number" && typeof night.to === "number") {
    const orders =
      night.orders === null || night.orders === undefined
        ? translate("details.set.anyOrders")
        : night.orders === 0
          ? translate("details.set.noOrder")
          : translate("details.set.orders", { n: night.orders });
    parts.push(translate("details.set.night", { night: `${clock(night.from)} → ${clock(night.to)}, ${orders}` }));
  }
  parts.push(translate(setup.staminaOff ? "details.set.staminaOff" : "details.set.staminaOn"));
  const boat = (setup.boat ?? {}) as { sail?: string; tack?: string };
  const sail = !boat.sail || boat.sail === "auto" ? translate("details.set.auto") : translate(`sail.${boat.sail}`);
  const tack = !boat.tack || boat.tack === "auto" ? translate("details.set.auto") : translate(`details.set.${boat.tack}`);
  parts.push(translate("details.set.boat", { sail, tack }));
  if (setup.fromHere) parts.push(translate("details.set.fromHere"));
  return parts.join(" · ");
}
