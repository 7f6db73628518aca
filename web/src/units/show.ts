// Numbers as the page shows them: converted to the user's unit, with their decimals and label.
import { translate } from "../i18n/messages";
import { pressureDecimals } from "./formats";
import { convertDistance, convertPressure, convertSpeed, convertTemp, unitLabelKey, type Units } from "./units";

const label = (code: string): string => translate(unitLabelKey(code));

export function showSpeed(kt: number, unit: Units["speed"], decimals = 1): string {
  return `${convertSpeed(kt, unit).toFixed(decimals)} ${label(unit)}`;
}

export function showDistance(metres: number, unit: Units["distance"], decimals = 1): string {
  return `${convertDistance(metres, unit).toFixed(decimals)} ${label(unit)}`;
}

export function showTemp(celsius: number, unit: Units["temp"]): string {
  return `${convertTemp(celsius, unit).toFixed(1)} ${label(unit)}`;
}

// The short form (legends, labels) has fewer decimals: whole hPa, 3 of atm and bar.
export function showPressure(hpa: number, unit: Units["pressure"], short = false): string {
  return `${convertPressure(hpa, unit).toFixed(pressureDecimals(unit, short))} ${label(unit)}`;
}
