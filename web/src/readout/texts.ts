// The readout's texts: the direction, the wind line and the folded weather line.
import { translate } from "../i18n/messages";
import { showPressure, showSpeed, showTemp } from "../units/show";
import type { Units } from "../units/units";
import type { WindAnswer } from "./read";

export const threeDigits = (deg: number): string => `${String(Math.round(((deg % 360) + 360) % 360) % 360).padStart(3, "0")}°`;

export function windLine(a: Pick<WindAnswer, "speedKt" | "direction">, unit: Units["speed"]): string | null {
  if (a.speedKt === null || a.direction === null) return null;
  return translate("readout.from", { speed: showSpeed(a.speedKt, unit), direction: threeDigits(a.direction) });
}

// The rain: "none" under 0.05 mm/h, else its value with one decimal under 10 mm/h.
export function rainText(mmH: number, snow: number | null): string {
  if (mmH < 0.05) return translate("readout.rainNone");
  const v = mmH < 10 ? mmH.toFixed(1) : String(Math.round(mmH));
  return translate((snow ?? 0) >= 0.5 ? "readout.snowRain" : "readout.rain", { v });
}

// The folded weather line: the air, the cloud cover, the rain and the pressure, joined by " · ".
export function weatherLine(a: WindAnswer, units: Units): string {
  const parts: string[] = [];
  if (a.tempC !== null) parts.push(showTemp(a.tempC, units.temp));
  if (a.cloudPct !== null) parts.push(translate("readout.cloud", { n: Math.round(a.cloudPct) }));
  if (a.rainMmH !== null) parts.push(rainText(a.rainMmH, a.snow));
  if (a.mslHpa !== null) parts.push(showPressure(a.mslHpa, units.pressure));
  return parts.join(" · ");
}
