// Whether the open route is out of date: the router's inputs now against those it was asked with.
// A route asked from a point of the map keeps its own start, departure and boat state.

type Setup = Record<string, unknown>;

const near = (a: unknown, b: unknown): boolean => {
  const p = a as { lat?: number; lon?: number } | null | undefined;
  const q = b as { lat?: number; lon?: number } | null | undefined;
  if (!p || !q) return !p && !q;
  return Math.abs((p.lat ?? 0) - (q.lat ?? 0)) < 1e-6 && Math.abs((p.lon ?? 0) - (q.lon ?? 0)) < 1e-6;
};

const viaKey = (via: unknown): string =>
  JSON.stringify(
    (Array.isArray(via) ? via : []).map((w: { lat?: number; lon?: number; gate?: number; passed?: boolean }) => [
      Math.round((w.lat ?? 0) * 1e6),
      Math.round((w.lon ?? 0) * 1e6),
      w.gate ?? null,
      w.passed === true,
    ]),
  );

const or = <T>(v: unknown, fallback: T): unknown => (v === undefined || v === null ? fallback : v);
const same = (a: unknown, b: unknown): boolean => JSON.stringify(a) === JSON.stringify(b);

// The inputs that differ, by name; none means the route is current.
export function changedInputs(saved: Setup, now: Setup): string[] {
  const fromHere = saved.fromHere === true;
  const out: string[] = [];
  const sb = (saved.boat ?? {}) as Record<string, unknown>;
  const nb = (now.boat ?? {}) as Record<string, unknown>;
  const checks: [string, boolean][] = [
    ["from", fromHere || near(saved.from, now.from)],
    ["dest", near(saved.dest, now.dest)],
    ["days", saved.days === now.days],
    ["boat", sb.boat === nb.boat && sb.opt === nb.opt],
    ["sail", fromHere || sb.sail === nb.sail],
    ["tack", fromHere || sb.tack === nb.tack],
    ["stamina", fromHere || sb.stamina === nb.stamina],
    ["steps", saved.steps === now.steps],
    ["staminaOff", (saved.staminaOff === true) === (now.staminaOff === true)],
    ["departure", fromHere || or(saved.departure, null) === or(now.departure, null)],
    ["via", viaKey(saved.via) === viaKey(now.via)],
    ["substep", or(saved.substep, 60) === or(now.substep, 60)],
    ["box", or(saved.box, 20) === or(now.box, 20)],
    ["resolution", or(saved.resolution, "l") === or(now.resolution, "l")],
    ["night", same(or(saved.night, null), or(now.night, null))],
    ["destAfter", or(saved.destAfter, null) === or(now.destAfter, null)],
    ["model", or(saved.model, "gfs") === or(now.model, "gfs")],
    ["race", or(saved.race || null, null) === or(now.race || null, null)],
    // 3 is the default step and counts as unset.
    ["windStep", or(saved.windStep, 3) === or(now.windStep, 3)],
  ];
  for (const [name, ok] of checks) if (!ok) out.push(name);
  return out;
}

// A newer run of the route's model is in: the chosen model is the route's, and its newest run has a
// later cycle than the one the route read.
export function newerRunIn(
  route: { model?: string; cycle?: string } | null | undefined,
  chosenModel: string,
  newest: { model: string; cycle: number } | null,
): boolean {
  if (!route?.cycle || !newest) return false;
  const model = route.model || "gfs";
  if (model !== chosenModel || newest.model !== chosenModel) return false;
  const compact = /^(\d{4})(\d{2})(\d{2})(\d{2})$/.exec(route.cycle);
  const cycle = compact
    ? Date.UTC(Number(compact[1]), Number(compact[2]) - 1, Number(compact[3]), Number(compact[4]))
    : Date.parse(route.cycle);
  return Number.isFinite(cycle) && newest.cycle > cycle;
}
