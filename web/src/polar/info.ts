// What the info rows under the polar chart say at the marker's TWA.
import { translate } from "../i18n/messages";
import type { PolarAnswer, PolarSail } from "./types";

const sailKeys = ["jib", "spi", "staysail", "lightJib", "code0", "heavyGnk", "lightGnk"];

// A sail's label in the page's language, by id.
export const sailLabel = (id: number): string => translate(`sail.${sailKeys[Math.min(6, Math.max(0, Math.round(id) - 1))]}`);

export const inBands = (bands: readonly [number, number][], twa: number): boolean => bands.some(([a, b]) => twa >= a && twa <= b);

export const bandsText = (bands: readonly [number, number][]): string =>
  bands.map(([a, b]) => (a === b ? translate("polar.band1", { a }) : translate("polar.band", { a, b }))).join(", ");

// A percentage of a tolerance factor: whole when within 0.05 of a whole number, else one decimal.
export function percentOf(factor: number): string {
  const n = (factor - 1) * 100;
  return Math.abs(n - Math.round(n)) < 0.05 ? String(Math.round(n)) : n.toFixed(1);
}

export interface Marker {
  twa: number;
  speed: number;
  // The sail the marker stands on: the chosen one, else the envelope's best.
  sail: number;
  chosen: PolarSail | null;
}

export function markerOf(answer: PolarAnswer, twa: number, sailKey: string): Marker {
  const t = Math.min(180, Math.max(0, Math.round(twa)));
  const chosen = sailKey === "auto" ? null : (answer.sails.find((s) => s.key === sailKey) ?? null);
  if (chosen) return { twa: t, speed: chosen.speeds[t] ?? 0, sail: chosen.id, chosen };
  return { twa: t, speed: answer.envelope.speeds[t] ?? 0, sail: answer.envelope.sails[t] ?? 1, chosen: null };
}

// The VMG row's text key and value: upwind below 90°, downwind above.
export function vmgOf(speed: number, twa: number): { key: string; vmg: number } {
  const vmg = Math.abs(speed * Math.cos((twa * Math.PI) / 180));
  return { key: twa < 90 ? "polar.vmgUp" : twa > 90 ? "polar.vmgDown" : "polar.vmg", vmg: twa === 90 ? 0 : vmg };
}

// The warning for a chosen sail outside its keep bands, or null.
export function wrongSailText(answer: PolarAnswer, m: Marker, autosail: boolean): string | null {
  const chosen = m.chosen;
  if (!chosen || inBands(chosen.keep, m.twa)) return null;
  const bestId = answer.envelope.sails[m.twa];
  if (bestId === undefined || bestId === chosen.id || !((answer.envelope.speeds[m.twa] ?? 0) > 0)) return null;
  let text = translate("polar.slower", {
    sail: sailLabel(chosen.id),
    pct: percentOf(answer.autoSailChangeTolerance),
    best: sailLabel(bestId),
  });
  if (inBands(chosen.bad, m.twa)) text += translate("polar.pastFlag", { pct: percentOf(answer.badSailTolerance) });
  return text + translate(autosail ? "polar.autosailChanges" : "polar.alarmRings");
}

// The autosail's keep bands of the marker's sail, as a sentence, or null.
export function keepText(answer: PolarAnswer, m: Marker): string | null {
  const sail = answer.sails.find((s) => s.id === m.sail);
  if (!sail || sail.keep.length === 0) return null;
  return translate("polar.keeps", { sail: sailLabel(sail.id), bands: bandsText(sail.keep) });
}
