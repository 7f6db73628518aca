// The highs and lows: the API's centres for the lead before the time, the one after and the next,
// filtered, then matched between the two leads of the bracket so that a centre that moves a little
// slides with the time while one that jumps fades out at its old place and in at its new one.
import { cycleKey } from "../units/formats";
import type { Units } from "../units/units";
import { isobarLabel } from "./isobar_labels";
import { hourMs, type Run } from "./runs";

export interface Centre {
  kind: string;
  lat: number;
  lon: number;
  hpa: number;
  persistence: number;
}

export interface ShownCentre extends Centre {
  opacity: number;
}

export const matchKm = 600;
const earthKm = 6371;
const rad = Math.PI / 180;

export function greatCircleKm(a: { lat: number; lon: number }, b: { lat: number; lon: number }): number {
  const dLat = (b.lat - a.lat) * rad;
  const dLon = (b.lon - a.lon) * rad;
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(a.lat * rad) * Math.cos(b.lat * rad) * Math.sin(dLon / 2) ** 2;
  return 2 * earthKm * Math.asin(Math.min(1, Math.sqrt(h)));
}

// The lead before the time (a), the next (b), the one after, and the share of b, within the run.
export function leadPosition(run: Run, time: number): { a: number; b: number | null; after: number | null; mix: number } | null {
  const leads = run.leads;
  if (leads.length === 0) return null;
  const first = leads[0] as number;
  const last = leads[leads.length - 1] as number;
  const h = Math.min(last, Math.max(first, (time - run.cycle) / hourMs));
  let i = 0;
  while (i + 1 < leads.length && (leads[i + 1] as number) <= h) i++;
  const a = leads[i] as number;
  const b = leads[i + 1] ?? null;
  const after = leads[i + 2] ?? null;
  return { a, b, after, mix: b === null ? 0 : (h - a) / (b - a) };
}

// Centres left out: within 1° of a regional grid's edge, beyond ±80°, or on land when asked.
export function keptCentres(
  list: Centre[],
  box: { west: number; east: number; south: number; north: number } | null,
  onLand: ((lon: number, lat: number) => boolean) | null,
): Centre[] {
  return list.filter((c) => {
    if (!Number.isFinite(c.lat) || !Number.isFinite(c.lon) || Math.abs(c.lat) > 80) return false;
    if (box) {
      const lon = box.west + ((((c.lon - box.west) % 360) + 360) % 360);
      if (lon < box.west + 1 || lon > box.east - 1 || c.lat < box.south + 1 || c.lat > box.north - 1) return false;
    }
    return !onLand?.(c.lon, c.lat);
  });
}

const shortLon = (from: number, to: number): number => {
  let d = to - from;
  while (d > 180) d -= 360;
  while (d < -180) d += 360;
  return d;
};

const wrapLon = (lon: number): number => ((((lon + 180) % 360) + 360) % 360) - 180;

// The centres shown between lead a's and lead b's at the share mix of b.
export function matchCentres(a: Centre[] | null, b: Centre[] | null, mix: number): ShownCentre[] {
  if (!a) return [];
  if (!b || mix <= 0) return a.map((c) => ({ ...c, opacity: 1 }));
  const taken = new Set<number>();
  const out: ShownCentre[] = [];
  for (const ca of a) {
    let best = -1;
    let bestKm = matchKm;
    b.forEach((cb, j) => {
      if (taken.has(j) || (cb.kind === "H") !== (ca.kind === "H")) return;
      const km = greatCircleKm(ca, cb);
      if (km <= bestKm) {
        bestKm = km;
        best = j;
      }
    });
    const cb = b[best];
    if (!cb) {
      out.push({ ...ca, opacity: 1 - mix });
      continue;
    }
    taken.add(best);
    const from = mix < 0.5 ? ca : cb;
    out.push({
      kind: from.kind,
      persistence: from.persistence,
      lat: ca.lat + (cb.lat - ca.lat) * mix,
      lon: wrapLon(ca.lon + shortLon(ca.lon, cb.lon) * mix),
      hpa: ca.hpa + (cb.hpa - ca.hpa) * mix,
      opacity: 1,
    });
  }
  b.forEach((cb, j) => {
    if (!taken.has(j)) out.push({ ...cb, opacity: mix });
  });
  return out.filter((c) => c.opacity > 0);
}

export function centreFeatures(centres: ShownCentre[], unit: Units["pressure"]): GeoJSON.FeatureCollection {
  return {
    type: "FeatureCollection",
    features: centres.map((c) => ({
      type: "Feature",
      properties: {
        kind: c.kind === "H" ? "H" : "L",
        text: isobarLabel(c.hpa, unit),
        opacity: c.opacity,
        persistence: Number.isFinite(c.persistence) ? c.persistence : 0,
      },
      geometry: { type: "Point", coordinates: [c.lon, c.lat] },
    })),
  };
}

export type CentresFetcher = (url: string) => Promise<Centre[]>;

// The answers of one run by lead; each lead is asked once, a failure leaves it without centres.
export class CentreAnswers {
  private runKey = "";
  private readonly answers = new Map<number, Centre[] | null>();
  onAnswer: (() => void) | null = null;

  constructor(private readonly fetcher: CentresFetcher) {}

  get(lead: number): Centre[] | null {
    return this.answers.get(lead) ?? null;
  }

  // Asks for the leads not yet asked of this run; a new run drops everything.
  want(run: Run, leads: (number | null)[]): void {
    const key = `${run.model}|${run.cycleText}`;
    if (key !== this.runKey) {
      this.runKey = key;
      this.answers.clear();
    }
    for (const lead of leads) {
      if (lead === null || this.answers.has(lead)) continue;
      this.answers.set(lead, null);
      const q = new URLSearchParams({ cycle: cycleKey(run.cycle), lead: String(lead) });
      if (run.model !== "gfs") q.set("model", run.model);
      this.fetcher(`/api/pressure/centres?${q}`)
        .then((list) => {
          if (this.runKey !== key) return;
          this.answers.set(lead, list);
          this.onAnswer?.();
        })
        .catch(() => {
          // That lead stays without centres.
        });
    }
  }
}
