export interface Glyph {
  id: number;
  bitmap: Uint8Array;
  width: number;
  height: number;
  left: number;
  top: number;
  advance: number;
}
export const fontStack: string;
export const rangeStarts: number[];
export function rangeName(start: number): string;
export function encodeRange(start: number, glyphs: Glyph[]): Uint8Array;
export function decodeRange(bytes: Uint8Array): { name: string; range: string; glyphs: Glyph[] };
export function glyphFiles(cacheRoot?: string): Promise<Record<string, Buffer>>;
