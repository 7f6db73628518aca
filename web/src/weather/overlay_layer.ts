// The colour overlays: MapLibre custom layers drawing a fixed mesh over the Mercator square through
// the map's projection, once per world copy. Per fragment the shader finds the point's grid cell,
// samples the four points around it in both bracket grids, mixes them in space and time, colours
// the value by the field's scale and leaves out land (sea only) and points outside the grid.
import type { CustomLayerInterface, CustomRenderMethodInput, Map as MapLibreMap } from "maplibre-gl";
import { projectionUniforms, setProjectionUniforms, worldOffsets, type LandMask } from "../map/mask";
import { projectedProgram, type ProjectedProgram } from "../map/projected_program";
import { transferCode } from "./grid_answer";
import { gridGlsl } from "./grid_glsl";
import type { Decoded, DrawFrame, GridTexture, Uploader } from "./grid_source";
import { maxStops, stops, type OverlayKind } from "./scales";

export const meshColumns = 181;
export const meshRows = 101;

// Vertices over x 0..1 and y −0.25..1.25 in Mercator units, two triangles per cell.
export function overlayMesh(): { vertices: Float32Array; indices: Uint16Array } {
  const vertices = new Float32Array(meshColumns * meshRows * 2);
  for (let r = 0; r < meshRows; r++) {
    for (let c = 0; c < meshColumns; c++) {
      const i = (r * meshColumns + c) * 2;
      vertices[i] = c / (meshColumns - 1);
      vertices[i + 1] = -0.25 + (1.5 * r) / (meshRows - 1);
    }
  }
  const indices = new Uint16Array((meshColumns - 1) * (meshRows - 1) * 6);
  let k = 0;
  for (let r = 0; r < meshRows - 1; r++) {
    for (let c = 0; c < meshColumns - 1; c++) {
      const a = r * meshColumns + c;
      const b = a + 1;
      const d = a + meshColumns;
      indices.set([a, d, b, b, d, d + 1], k);
      k += 6;
    }
  }
  return { vertices, indices };
}

export const kindCode: Record<OverlayKind, number> = { wind: 0, pressure: 1, temp: 2, rain: 3, clouds: 4, diff: 5 };

const fragmentSource = `#version 300 es
precision highp float;
precision highp sampler2D;
in vec2 v_merc;
out vec4 fragColor;
uniform sampler2D u_grid0;
uniform sampler2D u_grid1;
uniform vec4 u_geo0; // lo1, la1, dx, dy
uniform vec4 u_geo1;
uniform vec3 u_dim0; // nx, ny, global
uniform vec3 u_dim1;
uniform vec4 u_range0; // wind: u min, u max, v min, v max; else min, max
uniform vec4 u_range1;
uniform int u_transfer; // 0 linear, 1 log, 2 signed, 3 values
uniform int u_kind;
uniform float u_mix;
uniform int u_stops;
uniform float u_stop_v[${maxStops}];
uniform vec3 u_stop_c[${maxStops}];
uniform int u_mask_on;
uniform vec2 u_mask_size;
uniform sampler2D u_mask;

const float PI = 3.141592653589793;

${gridGlsl}
// A scalar from a texel: its value and whether it has one.
vec2 scalarOf(vec4 t, vec4 range) {
  if (u_transfer == 3) return vec2(t.r, 1.0);
  float b = floor(t.r * 255.0 + 0.5);
  if (u_transfer == 0) return vec2(range.x + b / 255.0 * (range.y - range.x), 1.0);
  if (b < 0.5) return vec2(0.0, 0.0);
  if (u_transfer == 1) return vec2(range.x * pow(range.y / range.x, (b - 1.0) / 254.0), 1.0);
  return vec2(range.x + (b - 1.0) / 254.0 * (range.y - range.x), 1.0);
}

// Bilinear sampling: wind (u, v) or (value, count of points with a value).
vec2 sampleGrid(sampler2D tex, vec4 geo, vec3 dim, vec4 range, float lon, float lat, out bool inside) {
  vec2 idx;
  inside = gridIndex(geo, dim, lon, lat, idx);
  if (!inside) return vec2(0.0);
  vec2 f = fract(idx);
  vec2 i0 = floor(idx);
  vec4 t00 = texelFetch(tex, cell(dim, i0.x, i0.y), 0);
  vec4 t10 = texelFetch(tex, cell(dim, i0.x + 1.0, i0.y), 0);
  vec4 t01 = texelFetch(tex, cell(dim, i0.x, i0.y + 1.0), 0);
  vec4 t11 = texelFetch(tex, cell(dim, i0.x + 1.0, i0.y + 1.0), 0);
  if (u_kind == 0) {
    return mix(mix(windOf(t00, range), windOf(t10, range), f.x), mix(windOf(t01, range), windOf(t11, range), f.x), f.y);
  }
  vec2 a = scalarOf(t00, range), b = scalarOf(t10, range), c = scalarOf(t01, range), d = scalarOf(t11, range);
  float value = mix(mix(a.x, b.x, f.x), mix(c.x, d.x, f.x), f.y);
  return vec2(value, a.y + b.y + c.y + d.y);
}

vec3 sinebow(float h) {
  float r = h * 2.0 * PI * (5.0 / 6.0) * 0.75;
  return vec3(max(0.0, -cos(r)), max(0.0, sin(r)), max(max(cos(r), 0.0), -sin(r)));
}

vec3 windColour(float speed) {
  float i = min(speed / 100.0, 1.0);
  if (i <= 0.45) return sinebow(i / 0.45);
  return mix(sinebow(1.0), vec3(1.0), (i - 0.45) / 0.55);
}

vec3 scaleColour(float v) {
  if (v <= u_stop_v[0] || u_stops == 1) return u_stop_c[0] / 255.0;
  for (int i = 1; i < ${maxStops}; i++) {
    if (i >= u_stops) break;
    if (v <= u_stop_v[i]) {
      float f = (v - u_stop_v[i - 1]) / (u_stop_v[i] - u_stop_v[i - 1]);
      return mix(u_stop_c[i - 1], u_stop_c[i], f) / 255.0;
    }
  }
  return u_stop_c[u_stops - 1] / 255.0;
}

void main() {
  float lon = v_merc.x * 360.0 - 180.0;
  float lat = degrees(atan(sinh(PI * (1.0 - 2.0 * v_merc.y))));
  if (abs(lat) > 80.0) discard;
  if (u_mask_on == 1 && texture(u_mask, gl_FragCoord.xy / u_mask_size).r > 0.5) discard;
  bool in0;
  bool in1;
  vec2 s0 = sampleGrid(u_grid0, u_geo0, u_dim0, u_range0, lon, lat, in0);
  vec2 s1 = sampleGrid(u_grid1, u_geo1, u_dim1, u_range1, lon, lat, in1);
  if (!in0 || !in1) discard;
  vec3 rgb;
  float alpha;
  if (u_kind == 0) {
    vec2 w = mix(s0, s1, u_mix);
    rgb = windColour(length(w));
    alpha = 0.4;
  } else {
    float v = mix(s0.x, s1.x, u_mix);
    if (u_kind == 5) {
      if (s0.y < 3.5 || s1.y < 3.5) discard;
      rgb = scaleColour(v);
      alpha = 0.4 * smoothstep(0.5, 4.0, abs(v));
    } else if (u_kind == 3) {
      if (v <= 0.0) discard;
      rgb = scaleColour(log(v) / log(10.0));
      alpha = (0.4 + 0.45 * clamp((log(v) / log(10.0) + 1.0) / 2.5, 0.0, 1.0)) * smoothstep(0.05, 0.1, v);
    } else if (u_kind == 4) {
      rgb = vec3(1.0);
      alpha = 0.8 * pow(clamp(v / 100.0, 0.0, 1.0), 1.3);
    } else {
      if (s0.y < 3.5 || s1.y < 3.5) discard;
      rgb = scaleColour(v);
      alpha = 0.4;
    }
  }
  if (alpha <= 0.002) discard;
  fragColor = vec4(rgb * alpha, alpha);
}`;

const textureUniforms = [
  "u_grid0",
  "u_grid1",
  "u_geo0",
  "u_geo1",
  "u_dim0",
  "u_dim1",
  "u_range0",
  "u_range1",
  "u_transfer",
  "u_kind",
  "u_mix",
  "u_stops",
  "u_stop_v",
  "u_stop_c",
  "u_world_offset",
];

type Variant = ProjectedProgram;

// Uploads decoded answers: PNGs as RGB 8-bit, values as one-channel 32-bit float; nearest filtering.
export function glUploader(gl: WebGL2RenderingContext): Uploader<WebGLTexture> {
  return {
    upload(d: Decoded): WebGLTexture {
      const texture = gl.createTexture();
      if (!texture) throw new Error("grid texture allocation failed");
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
      gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
      gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      if (d.image) gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB8, gl.RGB, gl.UNSIGNED_BYTE, d.image);
      else gl.texImage2D(gl.TEXTURE_2D, 0, gl.R32F, d.header.nx, d.header.ny, 0, gl.RED, gl.FLOAT, d.values);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
      return texture;
    },
    remove(t: WebGLTexture): void {
      gl.deleteTexture(t);
    },
  };
}

// A layer drawn with another fragment shader names and sets its own uniforms.
export interface OverlayExtra {
  uniforms: string[];
  set(gl: WebGL2RenderingContext, u: Record<string, WebGLUniformLocation | null>, map: MapLibreMap): void;
}

// The overlay's sampling with another main(): layers that draw lines from the same grids.
export const overlaySampling = fragmentSource.slice(0, fragmentSource.indexOf("void main()"));

// Binds one bracket grid to its texture unit with its place, size and value range.
export function bindGrid(
  g: WebGL2RenderingContext,
  u: Record<string, WebGLUniformLocation | null>,
  unit: 0 | 1,
  grid: GridTexture<WebGLTexture>,
  wind: boolean,
): void {
  const h = grid.header;
  g.activeTexture(g.TEXTURE0 + unit);
  g.bindTexture(g.TEXTURE_2D, grid.texture);
  g.uniform1i(u[`u_grid${unit}`], unit);
  g.uniform4f(u[`u_geo${unit}`], h.lo1, h.la1, h.dx, h.dy);
  g.uniform3f(u[`u_dim${unit}`], h.nx, h.ny, h.globalGrid ? 1 : 0);
  if (wind) g.uniform4f(u[`u_range${unit}`], h.min[0] ?? 0, h.max[0] ?? 0, h.min[1] ?? 0, h.max[1] ?? 0);
  else g.uniform4f(u[`u_range${unit}`], h.png?.min ?? 0, h.png?.max ?? 0, 0, 0);
}

// What a layer draws now: its field and the source's frame, or nothing.
export interface OverlayDraw {
  kind: OverlayKind;
  frame: DrawFrame<WebGLTexture>;
}

export class OverlayLayer implements CustomLayerInterface {
  readonly type = "custom" as const;
  readonly renderingMode = "2d" as const;
  private map: MapLibreMap | null = null;
  private gl: WebGL2RenderingContext | null = null;
  private vertexBuffer: WebGLBuffer | null = null;
  private indexBuffer: WebGLBuffer | null = null;
  private count = 0;
  private readonly variants = new Map<string, Variant>();

  constructor(
    readonly id: string,
    private readonly draw: () => OverlayDraw | null,
    private readonly mask: LandMask,
    private readonly beforeDraw: (gl: WebGL2RenderingContext) => void,
    private readonly fragment: string = fragmentSource,
    private readonly extra: OverlayExtra | null = null,
  ) {}

  onAdd(map: MapLibreMap, gl: WebGLRenderingContext | WebGL2RenderingContext): void {
    this.map = map;
    const g = gl as WebGL2RenderingContext;
    this.gl = g;
    const mesh = overlayMesh();
    this.vertexBuffer = g.createBuffer();
    g.bindBuffer(g.ARRAY_BUFFER, this.vertexBuffer);
    g.bufferData(g.ARRAY_BUFFER, mesh.vertices, g.STATIC_DRAW);
    this.indexBuffer = g.createBuffer();
    g.bindBuffer(g.ELEMENT_ARRAY_BUFFER, this.indexBuffer);
    g.bufferData(g.ELEMENT_ARRAY_BUFFER, mesh.indices, g.STATIC_DRAW);
    this.count = mesh.indices.length;
  }

  render(gl: WebGLRenderingContext | WebGL2RenderingContext, view: CustomRenderMethodInput): void {
    const g = gl as WebGL2RenderingContext;
    const map = this.map;
    if (!map) return;
    this.beforeDraw(g);
    const d = this.draw();
    if (!d) return;
    const variant = this.variant(g, view);
    this.mask.bind(g, view, variant.program, map, 2, true);
    g.useProgram(variant.program);
    const u = variant.uniforms;
    setProjectionUniforms(g, u, view.defaultProjectionData);
    bindGrid(g, u, 0, d.frame.a, d.kind === "wind");
    bindGrid(g, u, 1, d.frame.b, d.kind === "wind");
    g.uniform1i(u.u_kind, kindCode[d.kind]);
    g.uniform1f(u.u_mix, d.frame.mix);
    this.extra?.set(g, u, map);
    const png = d.frame.a.header.png;
    g.uniform1i(u.u_transfer, d.kind === "pressure" ? 3 : png ? transferCode[png.transfer] : 0);
    if (d.kind !== "wind") {
      const scale = stops[d.kind];
      const values = new Float32Array(maxStops);
      const colours = new Float32Array(maxStops * 3);
      scale.forEach(([v, c], i) => {
        values[i] = v;
        colours.set(c, i * 3);
      });
      g.uniform1i(u.u_stops, scale.length);
      g.uniform1fv(u.u_stop_v, values);
      g.uniform3fv(u.u_stop_c, colours);
    }
    g.bindVertexArray(null);
    g.bindBuffer(g.ARRAY_BUFFER, this.vertexBuffer);
    g.bindBuffer(g.ELEMENT_ARRAY_BUFFER, this.indexBuffer);
    g.enableVertexAttribArray(variant.position);
    g.vertexAttribPointer(variant.position, 2, g.FLOAT, false, 0, 0);
    g.enable(g.BLEND);
    g.blendFunc(g.ONE, g.ONE_MINUS_SRC_ALPHA);
    for (const offset of worldOffsets(map)) {
      g.uniform1f(u.u_world_offset, offset);
      g.drawElements(g.TRIANGLES, this.count, g.UNSIGNED_SHORT, 0);
    }
    g.disableVertexAttribArray(variant.position);
  }

  private variant(gl: WebGL2RenderingContext, view: CustomRenderMethodInput): Variant {
    const known = this.variants.get(view.shaderData.variantName);
    if (known) return known;
    const vertexBody = `in vec2 a_pos;
uniform float u_world_offset;
out vec2 v_merc;
void main() {
  v_merc = a_pos;
  gl_Position = projectTile(a_pos + vec2(u_world_offset, 0.0));
}`;
    const variant = projectedProgram(
      gl,
      view,
      vertexBody,
      this.fragment,
      [...projectionUniforms, ...textureUniforms, ...(this.extra?.uniforms ?? [])],
      this.id,
    );
    this.variants.set(view.shaderData.variantName, variant);
    return variant;
  }

  onRemove(): void {
    const gl = this.gl;
    if (!gl) return;
    for (const v of this.variants.values()) gl.deleteProgram(v.program);
    this.variants.clear();
    if (this.vertexBuffer) gl.deleteBuffer(this.vertexBuffer);
    if (this.indexBuffer) gl.deleteBuffer(this.indexBuffer);
  }
}
