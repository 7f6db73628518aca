// Every text the page shows: translate, plural and rich over the dictionary in use.
import { en, type Dictionary } from "./en";

let current: Dictionary = { ...en };

export function setDictionary(dictionary: Dictionary): void {
  current = dictionary;
}

export type Values = Record<string, string | number>;

export function fill(text: string, values?: Values): string {
  if (!values) return text;
  return text.replace(/\{([A-Za-z0-9_]+)\}/g, (whole, name: string) => (Object.hasOwn(values, name) ? String(values[name]) : whole));
}

export function translate(key: string, values?: Values): string {
  const text = Object.hasOwn(current, key) ? current[key] : key;
  return fill(text, values);
}

export function plural(stem: string, n: number, values?: Values): string {
  return translate(n === 1 ? `${stem}.one` : `${stem}.other`, { ...values, n });
}

// Tags in a text: <name>inner</name> or <name/>.
const tagPattern = /<([A-Za-z][A-Za-z0-9]*)\s*\/>|<([A-Za-z][A-Za-z0-9]*)>([\s\S]*?)<\/\2>/g;

// The translated text cut at its tags: a tag whose name has a maker among the elements becomes what
// that maker makes of its inner text (empty for an empty element); any other tag stays as text.
export function rich<T>(key: string, elements: Record<string, (content: string, index: number) => T>, values?: Values): (string | T)[] {
  const text = translate(key, values);
  const out: (string | T)[] = [];
  let last = 0;
  let index = 0;
  for (const m of text.matchAll(tagPattern)) {
    const name = m[1] ?? m[2];
    const make = elements[name];
    if (!make) continue;
    if (m.index > last) out.push(text.slice(last, m.index));
    out.push(make(m[1] !== undefined ? "" : m[3], index++));
    last = m.index + m[0].length;
  }
  if (last < text.length) out.push(text.slice(last));
  return out;
}
