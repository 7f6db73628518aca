// KML 2.2 for Google Earth: the route as one line and a folder of its steps, the steps with
// maneuvers in their own style.
import type { RoutePoint, RouteToWrite } from "./route";
import { decimals, describePoint, instant, localTimeNoYear, normalLon, routeName, routeSummary, utcTime } from "./values";
import { escapeXml, xmlDeclaration } from "./xml_text";

const coordinate = (p: RoutePoint): string => `${decimals(normalLon(p.lon), 5)},${decimals(p.lat, 5)},0`;

export function writeKml(route: RouteToWrite): string {
  const name = escapeXml(routeName(route));
  const points = route.answer.points;
  const lines = [
    xmlDeclaration,
    '<kml xmlns="http://www.opengis.net/kml/2.2">',
    "  <Document>",
    `    <name>${name}</name>`,
    `    <description>${escapeXml(routeSummary(route))}</description>`,
    '    <Style id="line">',
    "      <LineStyle>",
    "        <color>ff3aff3a</color>",
    "        <width>3</width>",
    "      </LineStyle>",
    "    </Style>",
    '    <Style id="step">',
    "      <IconStyle>",
    "        <scale>0.5</scale>",
    "      </IconStyle>",
    "    </Style>",
    '    <Style id="change">',
    "      <IconStyle>",
    "        <color>ff19b2fa</color>",
    "        <scale>0.8</scale>",
    "      </IconStyle>",
    "    </Style>",
    "    <Placemark>",
    `      <name>${name}</name>`,
    "      <styleUrl>#line</styleUrl>",
    "      <LineString>",
    "        <tessellate>1</tessellate>",
    `        <coordinates>${points.map(coordinate).join(" ")}</coordinates>`,
    "      </LineString>",
    "    </Placemark>",
    "    <Folder>",
    "      <name>steps</name>",
  ];
  for (const p of points) {
    const t = instant(p.t);
    const style = p.maneuvers?.length ? "change" : "step";
    lines.push(
      `      <Placemark><name>${localTimeNoYear(t)}</name><description>${escapeXml(describePoint(p))}</description>` +
        `<TimeStamp><when>${utcTime(t)}</when></TimeStamp><styleUrl>#${style}</styleUrl>` +
        `<Point><coordinates>${coordinate(p)}</coordinates></Point></Placemark>`,
    );
  }
  lines.push("    </Folder>", "  </Document>", "</kml>");
  return `${lines.join("\n")}\n`;
}
