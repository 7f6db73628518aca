// KMZ: a ZIP holding the KML. The directory is found from the end record (searched backwards over
// the largest comment a ZIP may carry), and the KML taken stored or raw-deflated.
import { translate } from "../i18n/messages";

const endSignature = 0x06054b50;
const entrySignature = 0x02014b50;
const longestEndRecord = 22 + 0xffff;

interface Entry {
  name: string;
  method: number;
  size: number;
  offset: number;
}

function notZip(): Error {
  return new Error(translate("files.notZip"));
}

function entries(bytes: Uint8Array): Entry[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = -1;
  for (let at = bytes.length - 22; at >= 0 && at >= bytes.length - longestEndRecord; at--) {
    if (view.getUint32(at, true) === endSignature) {
      end = at;
      break;
    }
  }
  if (end < 0) throw notZip();
  const count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  // A directory or a name that would lie outside the file: the end record is not a ZIP's.
  if (count > 0 && at + 46 > end) throw notZip();
  const names = new TextDecoder();
  const out: Entry[] = [];
  for (let i = 0; i < count && at + 46 <= bytes.length && view.getUint32(at, true) === entrySignature; i++) {
    const nameLength = view.getUint16(at + 28, true);
    if (at + 46 + nameLength > bytes.length) throw notZip();
    out.push({
      method: view.getUint16(at + 10, true),
      size: view.getUint32(at + 20, true),
      offset: view.getUint32(at + 42, true),
      name: names.decode(bytes.subarray(at + 46, at + 46 + nameLength)),
    });
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return out;
}

// Broken deflate data is a broken archive: the player is told so, not the inflater's own words.
async function inflateRaw(data: Uint8Array<ArrayBuffer>): Promise<string> {
  const body = new Response(data).body;
  if (!body) return "";
  try {
    return await new Response(body.pipeThrough(new DecompressionStream("deflate-raw"))).text();
  } catch {
    throw notZip();
  }
}

// The KML text of a KMZ: doc.kml in any folder and any case, else the first .kml.
export async function kmlOfKmz(bytes: Uint8Array<ArrayBuffer>): Promise<string> {
  const list = entries(bytes);
  const base = (name: string): string => name.slice(name.lastIndexOf("/") + 1).toLowerCase();
  const entry = list.find((e) => base(e.name) === "doc.kml") ?? list.find((e) => e.name.toLowerCase().endsWith(".kml"));
  if (!entry) throw new Error(translate("files.noKml"));
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (entry.offset + 30 > bytes.length) throw notZip();
  const start = entry.offset + 30 + view.getUint16(entry.offset + 26, true) + view.getUint16(entry.offset + 28, true);
  if (start + entry.size > bytes.length) throw notZip();
  const data = bytes.subarray(start, start + entry.size);
  if (entry.method === 0) return new TextDecoder().decode(data);
  if (entry.method === 8) return inflateRaw(data);
  throw new Error(translate("files.kmzMethod", { method: entry.method }));
}
