// GPX and KML: parsed strictly, elements matched by their local name whatever their namespace
// (files in the wild use GPX 1.0, 1.1 or none, and KML with or without prefixes).
import { translate } from "../i18n/messages";
import { type LonLat, type ReadRoute, cleanLines, numberOf } from "./read_lines";

export function parseXml(text: string): Document {
  const doc = new DOMParser().parseFromString(text, "application/xml");
  if (doc.getElementsByTagNameNS("*", "parsererror").length > 0) throw new Error(translate("files.notXml"));
  return doc;
}

// Every element below root with this local name, in document order. A walk along the siblings
// rather than getElementsByTagNameNS, whose live list some DOMs index in quadratic time.
function all(root: Document | Element, name: string): Element[] {
  const out: Element[] = [];
  const walk = (parent: Document | Element): void => {
    for (let c = parent.firstElementChild; c; c = c.nextElementSibling) {
      if (c.localName === name) out.push(c);
      walk(c);
    }
  };
  walk(root);
  return out;
}

const child = (parent: Element | undefined, name: string): Element | undefined =>
  parent ? Array.from(parent.children).find((c) => c.localName === name) : undefined;

const childText = (parent: Element | undefined, name: string): string => child(parent, name)?.textContent?.trim() ?? "";

const pointOf = (e: Element): LonLat => [numberOf(e.getAttribute("lon")), numberOf(e.getAttribute("lat"))];

export function readGpx(text: string): ReadRoute {
  const doc = parseXml(text);
  const name = childText(all(doc, "metadata")[0], "name") || childText(all(doc, "trk")[0], "name") || childText(all(doc, "rte")[0], "name");
  const tracks = cleanLines(all(doc, "trkseg").map((seg) => all(seg, "trkpt").map(pointOf)));
  if (tracks.length > 0) return { name, kind: "track", lines: tracks };
  const routes = all(doc, "rte");
  const lines = routes.length > 0 ? routes.map((rte) => all(rte, "rtept").map(pointOf)) : [all(doc, "wpt").map(pointOf)];
  return { name, kind: "route", lines };
}

// "lon,lat[,alt] lon,lat[,alt] …"; a tuple of fewer than two numbers is skipped.
function tuples(text: string): LonLat[] {
  const out: LonLat[] = [];
  for (const tuple of text.trim().split(/\s+/)) {
    const [lon, lat] = tuple.split(",").map(numberOf);
    if (Number.isFinite(lon) && Number.isFinite(lat)) out.push([lon, lat]);
  }
  return out;
}

export function readKml(text: string): ReadRoute {
  const doc = parseXml(text);
  const name = childText(all(doc, "Document")[0], "name");
  const tracks = all(doc, "Track");
  const lines: LonLat[][] = all(doc, "LineString").map((ls) => tuples(all(ls, "coordinates")[0]?.textContent ?? ""));
  for (const track of tracks) {
    lines.push(
      all(track, "coord").map((c) => {
        const [lon, lat] = (c.textContent ?? "").trim().split(/\s+/).map(numberOf);
        return [lon, lat] as LonLat;
      }),
    );
  }
  const cleaned = cleanLines(lines);
  if (cleaned.length > 0) return { name, kind: tracks.length > 0 ? "track" : "route", lines: cleaned };
  const points = all(doc, "Point").flatMap((p) => tuples(all(p, "coordinates")[0]?.textContent ?? "").slice(0, 1));
  return { name, kind: "route", lines: [points] };
}
