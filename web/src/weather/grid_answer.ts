// The API's grid answers as the page reads them: the PNG's header in X-MRV-Grid with its byte
// transfer, and the "MRVG" values answer.

export type Transfer = "linear" | "log" | "signed";

export interface GridHeader {
  nx: number;
  ny: number;
  lo1: number;
  la1: number;
  dx: number;
  dy: number;
  globalGrid: boolean;
  min: (number | null)[];
  max: (number | null)[];
  png?: { transfer: Transfer; min: number; max: number };
  scale?: number;
  offset?: number;
}

export const pngHeaderMissing = "grid response without X-MRV-Grid header";

export function readHeader(text: string | null): GridHeader {
  if (!text) throw new Error(pngHeaderMissing);
  return JSON.parse(text) as GridHeader;
}

// The value of a byte of a scalar PNG, or null for "no value".
export function byteValue(b: number, png: { transfer: Transfer; min: number; max: number }): number | null {
  if (png.transfer === "linear") return png.min + (b / 255) * (png.max - png.min);
  if (b === 0) return null;
  if (png.transfer === "log") return png.min * (png.max / png.min) ** ((b - 1) / 254);
  return png.min + ((b - 1) / 254) * (png.max - png.min);
}

// A wind byte: the layer's min at 0, its max at 255.
export const windByteValue = (b: number, min: number, max: number): number => min + (b / 255) * (max - min);

export const transferCode: Record<Transfer, number> = { linear: 0, log: 1, signed: 2 };

export interface ValuesAnswer {
  header: GridHeader;
  values: Float32Array;
}

// "MRVG", a little-endian 32-bit header length, the header JSON, then nx × ny 16-bit values of the
// first layer; value = raw × scale + offset.
export function readValues(buffer: ArrayBuffer, variable: string): ValuesAnswer {
  const bytes = new Uint8Array(buffer);
  const magic = bytes.length >= 8 ? String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]) : "";
  if (magic !== "MRVG") throw new Error(`grid ${variable}: not a MRVG answer`);
  const view = new DataView(buffer);
  const length = view.getUint32(4, true);
  const header = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + length))) as GridHeader;
  const count = header.nx * header.ny;
  const start = 8 + length;
  if (bytes.length < start + count * 2) throw new Error(`grid ${variable}: the answer is cut short`);
  const scale = header.scale ?? 1;
  const offset = header.offset ?? 0;
  const values = new Float32Array(count);
  for (let i = 0; i < count; i++) values[i] = view.getInt16(start + i * 2, true) * scale + offset;
  return { header, values };
}

// Every second point both ways, for contour work: the step doubled, wrapping only on a global grid
// of even width.
export function halfGrid(a: ValuesAnswer): ValuesAnswer {
  const { nx, ny } = a.header;
  const wrap = a.header.globalGrid && nx % 2 === 0;
  const hx = wrap ? nx / 2 : Math.ceil(nx / 2);
  const hy = Math.ceil(ny / 2);
  const values = new Float32Array(hx * hy);
  for (let r = 0; r < hy; r++) for (let c = 0; c < hx; c++) values[r * hx + c] = a.values[r * 2 * nx + c * 2];
  return { header: { ...a.header, nx: hx, ny: hy, dx: a.header.dx * 2, dy: a.header.dy * 2 }, values };
}
