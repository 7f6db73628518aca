// GPX and KML: parsed strictly, elements matched by their local name whatever their namespace
// (files in the wild use GPX 1.0, 1.1 or none, and KML with or without prefixes).
import { SaxesParser, type SaxesAttributeNS, type SaxesTagNS } from "saxes";
import { translate } from "../i18n/messages";
import { type LonLat, type ReadRoute, hasLine, numberOf } from "./read_lines";

// Asks for the text below the element just opened, every text and CDATA section of it and of
// its descendants as a DOM's textContent would give: done has it when the element closes.
type Capture = (done: (text: string) => void) => void;

// The elements of a strictly parsed text in document order, streamed rather than built into a
// document (most of the time of a large file went on the DOM): open meets each element with its
// depth (the root's is 1) before its children, close with the same after them. Any well-formedness or namespace
// error ends the read with the one failure the user sees.
function walkXml(
  text: string,
  open: (tag: SaxesTagNS, depth: number, capture: Capture) => void,
  close: (tag: SaxesTagNS, depth: number) => void,
): void {
  const parser = new SaxesParser({ xmlns: true, position: false });
  const captures: { depth: number; text: string; done: (text: string) => void }[] = [];
  let depth = 0;
  const capture: Capture = (done) => {
    captures.push({ depth, text: "", done });
  };
  const addText = (t: string): void => {
    for (const c of captures) c.text += t;
  };
  parser.on("error", () => {
    throw new Error(translate("files.notXml"));
  });
  parser.on("opentag", (tag) => {
    depth++;
    open(tag, depth, capture);
  });
  parser.on("text", addText);
  parser.on("cdata", addText);
  parser.on("closetag", (tag) => {
    for (let c = captures.at(-1); c?.depth === depth; c = captures.at(-1)) {
      captures.pop();
      c.done(c.text);
    }
    close(tag, depth);
    depth--;
  });
  parser.write(text).close();
}

// The trimmed text of the first name child of the first element of the given local name.
class FirstName {
  text = "";
  private found = false;
  private named = false;
  // The holder's depth while it is open, else 0.
  private depth = 0;

  constructor(private readonly holder: string) {}

  open(local: string, depth: number, capture: Capture): void {
    if (!this.found && local === this.holder) {
      this.found = true;
      this.depth = depth;
    } else if (this.depth > 0 && !this.named && local === "name" && depth === this.depth + 1) {
      this.named = true;
      capture((text) => {
        this.text = text.trim();
      });
    }
  }

  close(depth: number): void {
    if (depth === this.depth) this.depth = 0;
  }
}

type Attributes = Record<string, SaxesAttributeNS>;

const pointOf = (a: Attributes): LonLat => [numberOf(a.lon?.value), numberOf(a.lat?.value)];

// A trkpt belongs to every trkseg around it, a rtept to every rte, each in the order they open.
export function readGpx(text: string): ReadRoute {
  const names = [new FirstName("metadata"), new FirstName("trk"), new FirstName("rte")];
  const tracks: LonLat[][] = [];
  const routes: Attributes[][] = [];
  const waypoints: Attributes[] = [];
  const openTracks: LonLat[][] = [];
  const openRoutes: Attributes[][] = [];
  walkXml(
    text,
    (tag, depth, capture) => {
      for (const n of names) n.open(tag.local, depth, capture);
      switch (tag.local) {
        case "trkpt":
          if (openTracks.length > 0) {
            const point = pointOf(tag.attributes);
            for (const line of openTracks) line.push(point);
          }
          break;
        case "rtept":
          for (const route of openRoutes) route.push(tag.attributes);
          break;
        case "trkseg":
          tracks.push([]);
          openTracks.push(tracks[tracks.length - 1]);
          break;
        case "rte":
          routes.push([]);
          openRoutes.push(routes[routes.length - 1]);
          break;
        case "wpt":
          waypoints.push(tag.attributes);
          break;
      }
    },
    (tag, depth) => {
      for (const n of names) n.close(depth);
      if (tag.local === "trkseg") openTracks.pop();
      else if (tag.local === "rte") openRoutes.pop();
    },
  );
  const name = names.map((n) => n.text).find((t) => t !== "") ?? "";
  if (hasLine(tracks)) return { name, kind: "track", lines: tracks };
  // Route and waypoint positions are read only when the file has no track line.
  return { name, kind: "route", lines: (routes.length > 0 ? routes : [waypoints]).map((points) => points.map(pointOf)) };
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

// A coordinates element gives its text to every LineString and Point around it that has none
// yet (claimed when it opens, so an outer one wins over one inside it); a coord belongs to every
// Track around it, in the order the coords open.
export function readKml(text: string): ReadRoute {
  const documentName = new FirstName("Document");
  const strings: { text: string | undefined }[] = [];
  const tracks: LonLat[][] = [];
  const points: { text: string | undefined }[] = [];
  const open: { text: string | undefined }[] = [];
  const openTracks: LonLat[][] = [];
  walkXml(
    text,
    (tag, depth, capture) => {
      documentName.open(tag.local, depth, capture);
      switch (tag.local) {
        case "coordinates": {
          const holders = open.filter((o) => o.text === undefined);
          for (const o of holders) o.text = "";
          if (holders.length > 0)
            capture((t) => {
              for (const o of holders) o.text = t;
            });
          break;
        }
        case "coord":
          if (openTracks.length > 0) {
            const coords = openTracks.map((line) => {
              const point: LonLat = [Number.NaN, Number.NaN];
              line.push(point);
              return point;
            });
            capture((t) => {
              const [lon, lat] = t.trim().split(/\s+/).map(numberOf);
              for (const point of coords) [point[0], point[1]] = [lon, lat];
            });
          }
          break;
        case "LineString":
          strings.push({ text: undefined });
          open.push(strings[strings.length - 1]);
          break;
        case "Point":
          points.push({ text: undefined });
          open.push(points[points.length - 1]);
          break;
        case "Track":
          tracks.push([]);
          openTracks.push(tracks[tracks.length - 1]);
          break;
      }
    },
    (tag, depth) => {
      documentName.close(depth);
      if (tag.local === "Track") openTracks.pop();
      else if (tag.local === "LineString" || tag.local === "Point") open.pop();
    },
  );
  const lines = strings.map((s) => tuples(s.text ?? "")).concat(tracks);
  const name = documentName.text;
  if (hasLine(lines)) return { name, kind: tracks.length > 0 ? "track" : "route", lines };
  return { name, kind: "route", lines: [points.flatMap((p) => tuples(p.text ?? "").slice(0, 1))] };
}
