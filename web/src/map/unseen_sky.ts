// The sky's pass, left out while it cannot be seen. The map has no pitch, and without one the map
// library's sky shades every pixel of the frame and changes none: in Mercator its horizon lies
// above the top of the screen, and on the globe its opacity is nil unless the camera is within ten
// atmosphere heights of the ground, where the globe fills the screen and covers it. Its colours
// still serve the atmosphere and the fog. In software rendering the pass cost 7 to 10 ms a frame.
import type { Map as MapLibreMap } from "maplibre-gl";

type SkyDraw = (...args: unknown[]) => void;

// The library's painter: its table of draw functions is shared by every map of the page (not public).
interface Painter {
  drawFunctions: { sky: SkyDraw } & Record<string, unknown>;
}

// The sky's draw as the library has it, for the check that leaving it out changes no pixel.
export interface UnseenSky extends SkyDraw {
  always: SkyDraw;
}

export function skipUnseenSky(map: MapLibreMap): void {
  const painter = (map as unknown as { painter?: Painter }).painter;
  if (!painter?.drawFunctions?.sky) return;
  const always = painter.drawFunctions.sky;
  const sky = function (this: unknown, ...args: unknown[]): void {
    if (map.getPitch() > 0) always.apply(this, args);
  } as UnseenSky;
  sky.always = always;
  // This map's own table, so that the library's stays as it is.
  painter.drawFunctions = { ...painter.drawFunctions, sky };
}
