// Coast and border lines drawn in -180..180: split where they jump the antimeridian, and cut where
// they run along the world's frame.
import { cutFrameEdges, splitAtJumps, type Ring } from "./antimeridian";

export interface Lines {
  type: "MultiLineString";
  coordinates: Ring[];
}

export function drawableLines(lines: Ring[]): Lines {
  return { type: "MultiLineString", coordinates: lines.flatMap(splitAtJumps).flatMap(cutFrameEdges) };
}
