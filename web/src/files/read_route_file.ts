// Reading a route or a track from a file of any kind the import accepts: the reader chosen by
// the extension and the first character, the lines cleaned, the name defaulted to the file's.
import { translate } from "../i18n/messages";
import { readCsv } from "./csv_reader";
import { readJson } from "./json_reader";
import { kmlOfKmz } from "./kmz_reader";
import { type ReadRoute, cleanLines } from "./read_lines";
import { readGpx, readKml } from "./xml_reader";

export const importExtensions = ".gpx,.kml,.kmz,.geojson,.json,.csv,.txt";

export interface FileLike {
  name: string;
  text(): Promise<string>;
  arrayBuffer(): Promise<ArrayBuffer>;
}

function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

// The file name without its folders and its extension.
export function baseName(name: string): string {
  const file = name.slice(Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\")) + 1);
  const dot = file.lastIndexOf(".");
  return dot > 0 ? file.slice(0, dot) : file;
}

export function readText(text: string, extension: string): ReadRoute {
  const head = text.trimStart();
  const markup = head.startsWith("<");
  if (extension === "gpx" || (markup && /<gpx[\s>]/.test(head))) return readGpx(head);
  if (extension === "kml" || (markup && /<kml[\s>]/.test(head))) return readKml(head);
  if (head.startsWith("{") || head.startsWith("[")) return readJson(head);
  return readCsv(text);
}

export async function readRouteFile(file: FileLike): Promise<ReadRoute> {
  const extension = extensionOf(file.name);
  const read =
    extension === "kmz"
      ? readKml((await kmlOfKmz(new Uint8Array(await file.arrayBuffer()))).trimStart())
      : readText(await file.text(), extension);
  const lines = cleanLines(read.lines);
  if (lines.length === 0) throw new Error(translate("files.noLine"));
  return { name: read.name || baseName(file.name), kind: read.kind, lines };
}
