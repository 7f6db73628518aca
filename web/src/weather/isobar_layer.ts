// The isobars (layer `isobars`): every 4 hPa from 1000, every 20 hPa bolder, drawn per pixel from the
// pressure grids by their distance to the nearest level in device pixels, fading where they crowd.
import type { Map as MapLibreMap } from "maplibre-gl";
import type { LandMask } from "../map/mask";
import { OverlayLayer, overlaySampling, type OverlayDraw } from "./overlay_layer";

export const isobarStep = 4;

// A level's index from 1000 hPa, and whether it is bold (every fifth).
export const isobarIndex = (hpa: number): number => Math.round((hpa - 1000) / isobarStep);
export const isobarBold = (hpa: number): boolean => isobarIndex(hpa) % 5 === 0;

const isobarFragment = `${overlaySampling}
uniform vec3 u_line_colour;
uniform float u_ratio;
void main() {
  float lon = v_merc.x * 360.0 - 180.0;
  float lat = degrees(atan(sinh(PI * (1.0 - 2.0 * v_merc.y))));
  bool in0;
  bool in1;
  vec2 s0 = sampleGrid(u_grid0, u_geo0, u_dim0, u_range0, lon, lat, in0);
  vec2 s1 = sampleGrid(u_grid1, u_geo1, u_dim1, u_range1, lon, lat, in1);
  float f = (mix(s0.x, s1.x, u_mix) - 1000.0) / ${isobarStep.toFixed(1)};
  // The width before any fragment is left out, so that neighbours agree.
  float w = fwidth(f);
  if (abs(lat) > 80.0 || !in0 || !in1 || s0.y < 3.5 || s1.y < 3.5) discard;
  if (u_mask_on == 1 && texture(u_mask, gl_FragCoord.xy / u_mask_size).r > 0.5) discard;
  float d = abs(fract(f + 0.5) - 0.5) / max(w, 0.00001);
  bool bold = abs(mod(floor(f + 0.5), 5.0)) < 0.5;
  float halfWidth = (bold ? 0.85 : 0.5) * u_ratio;
  float coverage = (1.0 - smoothstep(halfWidth - 0.5, halfWidth + 0.5, d)) * (1.0 - smoothstep(0.25, 0.5, w));
  if (coverage <= 0.003) discard;
  float alpha = coverage * (bold ? 0.9 : 0.65);
  fragColor = vec4(u_line_colour * alpha, alpha);
}`;

export function isobarLayer(
  draw: () => OverlayDraw | null,
  mask: LandMask,
  beforeDraw: (gl: WebGL2RenderingContext) => void,
  light: () => boolean,
): OverlayLayer {
  return new OverlayLayer("isobars", draw, mask, beforeDraw, isobarFragment, {
    uniforms: ["u_line_colour", "u_ratio"],
    set(gl, u, map: MapLibreMap) {
      if (light()) gl.uniform3f(u.u_line_colour, 0.1, 0.1, 0.13);
      else gl.uniform3f(u.u_line_colour, 1, 1, 1);
      gl.uniform1f(u.u_ratio, map.getPixelRatio());
    },
  });
}
