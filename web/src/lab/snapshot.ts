// The frozen state handed to plugins. It is rebuilt only when one of its inputs changes, and every
// member that did not change keeps its identity, so that a plugin can compare members with ===.

export interface OpenRouteInput {
  id: string;
  serverId: string | null;
  request: unknown;
  response: unknown;
  model: string | null;
  cycle: string | null;
}

export interface SnapshotInputs {
  race: { id: string; name: string } | null;
  boat: object | null;
  routes: readonly { id: string; name: string; color: string }[];
  openRoute: OpenRouteInput | null;
  time: string;
  theme: "light" | "dark";
  units: object;
  model: string;
  cycle: string | null;
  boatOptions: string;
  mode: "vr" | "weather";
}

export type LabSnapshot = Readonly<SnapshotInputs>;

function deepFreeze<T>(value: T): T {
  if (value !== null && typeof value === "object" && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const inner of Object.values(value)) deepFreeze(inner);
  }
  return value;
}

const sameRoute = (a: OpenRouteInput, b: OpenRouteInput): boolean =>
  a.id === b.id &&
  a.serverId === b.serverId &&
  a.request === b.request &&
  a.response === b.response &&
  a.model === b.model &&
  a.cycle === b.cycle;

const sameRace = (a: SnapshotInputs["race"], b: SnapshotInputs["race"]): boolean =>
  a === b || (a !== null && b !== null && a.id === b.id && a.name === b.name);

const sameOpen = (a: OpenRouteInput | null, b: OpenRouteInput | null): boolean => a === b || (a !== null && b !== null && sameRoute(a, b));

// The members compared as they are: texts and source objects.
const plainKeys = ["boat", "time", "theme", "units", "model", "cycle", "boatOptions", "mode"] as const;
const plainSame = (a: SnapshotInputs, b: SnapshotInputs): boolean => plainKeys.every((k) => a[k] === b[k]);

const sameRoutes = (a: SnapshotInputs["routes"], b: SnapshotInputs["routes"]): boolean =>
  a.length === b.length && a.every((r, i) => r.id === b[i].id && r.name === b[i].name && r.color === b[i].color);

export class SnapshotBuilder {
  private copies = new WeakMap<object, unknown>();
  private last: SnapshotInputs | null = null;
  private shown: LabSnapshot | null = null;

  get current(): LabSnapshot | null {
    return this.shown;
  }

  // A frozen deep copy of a source object, made once per object.
  private copy<T>(source: T): T {
    if (source === null || typeof source !== "object") return source;
    const known = this.copies.get(source);
    if (known !== undefined) return known as T;
    let made: T;
    try {
      made = structuredClone(source);
    } catch {
      made = JSON.parse(JSON.stringify(source)) as T;
    }
    deepFreeze(made);
    this.copies.set(source, made);
    return made;
  }

  // The snapshot for these inputs: the last one when nothing changed, else a new one that keeps the
  // unchanged members of the last.
  offer(next: SnapshotInputs): { snapshot: LabSnapshot; changed: boolean; timeChanged: boolean } {
    const last = this.last;
    const old = this.shown;
    const race = last !== null && sameRace(last.race, next.race);
    const routes = last !== null && sameRoutes(last.routes, next.routes);
    const open = last !== null && sameOpen(last.openRoute, next.openRoute);
    if (last && old && race && routes && open && plainSame(last, next)) return { snapshot: old, changed: false, timeChanged: false };
    const snapshot: LabSnapshot = Object.freeze({
      race: old && race ? old.race : next.race && Object.freeze({ id: next.race.id, name: next.race.name }),
      boat: this.copy(next.boat),
      routes: old && routes ? old.routes : Object.freeze(next.routes.map((r) => Object.freeze({ id: r.id, name: r.name, color: r.color }))),
      openRoute:
        old && open
          ? old.openRoute
          : next.openRoute &&
            Object.freeze({ ...next.openRoute, request: this.copy(next.openRoute.request), response: this.copy(next.openRoute.response) }),
      time: next.time,
      theme: next.theme,
      units: this.copy(next.units),
      model: next.model,
      cycle: next.cycle,
      boatOptions: next.boatOptions,
      mode: next.mode,
    });
    this.last = next;
    this.shown = snapshot;
    return { snapshot, changed: true, timeChanged: old === null || old.time !== next.time };
  }
}
