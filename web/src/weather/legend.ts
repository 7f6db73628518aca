// The legends' scales: the range of each overlay in the user's units, its ticks, and the colours of
// the 520 px strip painted under them.
import { translate } from "../i18n/messages";
import { pressureDecimals } from "../units/formats";
import { convertPressure, convertSpeed, convertTemp, unitLabelKey, type Units } from "../units/units";
import type { FieldKind } from "./fields";
import { knotMs, paint, type OverlayKind, type Rgb } from "./scales";

export const stripWidth = 520;

export interface Tick {
  at: number; // 0..1 along the strip
  text: string;
}

export interface LegendScale {
  kind: FieldKind;
  ticks: Tick[];
  unit: string;
  // The value (in the system's unit) at a share of the strip.
  valueAt: (share: number) => number;
}

const speedRange: Record<Units["speed"], { top: number; every: number }> = {
  kt: { top: 70, every: 10 },
  kmh: { top: 120, every: 20 },
  mph: { top: 80, every: 10 },
};

const range = (lo: number, hi: number, every: number): number[] => {
  const out: number[] = [];
  for (let v = lo; v <= hi + 1e-9; v += every) out.push(Math.round(v * 1000) / 1000);
  return out;
};

export function legendScale(kind: FieldKind, units: Units): LegendScale {
  const unitText = (code: string): string => translate(unitLabelKey(code));
  if (kind === "wind" || kind === "diff") {
    const s = speedRange[units.speed];
    const kt = convertSpeed(1, units.speed);
    if (kind === "wind") {
      const values = range(0, s.top, s.every);
      return {
        kind,
        ticks: values.map((v) => ({ at: v / s.top, text: String(v) })),
        unit: unitText(units.speed),
        valueAt: (x) => ((x * s.top) / kt) * knotMs,
      };
    }
    const values = range(-15, 15, 5);
    return {
      kind,
      ticks: values.map((v) => ({ at: (v + 15) / 30, text: String(Math.round(v * kt)) })),
      unit: unitText(units.speed),
      valueAt: (x) => -15 + 30 * x,
    };
  }
  if (kind === "pressure") {
    const values = [960, 980, 1000, 1020, 1040];
    const d = pressureDecimals(units.pressure, true);
    return {
      kind,
      ticks: values.map((v) => ({ at: (v - 960) / 80, text: convertPressure(v, units.pressure).toFixed(d) })),
      unit: unitText(units.pressure),
      valueAt: (x) => 960 + 80 * x,
    };
  }
  if (kind === "clouds") {
    return { kind, ticks: [0, 25, 50, 75, 100].map((v) => ({ at: v / 100, text: String(v) })), unit: "%", valueAt: (x) => 100 * x };
  }
  if (kind === "rain") {
    return {
      kind,
      ticks: [0.1, 1, 10, 100].map((v) => ({ at: (Math.log10(v) + 1) / 3, text: String(v) })),
      unit: "mm/h",
      valueAt: (x) => 10 ** (-1 + 3 * x),
    };
  }
  const values = range(-30, 40, 10);
  return {
    kind,
    ticks: values.map((v) => ({ at: (v + 30) / 70, text: String(Math.round(convertTemp(v, units.temp))) })),
    unit: unitText(units.temp),
    valueAt: (x) => -30 + 70 * x,
  };
}

// The strip's colours with their opacity, one per pixel.
export function stripColours(scale: LegendScale): { rgb: Rgb; alpha: number }[] {
  const kind: OverlayKind = scale.kind;
  const out: { rgb: Rgb; alpha: number }[] = [];
  for (let x = 0; x < stripWidth; x++) {
    const p = paint(kind, scale.valueAt(x / (stripWidth - 1)));
    out.push(kind === "wind" ? { rgb: p.rgb, alpha: 1 } : p);
  }
  return out;
}

// The rain legend's tooltip for models whose rain is accumulated over the step before each lead.
const accumulating = new Set(["ecmwf-ifs", "ecmwf-aifs", "aigfs", "icon-eu"]);
export function rainNote(model: string, leads: number[]): string | null {
  if (!accumulating.has(model)) return null;
  if (leads.length <= 1) return "rain over the step before each lead";
  const steps = [...new Set(leads.slice(1).map((l, i) => l - leads[i]))].sort((a, b) => a - b);
  if (steps.length === 1 && steps[0] === 1) return "rain over the last hour";
  return `rain over the last ${steps.join(" or ")} h`;
}
