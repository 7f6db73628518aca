// Positions typed by the player: two numbers, latitude first, in decimal degrees or in degrees,
// minutes and seconds, with or without hemisphere letters.
import type { LonLat } from "../hash/view";

type Token = { kind: "number"; value: number; text: string } | { kind: "letter"; value: string };

interface Group {
  before: string | null;
  numbers: { value: number; text: string }[];
  after: string | null;
}

function tokens(text: string): Token[] {
  const out: Token[] = [];
  for (const m of text.matchAll(/[NSEW]|[+-]?\d+(?:\.\d+)?/g)) {
    const t = m[0];
    if (/^[NSEW]$/.test(t)) out.push({ kind: "letter", value: t });
    else out.push({ kind: "number", value: Number(t), text: t });
  }
  return out;
}

// Numbers and letters into coordinates: a letter closes the coordinate it follows, or opens the
// next one.
function groups(list: Token[]): Group[] | null {
  const out: Group[] = [];
  let current: Group = { before: null, numbers: [], after: null };
  const close = (): void => {
    out.push(current);
    current = { before: null, numbers: [], after: null };
  };
  for (const t of list) {
    if (t.kind === "number") current.numbers.push(t);
    else if (current.numbers.length === 0) {
      if (current.before !== null) return null;
      current.before = t.value;
    } else if (current.before === null) {
      current.after = t.value;
      close();
    } else {
      close();
      current.before = t.value;
    }
  }
  if (current.numbers.length > 0 || current.before !== null) close();
  return out;
}

// Numbers without letters shared between the two coordinates: as many each.
function splitEvenly(list: Token[]): Group[] | null {
  if (list.some((t) => t.kind !== "number") || ![2, 4, 6].includes(list.length)) return null;
  const half = list.length / 2;
  const numbers = list as { value: number; text: string }[];
  return [
    { before: null, numbers: numbers.slice(0, half), after: null },
    { before: null, numbers: numbers.slice(half), after: null },
  ];
}

function degrees(g: Group): { value: number; axis: "lat" | "lon" | null } | null {
  const n = g.numbers;
  if (n.length < 1 || n.length > 3) return null;
  if (g.before !== null && g.after !== null) return null;
  const letter = g.before ?? g.after;
  for (const part of n.slice(1)) if (part.value < 0 || part.value >= 60 || /^[+-]/.test(part.text)) return null;
  const negative = n[0].text.startsWith("-");
  let value = Math.abs(n[0].value) + (n[1]?.value ?? 0) / 60 + (n[2]?.value ?? 0) / 3600;
  if (letter === "S" || letter === "W") {
    if (negative) return null;
    value = -value;
  } else if (negative) value = -value;
  const axis = letter === null ? null : letter === "N" || letter === "S" ? "lat" : "lon";
  return { value, axis };
}

// The position of a text as [lon, lat], or null when it does not read.
export function parsePosition(text: string): LonLat | null {
  const plain = text.toUpperCase().replace(/[°º˚′″'"‘’“”]/g, " ");
  let found: Group[] | null;
  if ((plain.match(/,/g) ?? []).length === 1) {
    const halves = plain.split(",").map((h) => groups(tokens(h)));
    if (halves.some((h) => h === null || h.length !== 1)) return null;
    found = halves.map((h) => (h as Group[])[0]);
  } else {
    const list = tokens(plain.replace(/(\d),(\d)/g, "$1.$2"));
    found = list.some((t) => t.kind === "letter") ? groups(list) : splitEvenly(list);
  }
  if (found?.length !== 2) return null;
  const a = degrees(found[0]);
  const b = degrees(found[1]);
  if (!a || !b) return null;
  let lat = a;
  let lon = b;
  if (a.axis === "lon" || b.axis === "lat") [lat, lon] = [b, a];
  if (lat.axis === "lon" || lon.axis === "lat") return null;
  if (Math.abs(lat.value) > 90 || Math.abs(lon.value) > 360) return null;
  const wrapped = ((((lon.value + 180) % 360) + 360) % 360) - 180;
  return [wrapped === -180 && lon.value > 0 ? 180 : wrapped, lat.value];
}
