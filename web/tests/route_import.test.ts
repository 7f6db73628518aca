import { zipSync } from "fflate";
import { describe, expect, it } from "vitest";
import { type FileLike, readRouteFile } from "../src/files/read_route_file";
import { cleanLines } from "../src/files/read_lines";
import { findGameTrack } from "../src/files/json_reader";
import { writeRouteFile } from "../src/files/formats";
import { fixtureRoute } from "./route_fixture";

const fileOf = (name: string, content: string | Uint8Array): FileLike => {
  const bytes = typeof content === "string" ? new TextEncoder().encode(content) : content;
  return {
    name,
    text: async () => new TextDecoder().decode(bytes),
    arrayBuffer: async () => bytes.slice().buffer as ArrayBuffer,
  };
};

const read = (name: string, content: string | Uint8Array) => readRouteFile(fileOf(name, content));
const fails = (name: string, content: string | Uint8Array) =>
  read(name, content).then(
    () => "read",
    (e: Error) => e.message,
  );

const gpxTrack = `<?xml version="1.0"?>
<gpx version="1.0" xmlns="http://www.topografix.com/GPX/1/0">
  <trk><name>the trace</name>
    <trkseg><trkpt lat="45" lon="-5"/><trkpt lat="45.5" lon="-5.5"/><trkpt lat="abc" lon="1"/></trkseg>
    <trkseg><trkpt lat="46" lon="-6"/></trkseg>
  </trk>
</gpx>`;

const kml = (body: string, name = "a doc") =>
  `<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2"><Document><name>${name}</name>${body}</Document></kml>`;

describe("the kind of a file", () => {
  it.each([
    [
      "a GPX track, 1.0 namespace, short segments dropped",
      "x.gpx",
      gpxTrack,
      {
        name: "the trace",
        kind: "track",
        lines: [
          [
            [-5, 45],
            [-5.5, 45.5],
          ],
        ],
      },
    ],
    [
      "a GPX in a .txt, by its content",
      "folder/x.txt",
      `  <gpx><rte><name>r</name><rtept lat="1" lon="2"/><rtept lat="3" lon="4"/></rte></gpx>`,
      {
        name: "r",
        kind: "route",
        lines: [
          [
            [2, 1],
            [4, 3],
          ],
        ],
      },
    ],
    [
      "a GPX whose track has one real point reads its route",
      "r.gpx",
      `<gpx><trk><trkseg><trkpt lat="1" lon="2"/><trkpt lat="95" lon="2"/><trkpt lat="1"/></trkseg></trk><rte><rtept lat="1" lon="2"/><rtept lat="3" lon="4"/></rte></gpx>`,
      {
        name: "r",
        kind: "route",
        lines: [
          [
            [2, 1],
            [4, 3],
          ],
        ],
      },
    ],
    [
      "a GPX of waypoints only, named after the file",
      "C:\\boats\\marks.v2.gpx",
      `<gpx xmlns="http://www.topografix.com/GPX/1/1"><wpt lat="1" lon="2"/><wpt lat="1.5" lon="2.5"/><wpt lat="2" lon="3"/></gpx>`,
      {
        name: "marks.v2",
        kind: "route",
        lines: [
          [
            [2, 1],
            [2.5, 1.5],
            [3, 2],
          ],
        ],
      },
    ],
    [
      "a KML line with altitudes and a skipped tuple",
      "a.kml",
      kml("<Placemark><LineString><coordinates>\n 1,2,0  3,4 5\n 6,7,10 </coordinates></LineString></Placemark>"),
      {
        name: "a doc",
        kind: "route",
        lines: [
          [
            [1, 2],
            [3, 4],
            [6, 7],
          ],
        ],
      },
    ],
    [
      "a KML gx:Track",
      "b.kml",
      kml("<Placemark><gx:Track><when>x</when><gx:coord>1 2 0</gx:coord><gx:coord>3 4 0</gx:coord></gx:Track></Placemark>"),
      {
        name: "a doc",
        kind: "track",
        lines: [
          [
            [1, 2],
            [3, 4],
          ],
        ],
      },
    ],
    [
      "KML points only make one route",
      "c.kml",
      kml(
        "<Placemark><Point><coordinates>1,2</coordinates></Point></Placemark><Placemark><Point><coordinates>3,4,0</coordinates></Point></Placemark>",
      ),
      {
        name: "a doc",
        kind: "route",
        lines: [
          [
            [1, 2],
            [3, 4],
          ],
        ],
      },
    ],
    [
      "a GeoJSON collection of every type",
      "d.geojson",
      JSON.stringify({
        type: "FeatureCollection",
        features: [
          {
            type: "Feature",
            properties: { name: "first" },
            geometry: {
              type: "LineString",
              coordinates: [
                [1, 2],
                [3, 4],
              ],
            },
          },
          {
            type: "Feature",
            geometry: {
              type: "Polygon",
              coordinates: [
                [
                  [0, 0],
                  [1, 0],
                  [0, 1],
                  [0, 0],
                ],
              ],
            },
          },
          {
            type: "Feature",
            geometry: {
              type: "GeometryCollection",
              geometries: [
                {
                  type: "MultiLineString",
                  coordinates: [
                    [
                      [5, 5],
                      [6, 6],
                    ],
                  ],
                },
              ],
            },
          },
          { type: "Feature", geometry: { type: "Point", coordinates: [9, 9] } },
          { type: "Feature", geometry: null },
        ],
      }),
      {
        name: "first",
        kind: "route",
        lines: [
          [
            [1, 2],
            [3, 4],
          ],
          [
            [0, 0],
            [1, 0],
            [0, 1],
            [0, 0],
          ],
          [
            [5, 5],
            [6, 6],
          ],
        ],
      },
    ],
    [
      "GeoJSON points when there is no line, the top-level name first",
      "e.json",
      JSON.stringify({
        type: "GeometryCollection",
        name: "pins",
        geometries: [
          { type: "Point", coordinates: [1, 2] },
          { type: "Point", coordinates: [3, 4] },
        ],
      }),
      {
        name: "pins",
        kind: "route",
        lines: [
          [
            [1, 2],
            [3, 4],
          ],
        ],
      },
    ],
    [
      "the game's track deep inside, sorted by ts",
      "track.json",
      JSON.stringify({
        res: {
          boat: { label: "x" },
          track: [{ lat: 2, lon: 20, ts: 30 }, { lat: 1, lon: 10, ts: 10 }, { lat: 3, lon: 30, ts: 20 }, "noise"],
        },
      }),
      {
        name: "track",
        kind: "track",
        lines: [
          [
            [10, 1],
            [30, 3],
            [20, 2],
          ],
        ],
      },
    ],
    [
      "a CSV with semicolons, quotes, a BOM and decimal commas",
      "log.csv",
      '\uFEFF"Time";"Latitude (°)";"Longitude"\r\n\r\n2026-01-01;"45,5";-3,25\r\n2026-01-02;46;-4\r\n',
      {
        name: "log",
        kind: "track",
        lines: [
          [
            [-3.25, 45.5],
            [-4, 46],
          ],
        ],
      },
    ],
    [
      "a tab-separated text with lng",
      "pts.txt",
      "name\tlat\tlng\na\t1\t2\nb\t3\t4\n",
      {
        name: "pts",
        kind: "route",
        lines: [
          [
            [2, 1],
            [4, 3],
          ],
        ],
      },
    ],
  ])("%s", async (_case, name, content, out) => {
    expect(await read(name, content)).toEqual(out);
  });
});

describe("the XML of GPX and KML files", () => {
  const twoPoints = '<trkseg><trkpt lat="1" lon="2"/><trkpt lat="3" lon="4"/></trkseg>';
  it.each([
    [
      "text, CDATA, entities and character references make the name; comments and instructions do not",
      "a.gpx",
      `<?xml version="1.0"?><!-- by hand --><?app keep?><gpx><trk><name> <![CDATA[Brest & <back>]]> <!-- c -->&amp; &#233;t&#xE9;<?pi?> </name>${twoPoints}</trk></gpx><!-- end -->`,
      "Brest & <back> & été",
      [
        [2, 1],
        [4, 3],
      ],
    ],
    [
      "prefixed GPX elements, and attributes of another namespace ignored",
      "b.gpx",
      `<g:gpx xmlns:g="http://www.topografix.com/GPX/1/1" xmlns:x="urn:x"><g:metadata><g:name>p</g:name></g:metadata><g:trk><g:trkseg><g:trkpt x:lat="9" lat="1" lon="2"/><g:trkpt lat="3" lon="4" x:lon="9"/></g:trkseg></g:trk></g:gpx>`,
      "p",
      [
        [2, 1],
        [4, 3],
      ],
    ],
    [
      "the name is the metadata's own, not one below it; text inside the name's children counts",
      "c.gpx",
      `<gpx><metadata><author><name>me</name></author><name>the <b>bold</b> one</name><name>second</name></metadata><trk><name>t</name>${twoPoints}</trk></gpx>`,
      "the bold one",
      [
        [2, 1],
        [4, 3],
      ],
    ],
    [
      "an empty metadata name gives way to the track's",
      "d.gpx",
      `<gpx><metadata><name><!-- none --></name></metadata><rte><name>r</name></rte><trk><name>t</name>${twoPoints}</trk></gpx>`,
      "t",
      [
        [2, 1],
        [4, 3],
      ],
    ],
    [
      "KML coordinates across CDATA and a comment, under a prefixed default namespace",
      "e.kml",
      `<k:kml xmlns:k="http://www.opengis.net/kml/2.2"><k:Document><k:name>Sables &amp; back</k:name><k:Placemark><k:LineString><k:coordinates><![CDATA[1,2 3,4]]><!-- c --> 5,6</k:coordinates></k:LineString></k:Placemark></k:Document></k:kml>`,
      "Sables & back",
      [
        [1, 2],
        [3, 4],
        [5, 6],
      ],
    ],
    [
      "a Track's coords read whole, whatever lies inside them",
      "f.kml",
      kml("<Placemark><gx:Track><gx:coord>1 <!-- c -->2 0</gx:coord><gx:coord><![CDATA[3 4]]> 0</gx:coord></gx:Track></Placemark>"),
      "a doc",
      [
        [1, 2],
        [3, 4],
      ],
    ],
  ])("%s", async (_case, name, content, fileName, line) => {
    const got = await read(name, content);
    expect(got.name).toBe(fileName);
    expect(got.lines).toEqual([line]);
  });

  it.each([
    ["left open", "x.gpx", `<gpx><trk><name>t</name>${twoPoints}</trk>`],
    ["of two roots", "x.gpx", `<gpx><trk>${twoPoints}</trk></gpx><gpx></gpx>`],
    ["with text after its root", "x.gpx", `<gpx><trk>${twoPoints}</trk></gpx>and more`],
    ["with a bare ampersand", "x.gpx", `<gpx><trk><name>A & B</name>${twoPoints}</trk></gpx>`],
    ["with an entity XML does not define", "x.gpx", `<gpx><trk><name>A&nbsp;B</name>${twoPoints}</trk></gpx>`],
    [
      "with a prefix bound to no namespace",
      "x.kml",
      "<kml><Document><Placemark><gx:Track><gx:coord>1 2</gx:coord><gx:coord>3 4</gx:coord></gx:Track></Placemark></Document></kml>",
    ],
    ["of no element at all", "x.kml", "<!-- only a comment -->"],
  ])("refuses a file %s", async (_case, name, content) => {
    expect(await fails(name, content)).toBe("the file is not well-formed XML");
  });
});

describe("the failures", () => {
  it.each([
    ["a GPX that is not XML", "x.gpx", "<gpx><trk></gpx>", "the file is not well-formed XML"],
    ["a CSV of one line", "x.csv", "lat,lon\n", "not a GPX, KML, KMZ, GeoJSON or CSV file"],
    ["a CSV without positions", "x.csv", "latency,longevity\n1,2\n3,4\n", "the CSV has no lat and lon columns"],
    ["a JSON without a track", "x.json", '{"a":[{"lat":1,"lon":2},{"x":1},{"x":2}]}', "no line or points found"],
    ["a GPX of one point", "x.gpx", '<gpx><trk><trkseg><trkpt lat="1" lon="2"/></trkseg></trk></gpx>', "no line or points found"],
    ["a KMZ that is no zip", "x.kmz", "PK not really", "the KMZ is not a zip"],
    ["a KMZ without KML", "x.kmz", zipSync({ "doc.txt": new Uint8Array([1]) }), "the KMZ holds no KML file"],
  ])("%s", async (_case, name, content, message) => {
    expect(await fails(name, content)).toBe(message);
  });

  it("refuses a KMZ compressed by another method, with its number", async () => {
    const zip = zipSync({ "doc.kml": new TextEncoder().encode(kml("")) }, { level: 0 });
    const view = new DataView(zip.buffer);
    const end = zip.length - 22;
    const directory = view.getUint32(end + 16, true);
    view.setUint16(directory + 10, 12, true); // bzip2
    expect(await fails("x.kmz", zip)).toBe("the KMZ's KML is compressed in a way the page cannot read (method 12)");
  });
});

describe("KMZ", () => {
  const line = kml("<Placemark><LineString><coordinates>1,2 3,4</coordinates></LineString></Placemark>", "zipped");
  const data = new TextEncoder().encode(line);

  it.each([
    ["stored", { "files/Doc.KML": data }, 0],
    ["deflated", { "a.kml": new TextEncoder().encode(kml("")), "sub/doc.kml": data }, 9],
    ["deflated, first .kml, with a comment after the directory", { "images/x.png": new Uint8Array(10), "route.kml": data }, 6],
  ])("reads doc.kml or the first KML, %s", async (_case, entries, level) => {
    const zip = zipSync(entries, { level: level as 0 | 6 | 9 });
    // A 300-byte archive comment: the end record is searched for, not taken at the end.
    const withComment = new Uint8Array(zip.length + 300);
    withComment.set(zip);
    new DataView(withComment.buffer).setUint16(zip.length - 2, 300, true);
    expect(await read("x.KMZ", withComment)).toEqual({
      name: "zipped",
      kind: "route",
      lines: [
        [
          [1, 2],
          [3, 4],
        ],
      ],
    });
  });
});

describe("a line once round the world", () => {
  // Eastwards from Greenwich back past it: the longitudes keep growing beyond 360 once unwrapped.
  const lons = [0, 120, -120, 0, 120];
  const around = lons.map((lon, i) => [lon + 360 * Math.floor((i + 1) / 3), 10 + i]);
  it.each([
    [
      "a GPX track",
      "x.gpx",
      `<gpx><trk><trkseg>${lons.map((lon, i) => `<trkpt lat="${10 + i}" lon="${lon}"/>`).join("")}</trkseg></trk></gpx>`,
    ],
    [
      "a KML line",
      "x.kml",
      kml(
        `<Placemark><LineString><coordinates>${lons.map((lon, i) => `${lon},${10 + i}`).join(" ")}</coordinates></LineString></Placemark>`,
      ),
    ],
    ["a GeoJSON line", "x.geojson", JSON.stringify({ type: "LineString", coordinates: lons.map((lon, i) => [lon, 10 + i]) })],
  ])("%s reads whole", async (_case, name, content) => {
    expect((await read(name, content)).lines).toEqual([around]);
  });
});

describe("cleaning lines", () => {
  it("keeps real positions, unwraps the antimeridian and drops short lines", () => {
    expect(
      cleanLines([
        [
          [179, 1],
          [-179, 2],
          [-181, 3],
          [181, 4],
          [Number.NaN, 5],
          [10, 91],
          [400, 0],
        ],
        [[1, 1]],
        [
          [1, 1],
          [Number.POSITIVE_INFINITY, 2],
        ],
      ]),
    ).toEqual([
      [
        [179, 1],
        [181, 2],
        [179, 3],
        [181, 4],
      ],
    ]);
  });

  it("searches the game's track no deeper than 8 levels and visits each object once", () => {
    const track = [
      { lat: 1, lon: 2 },
      { lat: 3, lon: 4 },
    ];
    let deep: unknown = { track };
    for (let i = 0; i < 6; i++) deep = { inner: deep };
    expect(findGameTrack(deep)).toEqual(track);
    expect(findGameTrack({ more: deep })).toBeNull();
    const loop: Record<string, unknown> = {};
    loop.self = loop;
    loop.after = { track };
    expect(findGameTrack(loop)).toEqual(track);
  });
});

describe("reading back what the page writes", () => {
  const across = [
    [179.6, 10],
    [180.4, 10.2],
    [181, 10.5],
  ];
  it.each([
    ["gpx", [across]],
    ["kml", [across]],
    ["csv", [across]],
    // The GeoJSON track comes back in its two pieces, each continuous.
    [
      "geojson",
      [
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
    ],
  ] as const)("%s", async (format, lines) => {
    const file = writeRouteFile(format, fixtureRoute(), 0);
    const back = await read(file.name, file.content as string);
    expect(back.name).toBe(format === "csv" ? file.name.replace(/\.csv$/, "") : 'Tom & "Jerry" <3>');
    expect(back.lines).toEqual(lines);
  });
});
