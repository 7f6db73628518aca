// The Excel workbook: five Office Open XML parts in a stored ZIP, one sheet "route" holding the
// step table with its first row frozen. Numbers are written as numbers so that no locale reads
// them as text; text goes inline, so the workbook needs no shared strings part.
import type { Cell } from "./steps_table";
import { escapeXml } from "./xml_text";
import { writeZip } from "./zip_writer";

const declaration = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
const contentTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";
const relationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const mainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const officeRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

const contentTypes =
  `${declaration}<Types xmlns="${contentTypesNs}">` +
  '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
  '<Default Extension="xml" ContentType="application/xml"/>' +
  '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>' +
  '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' +
  "</Types>";

const rootRels =
  `${declaration}<Relationships xmlns="${relationshipsNs}">` +
  `<Relationship Id="rId1" Type="${officeRelNs}/officeDocument" Target="xl/workbook.xml"/>` +
  "</Relationships>";

const workbook =
  `${declaration}<workbook xmlns="${mainNs}" xmlns:r="${officeRelNs}">` +
  '<sheets><sheet name="route" sheetId="1" r:id="rId1"/></sheets>' +
  "</workbook>";

const workbookRels =
  `${declaration}<Relationships xmlns="${relationshipsNs}">` +
  `<Relationship Id="rId1" Type="${officeRelNs}/worksheet" Target="worksheets/sheet1.xml"/>` +
  "</Relationships>";

// Columns A to P (the table has 16).
const column = (i: number): string => String.fromCharCode(65 + i);

function cell(value: Cell, ref: string): string {
  if (typeof value === "number" && Number.isFinite(value)) return `<c r="${ref}"><v>${value}</v></c>`;
  return `<c r="${ref}" t="inlineStr"><is><t>${escapeXml(String(value))}</t></is></c>`;
}

export function sheetXml(rows: Cell[][]): string {
  const body = rows
    .map((row, r) => `<row r="${r + 1}">${row.map((value, c) => cell(value, `${column(c)}${r + 1}`)).join("")}</row>`)
    .join("");
  return (
    `${declaration}<worksheet xmlns="${mainNs}" xmlns:r="${officeRelNs}">` +
    '<sheetViews><sheetView workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews>' +
    '<cols><col min="1" max="2" width="20" customWidth="1"/></cols>' +
    `<sheetData>${body}</sheetData>` +
    "</worksheet>"
  );
}

export function writeXlsx(rows: Cell[][]): Uint8Array<ArrayBuffer> {
  const encoder = new TextEncoder();
  return writeZip(
    [
      ["[Content_Types].xml", contentTypes],
      ["_rels/.rels", rootRels],
      ["xl/workbook.xml", workbook],
      ["xl/_rels/workbook.xml.rels", workbookRels],
      ["xl/worksheets/sheet1.xml", sheetXml(rows)],
    ].map(([name, text]) => ({ name, data: encoder.encode(text) })),
  );
}
