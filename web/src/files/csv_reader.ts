// CSV (and text) files of positions: the separator guessed from the header, a lat and a lon
// column found by name, decimal commas accepted.
import { translate } from "../i18n/messages";
import { type LonLat, type ReadRoute, numberOf } from "./read_lines";

const separators = [",", ";", "\t"];

// One row's fields; a separator between double quotes belongs to its field, and a doubled quote
// stands for one.
export function splitRow(row: string, separator: string): string[] {
  const fields: string[] = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < row.length; i++) {
    const c = row[i];
    if (c === '"') {
      if (quoted && row[i + 1] === '"') {
        field += '"';
        i++;
      } else quoted = !quoted;
    } else if (c === separator && !quoted) {
      fields.push(field.trim());
      field = "";
    } else field += c;
  }
  fields.push(field.trim());
  return fields;
}

const number = (field: string | undefined): number => numberOf(field?.replace(",", "."));

export function readCsv(text: string): ReadRoute {
  const rows = text
    .replace(/^\uFEFF/, "")
    .split(/\r?\n/)
    .filter((r) => r.trim() !== "");
  if (rows.length < 2) throw new Error(translate("files.unknown"));
  const counts = separators.map((s) => splitRow(rows[0], s).length);
  const separator = separators[counts.indexOf(Math.max(...counts))];
  const header = splitRow(rows[0], separator).map((h) => h.toLowerCase());
  const lat = header.findIndex((h) => /^(lat|latitude)\b/.test(h));
  const lon = header.findIndex((h) => /^(lon|lng|long|longitude)\b/.test(h));
  if (lat < 0 || lon < 0) throw new Error(translate("files.csvColumns"));
  const line: LonLat[] = rows.slice(1).map((r) => {
    const fields = splitRow(r, separator);
    return [number(fields[lon]), number(fields[lat])];
  });
  return { name: "", kind: header.some((h) => h.startsWith("time")) ? "track" : "route", lines: [line] };
}
