// Whether the pointer may be on an icon that stands on its point (anchored at its bottom centre),
// taken on the world copy nearest the pointer: a box test on the screen, with some slack for the
// map's own padding. It spares the map's rendered-features query, which walks every tile, on the
// moves nowhere near the icon; the query still decides on the moves near it. An icon the page draws
// itself is decided by the box alone, with the padding as its slack.
import type { LonLat } from "../hash/view";

export interface IconBox {
  // The icon's size on the screen, in CSS pixels.
  width: number;
  height: number;
}

export interface Pointer {
  x: number;
  y: number;
  // The pointer's longitude as the map unprojects it (a copy of the world beyond ±180 included).
  lon: number;
}

const slackPx = 8;

export function nearIcon(
  project: (lon: number, lat: number) => { x: number; y: number },
  at: LonLat,
  pointer: Pointer,
  box: IconBox,
  slack = slackPx,
): boolean {
  const lon = at[0] + 360 * Math.round((pointer.lon - at[0]) / 360);
  const p = project(lon, at[1]);
  const dx = pointer.x - p.x;
  const dy = pointer.y - p.y;
  // A point off the map's surface projects to no number: every comparison is then false.
  return Math.abs(dx) <= box.width / 2 + slack && dy <= slack && dy >= -(box.height + slack);
}
