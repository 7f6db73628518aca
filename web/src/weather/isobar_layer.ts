// The isobars (layer `isobars`): every 4 hPa from 1000, every 20 hPa bolder, drawn per pixel from the
// pressure grids by their distance to the nearest level in device pixels, fading where they crowd.
// A compared model's (layer `isobars-compared`) are dashed in their own colour.
import type { Map as MapLibreMap } from "maplibre-gl";
import type { LandMask } from "../map/mask";
import { OverlayLayer, overlaySampling, type OverlayDraw } from "./overlay_layer";

import { isobarStep } from "./isobar_levels";

export { isobarBold, isobarIndex, isobarStep } from "./isobar_levels";
// The period of the compared isobars' dashes, dash and gap, in CSS px.
const dashCss = 9;

const isobarFragment = `${overlaySampling}
uniform vec3 u_line_colour;
uniform float u_ratio;
uniform int u_dashed;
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
  if (u_dashed == 1) {
    // Along the line, rounded to one of 16 directions so that a dash keeps its length as it turns.
    vec2 g = vec2(dFdx(f), dFdy(f));
    float a = atan(g.x, -g.y);
    float turn = PI / 8.0;
    a = floor(a / turn + 0.5) * turn;
    float along = dot(gl_FragCoord.xy, vec2(cos(a), sin(a))) / (${dashCss.toFixed(1)} * u_ratio);
    if (fract(along) > 0.55) discard;
  }
  float alpha = coverage * (bold ? 0.9 : 0.65);
  fragColor = vec4(u_line_colour * alpha, alpha);
}`;

// Line colours by the map theme: the shown model's, then the compared one's.
const colours = {
  shown: { dark: [1, 1, 1], light: [0.1, 0.1, 0.13] },
  compared: { dark: [1, 0.92, 0.55], light: [0.55, 0.38, 0] },
} as const;

export function isobarLayer(
  draw: () => OverlayDraw | null,
  mask: LandMask,
  beforeDraw: (gl: WebGL2RenderingContext) => void,
  light: () => boolean,
  compared = false,
): OverlayLayer {
  const id = compared ? "isobars-compared" : "isobars";
  return new OverlayLayer(id, draw, mask, beforeDraw, isobarFragment, {
    uniforms: ["u_line_colour", "u_ratio", "u_dashed"],
    set(gl, u, map: MapLibreMap) {
      const [r, g, b] = colours[compared ? "compared" : "shown"][light() ? "light" : "dark"];
      gl.uniform3f(u.u_line_colour, r, g, b);
      gl.uniform1f(u.u_ratio, map.getPixelRatio());
      gl.uniform1i(u.u_dashed, compared ? 1 : 0);
    },
  });
}
