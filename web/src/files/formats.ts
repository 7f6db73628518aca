// The five formats a route exports to, and the writing of one: its bytes, media type and name.
import { translate } from "../i18n/messages";
import { writeCsv } from "./csv_writer";
import { writeGeoJson } from "./geojson_writer";
import { writeGpx } from "./gpx_writer";
import { writeKml } from "./kml_writer";
import { routeFileName } from "./names";
import type { RouteToWrite } from "./route";
import { stepRows } from "./steps_table";
import { instant, modelOf } from "./values";
import { writeXlsx } from "./xlsx_writer";

export const routeFormats = ["csv", "xlsx", "gpx", "kml", "geojson"] as const;
export type RouteFormat = (typeof routeFormats)[number];

export const mediaTypes: Record<RouteFormat, string> = {
  csv: "text/csv;charset=utf-8",
  xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
  gpx: "application/gpx+xml",
  kml: "application/vnd.google-earth.kml+xml",
  geojson: "application/geo+json",
};

// The picker's label and title of a format.
export const formatLabel = (f: RouteFormat): string => translate(`files.${f}`);
export const formatTitle = (f: RouteFormat): string => translate(`files.${f}Tip`);

export interface RouteFile {
  name: string;
  content: string | Uint8Array<ArrayBuffer>;
  type: string;
}

export function writeRouteFile(format: RouteFormat, route: RouteToWrite, exportedMs: number): RouteFile {
  const name = routeFileName(instant(route.answer.start), modelOf(route), route.name, format);
  const type = mediaTypes[format];
  switch (format) {
    case "csv":
      return { name, type, content: writeCsv(stepRows(route.answer)) };
    case "xlsx":
      return { name, type, content: writeXlsx(stepRows(route.answer)) };
    case "gpx":
      return { name, type, content: writeGpx(route, exportedMs) };
    case "kml":
      return { name, type, content: writeKml(route) };
    case "geojson":
      return { name, type, content: writeGeoJson(route) };
  }
}
