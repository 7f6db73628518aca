import { unzipSync } from "fflate";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { writeBackup } from "../src/files/backup";
import { crc32 } from "../src/files/crc32";
import { writeCsv } from "../src/files/csv_writer";
import { writeRouteFile } from "../src/files/formats";
import { splitAtAntimeridian } from "../src/files/geojson_writer";
import { backupFileName, routeFileName, slug } from "../src/files/names";
import { angle3, decimals, describePoint, normalLon, signed } from "../src/files/values";
import { escapeXml } from "../src/files/xml_text";
import { listRoutes, readRouteData, saveRoute, type RouteRecord } from "../src/router/routes_store";
import { closeDb } from "../src/storage/db";
import { fixtureRoute } from "./route_fixture";

// Local times in a zone half an hour off the hour, so that no UTC field passes for a local one.
const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = "Asia/Kolkata";
});
afterAll(() => {
  process.env.TZ = zone;
});

const exported = Date.parse("2026-10-01T08:00:00.250Z");
const text = (content: string | Uint8Array): string => (typeof content === "string" ? content : new TextDecoder().decode(content));

describe("value forms", () => {
  it.each([
    [1.5, 3, "1.5"],
    [2.0004, 3, "2"],
    [12.345, 1, "12.3"],
    [-0.00001, 3, "0"],
    [179.999996, 5, "180"],
    [-12.3456789, 5, "-12.34568"],
  ])("%d with %d decimals is %s", (value, n, out) => expect(decimals(value, n)).toBe(out));

  it.each([
    [10, 10],
    [180.4, -179.6],
    [181, -179],
    [-190, 170],
    [540, -180],
    [180, -180],
    [179.999999, -180],
    [-180, -180],
  ])("longitude %d is written as %d", (lon, out) => expect(normalLon(lon)).toBe(out));

  it.each([
    [45, "045°"],
    [359.6, "000°"],
    [-90, "270°"],
    [720.4, "000°"],
    [7.5, "008°"],
  ])("angle %d is %s", (deg, out) => expect(angle3(deg)).toBe(out));

  it.each([
    [52.25, "+52.3"],
    [-120, "-120"],
    [0.04, "0"],
  ])("signed %d is %s", (v, out) => expect(signed(v, 1)).toBe(out));

  it("describes a point, with its maneuvers when it has some", () => {
    const [first, second] = fixtureRoute().answer.points;
    expect(describePoint(first)).toBe("HDG 045° · TWA +52.3° · Code 0 12.3 kt · TWS 14.1 kt from 000° · stamina 98 %");
    expect(describePoint(second)).toBe("HDG 095° · TWA -120° · Spi 15 kt · TWS 18 kt from 216° · stamina 90 % · gybe, sailChange");
  });

  it("escapes each XML character once", () => {
    expect(escapeXml('a & b < c > d "e" &amp;')).toBe("a &amp; b &lt; c &gt; d &quot;e&quot; &amp;amp;");
  });

  it("checks ZIP data with the standard CRC-32", () => {
    expect(crc32(new TextEncoder().encode("123456789"))).toBe(0xcbf43926);
    expect(crc32(new Uint8Array())).toBe(0);
  });
});

describe("file names", () => {
  const start = Date.parse("2026-09-29T12:40:00Z"); // 18:10 in Kolkata
  it.each([
    ["gfs", "", "csv", "mrv-route-2026-09-29-1810.csv"],
    ["ecmwf", "", "gpx", "mrv-route-2026-09-29-1810-ecmwf.gpx"],
    ["gfs", "Route du Rhum — 2026!", "kml", "mrv-route-2026-09-29-1810-route-du-rhum-2026.kml"],
    ["icon", "  Café   à l'eau ", "xlsx", "mrv-route-2026-09-29-1810-icon-cafe-a-leau.xlsx"],
    ["gfs", "ﬁnal_leg", "geojson", "mrv-route-2026-09-29-1810-final_leg.geojson"],
    ["gfs", "?!", "csv", "mrv-route-2026-09-29-1810.csv"],
  ])("model %s, name %j, %s: %s", (model, name, ext, out) => expect(routeFileName(start, model, name, ext)).toBe(out));

  it("cuts a slug at 40 characters", () => {
    expect(slug(`${"a".repeat(30)} ${"b".repeat(30)}`)).toBe(`${"a".repeat(30)}-${"b".repeat(9)}`);
  });

  it("names the backup after the local date", () => {
    // 20:00 UTC is already the next day in Kolkata.
    expect(backupFileName(Date.parse("2026-09-29T20:00:00Z"))).toBe("marovane-routes-2026-09-30.json");
  });
});

describe("CSV", () => {
  it("starts with a byte-order mark, ends every row with CR LF and quotes what needs it", () => {
    const out = writeCsv([
      ["a,b", 'say "hi"', "two\nlines", 1.5],
      ["plain", "", "cr\r", 0],
    ]);
    expect(out).toBe('\uFEFF"a,b","say ""hi""","two\nlines",1.5\r\n' + 'plain,,"cr\r",0\r\n');
  });

  it("writes the step table with its 16 columns", () => {
    const file = writeRouteFile("csv", fixtureRoute(), exported);
    const rows = text(file.content).slice(1).split("\r\n");
    expect(rows[0]).toBe(
      "time (UTC),local time,hours,lat,lon,heading,TWA,tack,sail,speed (kt),TWS (kt),TWD,stamina (%),penalty left (s),penalty added (s),maneuvers",
    );
    expect(rows[2]).toBe("2026-09-29T13:55:30Z,2026-09-29 19:25,1.258,10.2,-179.6,95,-120,port,Spi,15,18,215.5,90,80,121,gybe sailChange");
    expect(rows[3]).toBe("2026-09-29T15:10:30Z,2026-09-29 20:40,2.508,10.5,-179,95,-120,port,Light gennaker,14,17.5,214,91,0,0,");
    expect(rows[4]).toBe("");
    expect(file).toMatchObject({ name: "mrv-route-2026-09-29-1810-ecmwf-tom-jerry-3.csv", type: "text/csv;charset=utf-8" });
  });
});

describe("Excel workbook", () => {
  const file = writeRouteFile("xlsx", fixtureRoute(), exported);
  const bytes = file.content as Uint8Array;
  const parts = unzipSync(bytes);

  it("holds the five parts in order, each with its declaration", () => {
    expect(Object.keys(parts)).toEqual([
      "[Content_Types].xml",
      "_rels/.rels",
      "xl/workbook.xml",
      "xl/_rels/workbook.xml.rels",
      "xl/worksheets/sheet1.xml",
    ]);
    for (const data of Object.values(parts)) {
      expect(text(data).startsWith('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n')).toBe(true);
    }
    expect(text(parts["xl/workbook.xml"])).toContain('<sheet name="route" sheetId="1" r:id="rId1"/>');
  });

  it("freezes the first row, widens two columns, keeps numbers as numbers and text inline", () => {
    const sheet = text(parts["xl/worksheets/sheet1.xml"]);
    expect(sheet).toContain('<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>');
    expect(sheet).toContain('<col min="1" max="2" width="20" customWidth="1"/>');
    expect(sheet).toContain('<c r="D3"><v>10.2</v></c><c r="E3"><v>-179.6</v></c>');
    expect(sheet).toContain('<c r="A1" t="inlineStr"><is><t>time (UTC)</t></is></c>');
    expect(sheet).toContain('<c r="P3" t="inlineStr"><is><t>gybe sailChange</t></is></c>');
    expect(sheet).toContain('<row r="4">');
    expect(sheet).not.toContain('<row r="5">');
  });

  it("writes every header as the ZIP format lays it out", () => {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const end = bytes.length - 22;
    expect(view.getUint32(end, true)).toBe(0x06054b50);
    expect(view.getUint16(end + 8, true)).toBe(5);
    const directory = view.getUint32(end + 16, true);
    expect(directory + view.getUint32(end + 12, true)).toBe(end);
    // The first entry: local header and directory entry agree on the CRC and sizes.
    expect(view.getUint32(0, true)).toBe(0x04034b50);
    expect([view.getUint16(6, true), view.getUint16(8, true), view.getUint16(12, true)]).toEqual([0x0800, 0, 33]);
    const data = parts["[Content_Types].xml"];
    expect(view.getUint32(14, true)).toBe(crc32(data));
    expect(view.getUint32(directory + 16, true)).toBe(crc32(data));
    expect(view.getUint32(directory + 24, true)).toBe(data.length);
  });
});

describe("GPX and KML", () => {
  it("writes a GPX route with escaped names, normalised longitudes and local names", () => {
    const file = writeRouteFile("gpx", fixtureRoute(), exported);
    const gpx = text(file.content);
    expect(gpx.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="seawend-router"')).toBe(true);
    expect(gpx).toContain("    <name>Tom &amp; &quot;Jerry&quot; &lt;3&gt;</name>\n");
    expect(gpx).toContain("    <desc>imoca · ECMWF IFS 2026-09-29T06:00:00Z</desc>\n    <time>2026-10-01T08:00:00Z</time>\n");
    expect(gpx).toContain('    <rtept lat="10.2" lon="-179.6">\n      <time>2026-09-29T13:55:30Z</time>\n      <name>09-29 19:25</name>\n');
    expect(gpx.endsWith("  </rte>\n</gpx>\n")).toBe(true);
    expect(file.type).toBe("application/gpx+xml");
  });

  it("names an unnamed route after its local start", () => {
    expect(text(writeRouteFile("gpx", fixtureRoute(""), exported).content)).toContain("<name>route of 2026-09-29 18:10</name>");
  });

  it("writes the KML line, its three styles and a placemark per step", () => {
    const kml = text(writeRouteFile("kml", fixtureRoute(), exported).content);
    expect(kml).toContain("<coordinates>179.6,10,0 -179.6,10.2,0 -179,10.5,0</coordinates>");
    expect(kml).toContain("<color>ff3aff3a</color>");
    expect(kml.match(/<Style id="(line|step|change)">/g)).toHaveLength(3);
    expect(kml.match(/<styleUrl>#change<\/styleUrl>/g)).toHaveLength(1);
    expect(kml.match(/<styleUrl>#step<\/styleUrl>/g)).toHaveLength(2);
    expect(kml).toContain("<TimeStamp><when>2026-09-29T15:10:30Z</when></TimeStamp>");
  });
});

describe("GeoJSON", () => {
  it("splits a route crossing 180° E into pieces meeting at 180 and −180 at one latitude", () => {
    const doc = JSON.parse(text(writeRouteFile("geojson", fixtureRoute(), exported).content));
    const [track, ...steps] = doc.features;
    expect(track.geometry).toEqual({
      type: "MultiLineString",
      coordinates: [
        [
          [179.6, 10],
          [180, 10.1],
        ],
        [
          [-180, 10.1],
          [-179.6, 10.2],
          [-179, 10.5],
        ],
      ],
    });
    expect(track.properties).toEqual({
      name: 'Tom & "Jerry" <3>',
      boat: "imoca",
      options: "lhr",
      start: "2026-09-29T12:40:00Z",
      end: "2026-09-29T15:10:30Z",
      status: "arrived",
      model: "ecmwf",
      run: "2026-09-29T06:00:00Z",
    });
    expect(steps[1].properties).toEqual({
      time: "2026-09-29T13:55:30Z",
      heading: 95,
      twa: -120,
      tack: "port",
      sail: "Spi",
      speedKt: 15,
      twsKt: 18,
      twd: 215.5,
      stamina: 90,
      penaltySeconds: 80,
      maneuvers: ["gybe", "sailChange"],
    });
    expect(steps[1].geometry.coordinates).toEqual([-179.6, 10.2]);
  });

  it.each([
    [
      "westwards",
      [
        { lon: -179, lat: 0 },
        { lon: -181, lat: 2 },
      ],
      [
        [
          [-179, 0],
          [-180, 1],
        ],
        [
          [180, 1],
          [179, 2],
        ],
      ],
    ],
    [
      "inside one band",
      [
        { lon: 10, lat: 0 },
        { lon: 20, lat: 1 },
      ],
      [
        [
          [10, 0],
          [20, 1],
        ],
      ],
    ],
    [
      "on a turn further east",
      [
        { lon: 530, lat: 0 },
        { lon: 550, lat: 4 },
      ],
      [
        [
          [170, 0],
          [180, 2],
        ],
        [
          [-180, 2],
          [-170, 4],
        ],
      ],
    ],
  ])("split %s", (_name, points, lines) => expect(splitAtAntimeridian(points)).toEqual(lines));

  it("is indented by one space and ends with a line feed", () => {
    const out = text(writeRouteFile("geojson", fixtureRoute(), exported).content);
    expect(out.startsWith('{\n "type": "FeatureCollection",\n "features": [\n')).toBe(true);
    expect(out.endsWith("}\n")).toBe(true);
  });
});

describe("routes backup", () => {
  afterEach(() => closeDb());

  it("holds every saved record with its answer, compactly", async () => {
    indexedDB.deleteDatabase("mrv");
    const record = (id: string, created: number): RouteRecord => ({
      id,
      created,
      name: id === "b" ? "second" : "",
      color: "#4cc9f0",
      setup: { days: 3 },
      start: "2026-09-29T12:40:00Z",
      end: "2026-09-30T12:40:00Z",
      hours: 24,
      status: "arrived",
      toGo: 0,
      distance: 250.5,
      boat: "imoca",
      cycle: "2026-09-29T06:00:00Z",
      model: "gfs",
    });
    await saveRoute(record("a", 1), { id: "held-a", points: [{ lat: 1 }] });
    await saveRoute(record("b", 2), { id: "held-b", points: [] });
    const file = await writeBackup(await listRoutes(), (id) => readRouteData(id), Date.parse("2026-10-01T08:00:00.250Z"));
    expect(file.name).toBe("marovane-routes-2026-10-01.json");
    expect(file.type).toBe("application/json");
    const content = file.content as string;
    expect(content).not.toContain("\n");
    const backup = JSON.parse(content);
    expect(backup).toMatchObject({ format: "marovane-routes", version: 1, exported: "2026-10-01T08:00:00.250Z" });
    expect(backup.routes.map((r: { id: string; route: { id: string } }) => [r.id, r.route.id])).toEqual([
      ["b", "held-b"],
      ["a", "held-a"],
    ]);
    expect(backup.routes[0]).toEqual({ ...record("b", 2), route: { id: "held-b", points: [] } });
  });
});
