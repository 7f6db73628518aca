// GPX 1.1: the route as one rte, a rtept per point, for chart plotters and OpenCPN.
import type { RouteToWrite } from "./route";
import { describePoint, instant, localTimeNoYear, normalLon, decimals, routeName, routeSummary, utcTime } from "./values";
import { escapeXml, xmlDeclaration } from "./xml_text";

export const gpxCreator = "seawend-router";

export function writeGpx(route: RouteToWrite, exportedMs: number): string {
  const name = escapeXml(routeName(route));
  const lines = [
    xmlDeclaration,
    `<gpx version="1.1" creator="${gpxCreator}" xmlns="http://www.topografix.com/GPX/1/1">`,
    "  <metadata>",
    `    <name>${name}</name>`,
    `    <desc>${escapeXml(routeSummary(route))}</desc>`,
    `    <time>${utcTime(exportedMs)}</time>`,
    "  </metadata>",
    "  <rte>",
    `    <name>${name}</name>`,
  ];
  for (const p of route.answer.points) {
    const t = instant(p.t);
    lines.push(
      `    <rtept lat="${decimals(p.lat, 5)}" lon="${decimals(normalLon(p.lon), 5)}">`,
      `      <time>${utcTime(t)}</time>`,
      `      <name>${localTimeNoYear(t)}</name>`,
      `      <desc>${escapeXml(describePoint(p))}</desc>`,
      "    </rtept>",
    );
  }
  lines.push("  </rte>", "</gpx>");
  return `${lines.join("\n")}\n`;
}
