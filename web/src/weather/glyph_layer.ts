// The wind's barbs and arrows (layer `wind-glyphs`): one instance per anchor, its strokes built on the
// graphics card from the wind sampled at the anchor, in device pixels around the anchor's projected
// place, so that the glyphs keep their size on the globe. A halo pass, then the coloured pass.
import type { CustomLayerInterface, CustomRenderMethodInput, Map as MapLibreMap } from "maplibre-gl";
import { projectionUniforms, setProjectionUniforms, worldOffsets, type LandMask } from "../map/mask";
import { linkProgram, uniformsOf } from "./gl_program";
import { arrowLength, barbLength, knot, staffFromKnots } from "./glyph_geometry";
import { anchorKey, glyphAnchors, glyphArea, glyphStep, glyphZoom } from "./glyph_anchors";
import { gridGlsl, gridUniformGlsl, gridUniformNames } from "./grid_glsl";
import type { DrawFrame } from "./grid_source";
import { bindGrid } from "./overlay_layer";

export type GlyphMode = "off" | "barbs" | "arrows";

// Strokes of a glyph: a barb's staff, four pennants, four long barbs and a short one; an arrow's three.
const slots = 10;
const strokeCss = 1.6;
const haloCss = 3.8;

const vertexBody = `in vec2 a_anchor;
uniform float u_world_offset;
${gridUniformGlsl}
uniform int u_mode; // 1 barbs, 2 arrows
uniform float u_ratio;
uniform float u_half_width;
uniform vec2 u_half_size; // half the drawing buffer in device pixels
uniform float u_nudge; // 2 device pixels in Mercator units
uniform int u_mask_on;
uniform sampler2D u_mask;
uniform int u_plain;
uniform float u_halo;
out vec4 v_colour;
// PI comes with the map's prelude.
${gridGlsl}
float mercY(float lat) { return 0.5 - log(tan(PI / 4.0 + radians(lat) / 2.0)) / (2.0 * PI); }
vec3 sinebow(float h) {
  float r = h * 2.0 * PI * (5.0 / 6.0) * 0.75;
  return vec3(max(0.0, -cos(r)), max(0.0, sin(r)), max(max(cos(r), 0.0), -sin(r)));
}
vec3 windColour(float speed) {
  float i = min(speed / 100.0, 1.0);
  if (i <= 0.45) return sinebow(i / 0.45);
  return mix(sinebow(1.0), vec3(1.0), (i - 0.45) / 0.55);
}
void hide() {
  gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
  v_colour = vec4(0.0);
}
void main() {
  int slot = gl_VertexID / 6;
  int corner = gl_VertexID - slot * 6;
  bool in0;
  bool in1;
  vec2 w0 = sampleWind(u_grid0, u_geo0, u_dim0, u_range0, a_anchor.x, a_anchor.y, in0);
  vec2 w1 = sampleWind(u_grid1, u_geo1, u_dim1, u_range1, a_anchor.x, a_anchor.y, in1);
  if (!in0 || !in1) { hide(); return; }
  vec2 w = mix(w0, w1, u_mix);
  float speed = length(w);
  vec2 merc = vec2((a_anchor.x + 180.0) / 360.0 + u_world_offset, mercY(a_anchor.y));
  vec2 dir = speed > 0.01 ? vec2(w.x, -w.y) / speed : vec2(0.0, -1.0);
  vec4 c0 = projectTile(merc);
  vec4 c1 = projectTile(merc + dir * u_nudge);
  if (c0.w <= 0.0) { hide(); return; }
  vec2 n0 = c0.xy / c0.w;
  if (u_mask_on == 1 && textureLod(u_mask, n0 * 0.5 + 0.5, 0.0).r > 0.5) { hide(); return; }
  vec2 d = (c1.xy / c1.w - n0) * u_half_size;
  vec2 down = length(d) > 1e-6 ? normalize(d) : vec2(0.0, 1.0);
  vec2 side = vec2(-down.y, down.x);
  vec2 a;
  vec2 b;
  bool triangle = false;
  vec2 t = vec2(0.0);
  if (u_mode == 2) {
    float L = ${arrowLength.toFixed(1)} * u_ratio;
    vec2 tip = down * L * 0.5;
    vec2 back = tip - down * 0.38 * L;
    if (slot == 0) { a = -tip; b = tip; }
    else if (slot == 1) { a = tip; b = back + side * 0.24 * L; }
    else if (slot == 2) { a = tip; b = back - side * 0.24 * L; }
    else { hide(); return; }
  } else {
    float L = ${barbLength.toFixed(1)} * u_ratio;
    if (speed / ${knot} < ${staffFromKnots.toFixed(1)}) { hide(); return; }
    vec2 up = -down;
    vec2 end = up * L;
    vec2 lowSide = a_anchor.y >= 0.0 ? side : -side;
    vec2 out_ = lowSide * 0.8660254 + up * 0.5;
    int n = int(floor(speed / ${knot} / 5.0 + 0.5));
    int pennants = n / 10;
    int rest = n - pennants * 10;
    int longs = rest / 2;
    int shorts = rest - longs * 2;
    float s = 0.17 * L;
    if (slot == 0) { a = vec2(0.0); b = end; }
    else if (slot <= 4) {
      int k = slot - 1;
      if (k >= pennants) { hide(); return; }
      a = end + down * s * float(k);
      t = a + out_ * 0.45 * L;
      b = end + down * s * float(k + 1);
      triangle = true;
    } else if (slot <= 8) {
      int k = slot - 5;
      if (k >= longs) { hide(); return; }
      a = end + down * s * float(pennants + k);
      b = a + out_ * 0.5 * L;
    } else {
      if (shorts == 0) { hide(); return; }
      bool lone = pennants == 0 && longs == 0;
      a = end + down * s * float(lone ? 1 : pennants + longs);
      b = a + out_ * 0.25 * L;
    }
  }
  float hw = u_half_width;
  vec2 p;
  if (triangle) {
    // Filled, grown by the stroke's half width so that it matches the strokes beside it.
    vec2 centre = (a + b + t) / 3.0;
    vec2 q = corner == 1 ? t : corner == 2 ? b : a;
    p = q + normalize(q - centre) * hw * 1.8;
  } else {
    vec2 along = length(b - a) > 1e-6 ? normalize(b - a) : down;
    vec2 widen = vec2(-along.y, along.x) * hw;
    vec2 ext = along * hw;
    int c = corner == 3 ? 0 : corner == 4 ? 2 : corner == 5 ? 3 : corner;
    p = c == 0 ? a - widen - ext : c == 1 ? b - widen + ext : c == 2 ? b + widen + ext : a + widen - ext;
  }
  gl_Position = vec4(c0.xy + p / u_half_size * c0.w, c0.z, c0.w);
  vec3 colour = u_plain == 1 ? vec3(0.92) : windColour(speed);
  v_colour = u_halo > 0.5 ? vec4(0.0, 0.0, 0.0, 0.55) : vec4(colour * 0.95, 0.95);
}`;

const fragment = `#version 300 es
precision mediump float;
in vec4 v_colour;
out vec4 fragColor;
void main() { fragColor = v_colour; }`;

const uniformNames = [
  ...projectionUniforms,
  ...gridUniformNames,
  "u_mode",
  "u_ratio",
  "u_half_width",
  "u_half_size",
  "u_nudge",
  "u_plain",
  "u_halo",
];

export interface GlyphDraw {
  mode: GlyphMode;
  frame: DrawFrame<WebGLTexture>;
  // A colour field other than the wind shows: the glyphs go plain grey.
  plain: boolean;
}

export class GlyphLayer implements CustomLayerInterface {
  readonly id = "wind-glyphs";
  readonly type = "custom" as const;
  readonly renderingMode = "2d" as const;
  // How often the anchors were built, for the page's tests.
  builds = 0;
  anchors = 0;
  private map: MapLibreMap | null = null;
  private gl: WebGL2RenderingContext | null = null;
  private buffer: WebGLBuffer | null = null;
  private key = "";
  private failed = false;
  private readonly variants = new Map<string, { program: WebGLProgram; u: Record<string, WebGLUniformLocation | null> }>();

  constructor(
    private readonly draw: () => GlyphDraw | null,
    private readonly mask: LandMask,
    private readonly beforeDraw: (gl: WebGL2RenderingContext) => void,
    private readonly onError: (message: string) => void,
  ) {}

  onAdd(map: MapLibreMap, gl: WebGLRenderingContext | WebGL2RenderingContext): void {
    this.map = map;
    this.gl = gl as WebGL2RenderingContext;
    this.buffer = this.gl.createBuffer();
  }

  // The anchors, rebuilt only when the half-step zoom, the area to 0.01° or the mode change.
  private anchorsFor(g: WebGL2RenderingContext, map: MapLibreMap, mode: GlyphMode): void {
    const globe = map.getProjection()?.type === "globe";
    const zoom = map.getZoom();
    const z = glyphZoom(zoom, globe, map.getCenter().lat);
    const b = map.getBounds();
    const area = glyphArea(zoom, globe, { west: b.getWest(), east: b.getEast(), south: b.getSouth(), north: b.getNorth() });
    const key = anchorKey(z, area, mode);
    if (key === this.key) return;
    this.key = key;
    const anchors = glyphAnchors(area, glyphStep(z));
    g.bindBuffer(g.ARRAY_BUFFER, this.buffer);
    g.bufferData(g.ARRAY_BUFFER, anchors, g.STATIC_DRAW);
    this.anchors = anchors.length / 2;
    this.builds++;
  }

  render(gl: WebGLRenderingContext | WebGL2RenderingContext, view: CustomRenderMethodInput): void {
    const g = gl as WebGL2RenderingContext;
    const map = this.map;
    if (!map || this.failed) return;
    this.beforeDraw(g);
    const d = this.draw();
    if (!d || d.mode === "off") return;
    try {
      this.paint(g, map, view, d);
    } catch (e) {
      this.failed = true;
      const message = e instanceof Error ? e.message : String(e);
      console.error(`mrv: ${message}`);
      this.onError(message.split("\n")[0] ?? message);
    }
  }

  private paint(g: WebGL2RenderingContext, map: MapLibreMap, view: CustomRenderMethodInput, d: GlyphDraw): void {
    const v = this.variant(g, view);
    this.mask.bind(g, view, v.program, map, 2, false);
    this.anchorsFor(g, map, d.mode);
    if (this.anchors === 0) return;
    g.useProgram(v.program);
    const u = v.u;
    setProjectionUniforms(g, u, view.defaultProjectionData);
    bindGrid(g, u, 0, d.frame.a, true);
    bindGrid(g, u, 1, d.frame.b, true);
    const ratio = map.getPixelRatio();
    g.uniform1f(u.u_mix, d.frame.mix);
    g.uniform1i(u.u_mode, d.mode === "arrows" ? 2 : 1);
    g.uniform1f(u.u_ratio, ratio);
    g.uniform2f(u.u_half_size, g.drawingBufferWidth / 2, g.drawingBufferHeight / 2);
    g.uniform1f(u.u_nudge, 2 / (512 * 2 ** map.getZoom() * ratio));
    g.uniform1i(u.u_plain, d.plain ? 1 : 0);
    g.bindVertexArray(null);
    const at = g.getAttribLocation(v.program, "a_anchor");
    g.bindBuffer(g.ARRAY_BUFFER, this.buffer);
    g.enableVertexAttribArray(at);
    g.vertexAttribPointer(at, 2, g.FLOAT, false, 0, 0);
    g.vertexAttribDivisor(at, 1);
    g.enable(g.BLEND);
    g.blendFunc(g.ONE, g.ONE_MINUS_SRC_ALPHA);
    for (const halo of [true, false]) {
      g.uniform1f(u.u_halo, halo ? 1 : 0);
      g.uniform1f(u.u_half_width, ((halo ? haloCss : strokeCss) / 2) * ratio);
      for (const offset of worldOffsets(map)) {
        g.uniform1f(u.u_world_offset, offset);
        g.drawArraysInstanced(g.TRIANGLES, 0, slots * 6, this.anchors);
      }
    }
    g.vertexAttribDivisor(at, 0);
    g.disableVertexAttribArray(at);
  }

  private variant(g: WebGL2RenderingContext, view: CustomRenderMethodInput) {
    const known = this.variants.get(view.shaderData.variantName);
    if (known) return known;
    const vertex = `#version 300 es
${view.shaderData.vertexShaderPrelude}
${view.shaderData.define}
${vertexBody}`;
    const program = linkProgram(g, vertex, fragment);
    const made = { program, u: uniformsOf(g, program, uniformNames) };
    this.variants.set(view.shaderData.variantName, made);
    return made;
  }

  onRemove(): void {
    const g = this.gl;
    if (!g) return;
    for (const v of this.variants.values()) g.deleteProgram(v.program);
    this.variants.clear();
    if (this.buffer) g.deleteBuffer(this.buffer);
    this.buffer = null;
  }
}
