// The scale bar: a nominal 110 px segment across the map's centre, its length in the user's unit
// rounded down to 1, 2 or 5 times a power of ten.
import { translate } from "../i18n/messages";
import { convertDistance, unitLabelKey, type Units } from "../units/units";
import { wholeNumber } from "../units/formats";

export const scaleNominalPx = 110;

// The largest of 1, 2 or 5 × 10ⁿ not above the value.
export function roundDownNice(value: number): number {
  if (!(value > 0)) return 0;
  const power = 10 ** Math.floor(Math.log10(value));
  const lead = value / power;
  // Guard the float: 0.3 / 0.1 is 2.9999999999999996.
  const step = lead >= 5 - 1e-9 ? 5 : lead >= 2 - 1e-9 ? 2 : 1;
  return step * power;
}

const earthMetres = 6_371_008.8;

export function greatCircleMetres(a: [number, number], b: [number, number]): number {
  const rad = Math.PI / 180;
  const dLat = (b[1] - a[1]) * rad;
  const dLon = (b[0] - a[0]) * rad;
  const h = Math.sin(dLat / 2) ** 2 + Math.cos(a[1] * rad) * Math.cos(b[1] * rad) * Math.sin(dLon / 2) ** 2;
  return 2 * earthMetres * Math.asin(Math.min(1, Math.sqrt(h)));
}

export interface ScaleBar {
  widthPx: number;
  text: string;
}

// The bar for a measured distance (metres) over the nominal segment; null when it cannot be shown.
export function scaleBar(metres: number, unit: Units["distance"]): ScaleBar | null {
  const measured = convertDistance(metres, unit);
  const value = roundDownNice(measured);
  if (!(value > 0)) return null;
  const widthPx = Math.round(((scaleNominalPx * value) / measured) * 10) / 10;
  const shown = value >= 1 ? wholeNumber(value) : String(Number(value.toPrecision(1)));
  return { widthPx, text: `${shown} ${translate(unitLabelKey(unit))}` };
}
