// The user's units: every number the page shows passes through them. Conversions start from the
// system's own units: knots, metres, degrees Celsius and hectopascals.

export const unitCodes = {
  speed: ["kt", "kmh", "mph"],
  distance: ["nm", "mi", "km"],
  position: ["deg", "dms"],
  time: ["local", "utc"],
  temp: ["c", "f"],
  pressure: ["hpa", "inhg", "atm", "bar"],
} as const;

export type UnitKind = keyof typeof unitCodes;
export type Units = { [K in UnitKind]: (typeof unitCodes)[K][number] };
export const unitKinds = Object.keys(unitCodes) as UnitKind[];

export const defaultUnits: Units = { speed: "kt", distance: "nm", position: "deg", time: "local", temp: "c", pressure: "hpa" };

export function isUnitCode<K extends UnitKind>(kind: K, code: unknown): code is Units[K] {
  return typeof code === "string" && (unitCodes[kind] as readonly string[]).includes(code);
}

// A record read from storage: each member that is not a known code takes its default.
export function unitsFrom(value: unknown): Units {
  const src = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  const out = { ...defaultUnits } as Record<UnitKind, string>;
  for (const kind of unitKinds) if (isUnitCode(kind, src[kind])) out[kind] = src[kind] as string;
  return out as Units;
}

const kmPerNm = 1.852;
const kmPerMile = 1.609344;

export function convertSpeed(kt: number, unit: Units["speed"]): number {
  if (unit === "kmh") return kt * kmPerNm;
  if (unit === "mph") return (kt * kmPerNm) / kmPerMile;
  return kt;
}

export function convertDistance(metres: number, unit: Units["distance"]): number {
  if (unit === "mi") return metres / 1609.344;
  if (unit === "km") return metres / 1000;
  return metres / 1852;
}

export function convertTemp(celsius: number, unit: Units["temp"]): number {
  return unit === "f" ? (celsius * 9) / 5 + 32 : celsius;
}

export function convertPressure(hpa: number, unit: Units["pressure"]): number {
  if (unit === "inhg") return hpa / 33.8639;
  if (unit === "atm") return hpa / 1013.25;
  if (unit === "bar") return hpa / 1000;
  return hpa;
}

// The label of a unit code: the dictionary's "units." text.
export function unitLabelKey(code: string): string {
  return `units.${code}`;
}
