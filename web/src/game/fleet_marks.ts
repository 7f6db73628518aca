// The fleet's hulls as map features, kept from one answer to the next: a boat drawn as before keeps
// its feature, and the map's source is told only what changed (a fleet asked again at each of the
// player's calculations is mostly the same boats in the same places).
import type { GeoJSONFeatureDiff, GeoJSONSourceDiff } from "maplibre-gl";
import { arrived, classColour, classOf, layerOf, type FleetBoat } from "./fleet";

export interface MarkProps {
  id: string;
  colour: string;
  heading: number;
  arrived: boolean;
  layer: number;
  found: boolean;
}

export type Mark = GeoJSON.Feature<GeoJSON.Point, MarkProps> & { id: number };

// What the source is to be given: nothing, all the marks again, or the changes.
export type MarkChanges =
  | { kind: "none" }
  | { kind: "all"; data: GeoJSON.FeatureCollection<GeoJSON.Point, MarkProps> }
  | { kind: "diff"; diff: GeoJSONSourceDiff; changed: number };

const drawnKeys = ["colour", "heading", "arrived", "layer", "found"] as const;

function propsOf(b: FleetBoat, found: string | null): MarkProps {
  return {
    id: b.userId,
    colour: classColour[classOf(b)],
    heading: b.heading ?? 0,
    arrived: arrived(b),
    layer: layerOf(b, found),
    found: b.userId === found,
  };
}

const markOf = (id: number, b: FleetBoat, properties: MarkProps): Mark => ({
  type: "Feature",
  id,
  properties,
  geometry: { type: "Point", coordinates: [b.lon, b.lat] },
});

export class FleetMarks {
  // By the boat's id (and, for a boat the answer names twice, its turn), each with a feature id of
  // its own that the source's changes name it by.
  private marks = new Map<string, Mark>();
  private next = 0;

  get size(): number {
    return this.marks.size;
  }

  // Forgets what was drawn: the next changes give every mark.
  reset(): void {
    this.marks.clear();
  }

  collection(): GeoJSON.FeatureCollection<GeoJSON.Point, MarkProps> {
    return { type: "FeatureCollection", features: [...this.marks.values()] };
  }

  // Takes the boats to draw now; gives what the source needs to draw them.
  changes(boats: readonly FleetBoat[], found: string | null): MarkChanges {
    const first = this.marks.size === 0;
    const kept = new Map<string, Mark>();
    const add: Mark[] = [];
    const update: GeoJSONFeatureDiff[] = [];
    let turns: Map<string, number> | null = null;
    for (const b of boats) {
      let key = b.userId;
      if (kept.has(key)) {
        turns ??= new Map();
        const turn = (turns.get(key) ?? 1) + 1;
        turns.set(key, turn);
        key = `${b.userId}\u0000${turn}`;
      }
      const props = propsOf(b, found);
      const old = this.marks.get(key);
      if (!old) {
        const mark = markOf(this.next++, b, props);
        kept.set(key, mark);
        add.push(mark);
        continue;
      }
      const [lon, lat] = old.geometry.coordinates;
      const moved = lon !== b.lon || lat !== b.lat;
      const set = drawnKeys.filter((k) => old.properties[k] !== props[k]).map((k) => ({ key: k, value: props[k] }));
      if (!moved && set.length === 0) {
        kept.set(key, old);
        continue;
      }
      const mark = markOf(old.id, b, props);
      kept.set(key, mark);
      update.push({
        id: old.id,
        ...(moved ? { newGeometry: mark.geometry } : {}),
        ...(set.length > 0 ? { addOrUpdateProperties: set } : {}),
      });
    }
    const remove: number[] = [];
    for (const [key, mark] of this.marks) if (!kept.has(key)) remove.push(mark.id);
    this.marks = kept;
    // No boat left, or none drawn before: the whole (short or fresh) collection in one.
    if (kept.size === 0) return first ? { kind: "none" } : { kind: "all", data: this.collection() };
    if (first) return { kind: "all", data: this.collection() };
    const changed = add.length + update.length + remove.length;
    if (changed === 0) return { kind: "none" };
    // The map weighs each change against each of its tiles: past a quarter of the boats, the whole
    // collection again costs it less.
    if (changed * 4 > kept.size) return { kind: "all", data: this.collection() };
    const diff: GeoJSONSourceDiff = {};
    if (remove.length > 0) diff.remove = remove;
    if (add.length > 0) diff.add = add;
    if (update.length > 0) diff.update = update;
    return { kind: "diff", diff, changed };
  }
}
