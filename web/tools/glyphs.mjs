// The map's glyphs: "Noto Sans Regular" as signed-distance-field ranges of 256 code points, the
// protocol-buffer files that the map library reads from fonts/{stack}/{first}-{last}.pbf.
//
// Each code point of the font's character map is drawn by tiny-sdf in Debian's chromium (the font
// loaded there as a FontFace), so that the glyphs look as the map library's own local glyphs would.
// The output is kept in a cache folder by the hashes of the font and of the code that draws it: an
// ordinary build reads the cache and starts no browser.
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import opentype from "opentype.js";
import Pbf from "pbf";

const here = dirname(new URL(import.meta.url).pathname);
const modules = join(here, "..", "node_modules");

export const fontStack = "Noto Sans Regular";
export const fontFile = process.env.MRV_GLYPH_FONT ?? "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
export const fontLicence = "/usr/share/doc/fonts-noto-core/copyright";
export const sdf = { fontSize: 24, buffer: 3, radius: 8, cutoff: 0.25 };

// The ranges the tree carries, by their first code point.
export const rangeStarts = [
  ...Array.from({ length: 20 }, (_, i) => i * 256), // 0 to 4 864
  ...Array.from({ length: 12 }, (_, i) => 5888 + i * 256), // 5 888 to 8 704
  9216,
  9472,
  9728,
  11264,
  11520,
  ...Array.from({ length: 8 }, (_, i) => 41984 + i * 256), // 41 984 to 43 776
  64256,
  65024,
];
export const rangeName = (start) => `${start}-${start + 255}`;

// The metrics of a drawn glyph as the map library's own local glyphs take them, at base resolution.
export function glyphMetrics(drawn) {
  return {
    width: drawn.glyphWidth,
    height: drawn.glyphHeight,
    left: drawn.glyphLeft,
    top: Math.round(drawn.glyphTop - 27.5),
    advance: Math.round(drawn.glyphAdvance),
  };
}

// One range as the glyphs protocol buffer: one font stack with its name, its range and its glyphs.
export function encodeRange(start, glyphs) {
  const pbf = new Pbf();
  pbf.writeMessage(
    1,
    (_, p) => {
      p.writeStringField(1, fontStack);
      p.writeStringField(2, rangeName(start));
      for (const g of glyphs) {
        p.writeMessage(
          3,
          (glyph, q) => {
            q.writeVarintField(1, glyph.id);
            if (glyph.bitmap.length) q.writeBytesField(2, glyph.bitmap);
            q.writeVarintField(3, glyph.width);
            q.writeVarintField(4, glyph.height);
            q.writeSVarintField(5, glyph.left);
            q.writeSVarintField(6, glyph.top);
            q.writeVarintField(7, glyph.advance);
          },
          g,
        );
      }
    },
    null,
  );
  return pbf.finish();
}

// Reads a range back: its stack name, range and glyphs.
export function decodeRange(bytes) {
  const out = { name: "", range: "", glyphs: [] };
  new Pbf(bytes).readFields((tag, _, pbf) => {
    if (tag !== 1) return;
    pbf.readMessage((t, stack, p) => {
      if (t === 1) stack.name = p.readString();
      else if (t === 2) stack.range = p.readString();
      else if (t === 3) {
        const g = { id: 0, bitmap: new Uint8Array(0), width: 0, height: 0, left: 0, top: 0, advance: 0 };
        p.readMessage((k, glyph, r) => {
          if (k === 1) glyph.id = r.readVarint();
          else if (k === 2) glyph.bitmap = r.readBytes();
          else if (k === 3) glyph.width = r.readVarint();
          else if (k === 4) glyph.height = r.readVarint();
          else if (k === 5) glyph.left = r.readSVarint();
          else if (k === 6) glyph.top = r.readSVarint();
          else if (k === 7) glyph.advance = r.readVarint();
        }, g);
        stack.glyphs.push(g);
      }
    }, out);
  }, out);
  return out;
}

function codePoints(fontBytes) {
  const font = opentype.parse(fontBytes.buffer.slice(fontBytes.byteOffset, fontBytes.byteOffset + fontBytes.byteLength));
  return Object.keys(font.tables.cmap.glyphIndexMap)
    .map(Number)
    .filter((c) => c > 0)
    .sort((a, b) => a - b);
}

// Draws every code point of the ranges in chromium; answers glyphs by range start.
async function drawGlyphs(fontBytes, points) {
  const { chromium } = await import("playwright-core");
  const executablePath = process.env.MRV_CHROMIUM ?? "/usr/bin/chromium";
  const browser = await chromium.launch({ executablePath, args: ["--headless", "--no-sandbox", "--disable-gpu"], headless: true });
  try {
    const page = await browser.newPage();
    await page.setContent("<!doctype html><html><body></body></html>");
    const tinySdf = readFileSync(join(modules, "@mapbox", "tiny-sdf", "index.js"), "utf8").replace(
      /export default class TinySDF/,
      "window.TinySDF = class TinySDF",
    );
    await page.addScriptTag({ content: tinySdf });
    return await page.evaluate(
      async ({ font, points, options }) => {
        const bytes = Uint8Array.from(atob(font), (c) => c.charCodeAt(0));
        const face = new FontFace("MrvGlyphs", bytes.buffer);
        await face.load();
        document.fonts.add(face);
        const sdf = new window.TinySDF({ ...options, fontFamily: "MrvGlyphs", fontWeight: "normal" });
        const toBase64 = (data) => btoa(String.fromCharCode(...data));
        return points.map((id) => {
          const d = sdf.draw(String.fromCodePoint(id));
          return {
            id,
            data: toBase64(d.data),
            glyphWidth: d.glyphWidth,
            glyphHeight: d.glyphHeight,
            glyphTop: d.glyphTop,
            glyphLeft: d.glyphLeft,
            glyphAdvance: d.glyphAdvance,
          };
        });
      },
      { font: fontBytes.toString("base64"), points, options: sdf },
    );
  } finally {
    await browser.close();
  }
}

export function glyphCacheKey(fontBytes) {
  const hash = createHash("sha256");
  hash.update(fontBytes);
  hash.update(readFileSync(new URL(import.meta.url)));
  hash.update(readFileSync(join(modules, "@mapbox", "tiny-sdf", "index.js")));
  return hash.digest("hex").slice(0, 16);
}

export const defaultCacheRoot = resolve(here, "..", "..", "build", "page-glyphs");

// The glyph files, by their path in the page tree, with the font's licence beside them: from the
// cache when it holds them, else drawn and cached.
export async function glyphFiles(cacheRoot = process.env.MRV_GLYPH_CACHE ?? defaultCacheRoot) {
  const fontBytes = readFileSync(fontFile);
  const dir = join(cacheRoot, glyphCacheKey(fontBytes));
  const names = rangeStarts.map((s) => `${rangeName(s)}.pbf`);
  if (!names.every((n) => existsSync(join(dir, n)))) {
    const points = codePoints(fontBytes).filter((c) => rangeStarts.some((s) => c >= s && c <= s + 255));
    const drawn = await drawGlyphs(fontBytes, points);
    const partial = `${dir}.partial-${process.pid}`;
    mkdirSync(partial, { recursive: true });
    for (const start of rangeStarts) {
      const glyphs = drawn
        .filter((d) => d.id >= start && d.id <= start + 255)
        .map((d) => ({ id: d.id, bitmap: Uint8Array.from(Buffer.from(d.data, "base64")), ...glyphMetrics(d) }));
      writeFileSync(join(partial, `${rangeName(start)}.pbf`), encodeRange(start, glyphs));
    }
    mkdirSync(cacheRoot, { recursive: true });
    rmSync(dir, { recursive: true, force: true });
    renameSync(partial, dir);
  }
  const files = {};
  for (const n of readdirSync(dir)) files[`fonts/${fontStack}/${n}`] = readFileSync(join(dir, n));
  files[`fonts/${fontStack}/OFL.txt`] = existsSync(fontLicence) ? readFileSync(fontLicence) : Buffer.from("SIL Open Font License 1.1\n");
  return files;
}
