// The overlay fields: which show, which are available and why not, and what a click on a field's
// button does to the choice.
import type { OverlayField } from "../hash/view";
import { abbreviation, type ModelInfo, type Run } from "./runs";

export type FieldKind = "wind" | "pressure" | "clouds" | "rain" | "temp" | "diff";
export const fieldKinds: FieldKind[] = ["wind", "pressure", "clouds", "rain", "temp", "diff"];

export const layersOf = (field: OverlayField): FieldKind[] => (field === "clouds-rain" ? ["clouds", "rain"] : [field]);

// The display fields' names in the runs answer.
const runFieldName: Partial<Record<FieldKind, string>> = { clouds: "clouds", rain: "rain", temp: "temp" };

export interface FieldFacts {
  run: Run | null;
  model: ModelInfo | undefined;
  compared: boolean;
}

export function available(kind: FieldKind, f: FieldFacts): boolean {
  if (kind === "wind") return true;
  if (kind === "diff") return f.compared;
  if (kind === "pressure") return f.run?.hasMsl === true;
  const name = runFieldName[kind] as string;
  if (!f.model?.fields?.includes(name)) return false;
  const run = f.run;
  if (!run || run.leads.length === 0) return false;
  return run.onDemand.includes(name) || (run.fields[name] ?? 0) >= run.leads.length;
}

const fieldTitle: Record<FieldKind, string> = {
  wind: "wind",
  pressure: "pressure",
  clouds: "cloud cover",
  rain: "rain",
  temp: "air temperature",
  diff: "difference",
};

// Why a field's button is disabled, or null when it is not.
export function disabledReason(kind: FieldKind, f: FieldFacts, models: ModelInfo[] | undefined): string | null {
  if (kind === "wind" || kind === "diff") return null;
  const lacks = f.model?.fields && kind !== "pressure" && !f.model.fields.includes(runFieldName[kind] as string);
  const lacksPressure = f.model?.fields && kind === "pressure" && !f.model.fields.includes("pressure");
  if (lacks || lacksPressure) return `${abbreviation(f.model?.id ?? "gfs", models)} gives no ${fieldTitle[kind]}`;
  if (!f.run) return null;
  if (available(kind, f)) return null;
  if (kind === "pressure") return "this run has no pressure";
  if (f.run.leads.length === 0) return `the run of ${abbreviation(f.model?.id ?? "gfs", models)} is not in yet`;
  return "not downloaded for this run: mrv-fetch fetch --vars tcdc,prate,tmp2, or mrv-api --fetch";
}

// The fields shown: those of the current field that are available, while the overlay is on.
export function shownFields(overlay: boolean, field: OverlayField, f: FieldFacts): FieldKind[] {
  if (!overlay) return [];
  return layersOf(field).filter((k) => available(k, f));
}

// A click on a field kind's button.
export function clickField(overlay: boolean, field: OverlayField, kind: FieldKind): { overlay: boolean; field: OverlayField } {
  const layers = overlay ? layersOf(field) : [];
  if (layers.includes(kind)) {
    const rest = layers.filter((k) => k !== kind);
    return rest.length > 0 ? { overlay: true, field: rest[0] as OverlayField } : { overlay: false, field };
  }
  const cloudsOrRain = kind === "clouds" || kind === "rain";
  if (cloudsOrRain && layers.length === 1 && (layers[0] === "clouds" || layers[0] === "rain"))
    return { overlay: true, field: "clouds-rain" };
  return { overlay: true, field: kind };
}

// The field once the shown model or the compared one changed.
export function fieldFor(field: OverlayField, compared: boolean, model: ModelInfo | undefined): OverlayField {
  if (field === "diff" && !compared) return "wind";
  if (!model?.fields) return field;
  const has = (k: FieldKind): boolean =>
    k === "wind" || k === "diff" || (k === "pressure" ? model.fields?.includes("pressure") !== false : model.fields?.includes(k) === true);
  const layers = layersOf(field);
  if (layers.every(has)) return field;
  return (layers.find(has) as OverlayField | undefined) ?? "wind";
}
