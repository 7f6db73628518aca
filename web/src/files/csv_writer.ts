// CSV for a spreadsheet or a script: a byte-order mark so that spreadsheets take it as UTF-8,
// fields joined by commas, every row ended by CR LF.
import type { Cell } from "./steps_table";

function field(cell: Cell): string {
  const text = String(cell);
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

export function writeCsv(rows: Cell[][]): string {
  return `\uFEFF${rows.map((row) => `${row.map(field).join(",")}\r\n`).join("")}`;
}
