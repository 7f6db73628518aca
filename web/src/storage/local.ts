// The browser's local storage under keys that begin with "mrv.". A storage that refuses reads or
// writes (a private window, a full quota) reads every key as its default and drops every write, so
// the page still works, without memory.

export type Parser<T> = (text: string) => T | undefined;

export function readRaw(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeRaw(key: string, value: string | null): void {
  try {
    if (value === null) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch {
    // A refused write is dropped on purpose.
  }
}

export function readKey<T>(key: string, parse: Parser<T>, fallback: T): T {
  const text = readRaw(key);
  if (text === null) return fallback;
  const value = parse(text);
  return value === undefined ? fallback : value;
}

export const parseBool: Parser<boolean> = (t) => (t === "1" ? true : t === "0" ? false : undefined);
export const writeBool = (v: boolean): string => (v ? "1" : "0");

export function parseChoice<T extends string>(values: readonly T[]): Parser<T> {
  return (t) => ((values as readonly string[]).includes(t) ? (t as T) : undefined);
}

export function parseJson(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

export function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}
