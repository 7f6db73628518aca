// A held copy of a saved route: the API keeps only its last few routes, so a view that needs the
// route there asks for it again, silently, with the same inputs, start and run, and no isochrones.
import { ApiError, sendJson } from "../api/http";
import { settingsObject, sectors } from "../router/body";
import type { RouteAnswer } from "./answer";

// The held-route-gone error: a 404 that says so.
export const isHeldGone = (e: unknown): boolean => e instanceof ApiError && e.status === 404 && e.message.includes("no longer held");

const cycleKeyOf = (rfc: string): string => rfc.replace(/[^0-9]/g, "").slice(0, 10);

export function heldCopyBody(setup: Record<string, unknown>, answer: RouteAnswer): Record<string, unknown> {
  const boat = (setup.boat ?? {}) as { boat?: string; opt?: string; sail?: string; tack?: string; stamina?: number };
  const body: Record<string, unknown> = { boat: boat.boat ?? answer.boat, options: boat.opt ?? answer.options, sail: boat.sail ?? "auto" };
  if (boat.tack === "port" || boat.tack === "starboard") body.tack = boat.tack;
  body.stamina = boat.stamina ?? 100;
  body.from = answer.from ?? setup.from;
  body.to = answer.to ?? setup.dest;
  // A length of "max" went as the run's remaining days: the route's own span covers what it sailed.
  const days = typeof setup.days === "number" ? setup.days : Math.ceil((answer.hours / 24) * 100) / 100 + 0.01;
  body.days = Math.min(16, Math.max(0.01, days));
  const res = typeof setup.resolution === "string" && setup.resolution in sectors ? (setup.resolution as keyof typeof sectors) : "l";
  const settings = settingsObject({
    steps: typeof setup.steps === "string" ? setup.steps : "progressive",
    substep: typeof setup.substep === "number" ? setup.substep : 60,
    wstep: typeof setup.windStep === "number" ? setup.windStep : 3,
    box: typeof setup.box === "number" ? setup.box : 20,
    res,
  });
  if (Object.keys(settings).length > 0) body.settings = settings;
  const night = setup.night as { orders?: number | null } | undefined;
  if (answer.night?.windows?.length) {
    body.night =
      typeof night?.orders === "number"
        ? { windows: answer.night.windows, orders: night.orders, compare: false }
        : { windows: answer.night.windows, compare: false };
  }
  if (setup.staminaOff === true) body.noStamina = true;
  const via = Array.isArray(setup.via) ? setup.via : [];
  if (via.length > 0) body.via = via;
  if (typeof setup.destAfter === "number") body.destAfter = setup.destAfter;
  if (typeof setup.race === "string") body.race = setup.race;
  body.time = answer.start;
  if (answer.run?.model && answer.run.model !== "gfs") body.model = answer.run.model;
  if (answer.run?.cycle) body.cycle = cycleKeyOf(answer.run.cycle);
  body.isochrones = "none";
  return body;
}

// The held id of each saved route, and the copies asked for: a second call while one is pending
// shares it; a failure gives nothing.
const held = new Map<string, string>();
const pending = new Map<string, Promise<string | null>>();

export const heldId = (routeId: string, answer: RouteAnswer): string => held.get(routeId) ?? answer.id;

export function heldCopy(routeId: string, setup: Record<string, unknown>, answer: RouteAnswer): Promise<string | null> {
  let p = pending.get(routeId);
  if (!p) {
    p = sendJson<{ id?: string }>("POST", "/api/route", heldCopyBody(setup, answer)).then(
      (a) => {
        pending.delete(routeId);
        if (!a?.id) return null;
        held.set(routeId, a.id);
        return a.id;
      },
      () => {
        pending.delete(routeId);
        return null;
      },
    );
    pending.set(routeId, p);
  }
  return p;
}

// Asks with the held id; on the held-route-gone error, once more with a new copy's id. Nothing when
// no copy can be made; other errors go to the caller.
export async function withHeld<T>(
  routeId: string,
  setup: Record<string, unknown>,
  answer: RouteAnswer,
  ask: (id: string) => Promise<T>,
  reading: () => void,
): Promise<T | null> {
  try {
    return await ask(heldId(routeId, answer));
  } catch (e) {
    if (!isHeldGone(e)) throw e;
  }
  reading();
  const id = await heldCopy(routeId, setup, answer);
  return id === null ? null : ask(id);
}
