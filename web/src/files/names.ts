// The names the route files are saved under.
const pad2 = (n: number): string => String(n).padStart(2, "0");

const localDate = (d: Date): string => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;

// The name in compatibility decomposition, kept to letters, digits, "_", " " and "-", spaces made
// hyphens, lower case, at most 40 characters.
export function slug(name: string): string {
  return name
    .normalize("NFKD")
    .replace(/[^\p{L}\p{N}_ -]/gu, "")
    .trim()
    .replace(/ +/g, "-")
    .toLowerCase()
    .slice(0, 40);
}

// mrv-route-2026-09-29-1540[-model][-slug].ext, from the start's local time.
export function routeFileName(startMs: number, model: string, name: string, extension: string): string {
  const d = new Date(startMs);
  let out = `mrv-route-${localDate(d)}-${pad2(d.getHours())}${pad2(d.getMinutes())}`;
  if (model && model !== "gfs") out += `-${model}`;
  const s = name ? slug(name) : "";
  if (s) out += `-${s}`;
  return `${out}.${extension}`;
}

export const backupFileName = (nowMs: number): string => `marovane-routes-${localDate(new Date(nowMs))}.json`;
