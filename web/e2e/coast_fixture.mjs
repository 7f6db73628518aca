// A tiny coast tile archive for the tests: PMTiles version 3, uncompressed, holding one vector tile
// (zoom 0) with the layers land (a square of land off Brittany) and coast (its outline).
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import Pbf from "pbf";

export const fixtureLand = { west: -6, south: 46, east: -4, north: 48 };
const extent = 4096;

// Web Mercator tile 0/0/0 coordinates of a point.
function tilePoint(lon, lat) {
  const x = ((lon + 180) / 360) * extent;
  const phi = (lat * Math.PI) / 180;
  const y = (0.5 - Math.log(Math.tan(Math.PI / 4 + phi / 2)) / (2 * Math.PI)) * extent;
  return [Math.round(x), Math.round(y)];
}

const zigzag = (n) => (n << 1) ^ (n >> 31);
const command = (id, count) => (id & 0x7) | (count << 3);

// One ring or line as geometry commands: a move to its first point, lines to the others, and a
// close for a ring.
function geometry(points, closed) {
  const out = [];
  let cx = 0;
  let cy = 0;
  points.forEach(([x, y], i) => {
    if (i === 0) out.push(command(1, 1));
    if (i === 1) out.push(command(2, points.length - 1));
    out.push(zigzag(x - cx), zigzag(y - cy));
    cx = x;
    cy = y;
  });
  if (closed) out.push(command(7, 1));
  return out;
}

function writeLayer(pbf, name, type, commands) {
  pbf.writeMessage(
    3,
    (_, p) => {
      p.writeVarintField(15, 2); // version
      p.writeStringField(1, name);
      p.writeMessage(
        2,
        (__, f) => {
          f.writeVarintField(3, type);
          f.writePackedVarint(4, commands);
        },
        null,
      );
      p.writeVarintField(5, extent);
    },
    null,
  );
}

export function coastTile() {
  const { west, south, east, north } = fixtureLand;
  // Clockwise in screen coordinates (y down): the outer ring of a vector tile polygon.
  const ring = [tilePoint(west, north), tilePoint(east, north), tilePoint(east, south), tilePoint(west, south)];
  const pbf = new Pbf();
  writeLayer(pbf, "land", 3, geometry(ring, true));
  writeLayer(pbf, "coast", 2, geometry([...ring, ring[0]], false));
  return pbf.finish();
}

function varints(values) {
  const pbf = new Pbf();
  for (const v of values) pbf.writeVarint(v);
  return pbf.finish();
}

// The archive: header, root directory (one entry), metadata, the tile.
export function coastArchive(maxzoom = 0) {
  const tile = coastTile();
  // One entry: tile id 0, run length 1, its length, offset 0 (written as offset + 1).
  const directory = varints([1, 0, 1, tile.length, 1]);
  const metadata = Buffer.from(
    JSON.stringify({
      name: "test coast",
      vector_layers: [
        { id: "land", fields: {}, minzoom: 0, maxzoom },
        { id: "coast", fields: {}, minzoom: 0, maxzoom },
      ],
    }),
  );
  const header = Buffer.alloc(127);
  header.write("PMTiles", 0, "latin1");
  header.writeUInt8(3, 7);
  const rootOffset = 127;
  const metadataOffset = rootOffset + directory.length;
  const tileOffset = metadataOffset + metadata.length;
  const u64 = (at, v) => header.writeBigUInt64LE(BigInt(v), at);
  u64(8, rootOffset);
  u64(16, directory.length);
  u64(24, metadataOffset);
  u64(32, metadata.length);
  u64(40, tileOffset);
  u64(48, 0);
  u64(56, tileOffset);
  u64(64, tile.length);
  u64(72, 1);
  u64(80, 1);
  u64(88, 1);
  header.writeUInt8(1, 96); // clustered
  header.writeUInt8(1, 97); // internal compression: none
  header.writeUInt8(1, 98); // tile compression: none
  header.writeUInt8(1, 99); // vector tiles
  header.writeUInt8(0, 100);
  header.writeUInt8(maxzoom, 101);
  header.writeInt32LE(-180e7, 102);
  header.writeInt32LE(-85e7, 106);
  header.writeInt32LE(180e7, 110);
  header.writeInt32LE(85e7, 114);
  header.writeUInt8(0, 118);
  header.writeInt32LE(-5e7, 119);
  header.writeInt32LE(47e7, 123);
  return Buffer.concat([header, Buffer.from(directory), metadata, Buffer.from(tile)]);
}

// Writes the archive as the data folder's map/coast.pmtiles (or another name).
export function writeCoastArchive(dataDir, name = "coast.pmtiles") {
  const dir = join(dataDir, "map");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, name), coastArchive());
}
