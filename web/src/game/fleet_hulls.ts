// The fleet's hulls (layer `game-fleet-boats`): one quad per boat, turned to the boat's heading
// around its projected place and sized in device pixels, so that the hulls keep their size on the
// globe; the fragment shader cuts the hull and its halo from a distance field. A new fleet is one
// upload and one frame: no tiles, no placement, no fading in. The boats are a float texture that
// each quad's six vertices read by their index, all in one plain draw: software rendering pays a
// whole draw's setup per instance, which made 5 000 instanced hulls cost ten times the rest of the
// map.
import type { CustomLayerInterface, CustomRenderMethodInput, Map as MapLibreMap } from "maplibre-gl";
import { projectionUniforms, setProjectionUniforms, worldOffsets } from "../map/mask";
import { comesBack } from "../map/far_side";
import { ProjectedPrograms } from "../map/projected_program";
import { hullBox, hullDistances, hullQuad, hullRange } from "./fleet_hull";
import { foundScale, markAt, markFloats, reach, type Mark } from "./fleet_marks";
import type { Marks } from "./fleet_pack";

// The hull image's pixels per CSS pixel, and its halos in CSS pixels.
const imageRatio = 1.6;
const haloCss = 1;
const foundHaloCss = 2.5;

// Marks per row of the marks' texture, two texels each.
const rowMarks = 1024;

const vertexBody = `uniform highp sampler2D u_marks; // per mark: x, y, heading, found; colour and opacity
uniform float u_world_offset;
uniform vec2 u_half_size; // half the drawing buffer in device pixels
uniform float u_nudge; // a step north in Mercator units
uniform float u_image; // device pixels per image pixel
out vec2 v_uv;
out vec4 v_colour;
out float v_found;
out float v_scale;
void main() {
  int mark = gl_VertexID / 6;
  int corner = gl_VertexID - mark * 6;
  ivec2 at = ivec2((mark % ${rowMarks}) * 2, mark / ${rowMarks});
  vec4 m0 = texelFetch(u_marks, at, 0);
  vec4 a_colour = texelFetch(u_marks, at + ivec2(1, 0), 0);
  vec2 a_pos = m0.xy;
  vec2 a_turn = m0.zw; // heading in degrees, found
  vec2 q = corner == 0 ? vec2(0.0, 0.0) : corner == 1 || corner == 4 ? vec2(1.0, 0.0) : corner == 2 || corner == 3 ? vec2(0.0, 1.0) : vec2(1.0, 1.0);
  vec2 merc = a_pos + vec2(u_world_offset, 0.0);
  vec4 c0 = projectTile(merc);
  vec4 c1 = projectTile(merc - vec2(0.0, u_nudge));
  if (c0.w <= 0.0) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    return;
  }
  vec2 n0 = c0.xy / c0.w;
  vec2 d = (c1.xy / c1.w - n0) * u_half_size;
  vec2 north = length(d) > 1e-6 ? normalize(d) : vec2(0.0, 1.0);
  vec2 east = vec2(north.y, -north.x);
  float h = radians(a_turn.x);
  vec2 ahead = cos(h) * north + sin(h) * east;
  vec2 right = cos(h) * east - sin(h) * north;
  float scale = u_image * (a_turn.y > 0.5 ? ${foundScale.toFixed(2)} : 1.0);
  vec2 box = vec2(${hullBox.width.toFixed(1)}, ${hullBox.height.toFixed(1)});
  vec2 local = mix(vec2(${hullQuad.left.toFixed(1)}, ${hullQuad.top.toFixed(1)}), vec2(${hullQuad.right.toFixed(1)}, ${hullQuad.bottom.toFixed(1)}), q);
  vec2 p = (local.x * right - local.y * ahead) * scale;
  gl_Position = vec4(c0.xy + p / u_half_size * c0.w, c0.z, c0.w);
  v_uv = local / box + 0.5;
  v_colour = a_colour;
  v_found = a_turn.y;
  v_scale = scale;
}`;

const fragment = `#version 300 es
precision mediump float;
uniform sampler2D u_hull;
uniform float u_ratio;
in vec2 v_uv;
in vec4 v_colour;
in float v_found;
in float v_scale;
out vec4 fragColor;
void main() {
  // The distance to the outline in device pixels, negative inside.
  float d = (0.5 - texture(u_hull, v_uv).r) * ${(2 * hullRange).toFixed(1)} * v_scale;
  float fill = clamp(0.5 - d, 0.0, 1.0);
  float width = (v_found > 0.5 ? ${foundHaloCss.toFixed(1)} : ${haloCss.toFixed(1)}) * u_ratio;
  float halo = clamp(0.5 - (d - width), 0.0, 1.0) * (1.0 - fill);
  // Nothing to blend past the halo: most of the quad.
  if (fill + halo <= 0.0) discard;
  vec4 haloColour = v_found > 0.5 ? vec4(1.0) : vec4(0.0, 0.0, 0.0, 0.75);
  fragColor = (vec4(v_colour.rgb, 1.0) * fill + haloColour * halo) * v_colour.a;
}`;

// The farthest a hull is taken from the pointer.
const reachMost = reach({ found: true } as Mark);

const noMarks: Marks = { length: 0, data: new Float32Array(0), list: () => [] };

const uniformNames = [...projectionUniforms, "u_half_size", "u_nudge", "u_image", "u_hull", "u_marks", "u_ratio"];

export class FleetHulls implements CustomLayerInterface {
  readonly type = "custom" as const;
  readonly renderingMode = "2d" as const;
  private map: MapLibreMap | null = null;
  private gl: WebGL2RenderingContext | null = null;
  private marksTexture: WebGLTexture | null = null;
  // The rows the marks' texture has storage for.
  private marksRows = 0;
  private vertexArray: WebGLVertexArrayObject | null = null;
  private texture: WebGLTexture | null = null;
  private marks: Marks = noMarks;
  private pending: Float32Array | null = null;
  private readonly programs = new ProjectedPrograms(vertexBody, fragment, uniformNames, "fleet hulls");

  constructor(readonly id: string) {}

  onAdd(map: MapLibreMap, gl: WebGLRenderingContext | WebGL2RenderingContext): void {
    this.map = map;
    const g = gl as WebGL2RenderingContext;
    this.gl = g;
    this.marksTexture = g.createTexture();
    this.marksRows = 0;
    this.vertexArray = g.createVertexArray();
    this.texture = g.createTexture();
    const { width, height, texels } = hullDistances();
    g.bindTexture(g.TEXTURE_2D, this.texture);
    g.pixelStorei(g.UNPACK_ALIGNMENT, 1);
    g.texImage2D(g.TEXTURE_2D, 0, g.R8, width, height, 0, g.RED, g.UNSIGNED_BYTE, texels);
    g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MIN_FILTER, g.LINEAR);
    g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MAG_FILTER, g.LINEAR);
    g.texParameteri(g.TEXTURE_2D, g.TEXTURE_WRAP_S, g.CLAMP_TO_EDGE);
    g.texParameteri(g.TEXTURE_2D, g.TEXTURE_WRAP_T, g.CLAMP_TO_EDGE);
    g.pixelStorei(g.UNPACK_ALIGNMENT, 4);
    this.pending = this.marks.data;
  }

  // The marks to draw from the next frame on.
  setMarks(marks: Marks): void {
    this.marks = marks;
    this.pending = marks.data;
    this.map?.triggerRepaint();
  }

  // The marks given last, drawn from the next frame on.
  get current(): readonly Mark[] {
    return this.marks.list();
  }

  // Each mark's place on the screen in CSS pixels (NaN when it is not drawn there), the copy of the
  // world nearest the point given; with `within`, only the marks that may lie that near the point
  // (a box of longitudes and latitudes around it), the others left NaN unprojected.
  private places(map: MapLibreMap, x: number, y: number, within: number | null): Float64Array {
    const marks = this.marks.list();
    const out = new Float64Array(marks.length * 2).fill(Number.NaN);
    const globe = map.getProjection()?.type === "globe";
    const near = map.unproject([x, y]);
    const wrap = (d: number): number => ((((d + 180) % 360) + 360) % 360) - 180;
    let lonSpan = Number.POSITIVE_INFINITY;
    let south = Number.NEGATIVE_INFINITY;
    let north = Number.POSITIVE_INFINITY;
    if (within !== null) {
      const corners = [
        [x - within, y - within],
        [x + within, y - within],
        [x - within, y + within],
        [x + within, y + within],
      ].map((c) => map.unproject(c as [number, number]));
      const lats = corners.map((c) => c.lat);
      // Near a pole a box of the screen is no box of longitudes.
      if (Math.max(...lats) < 80 && Math.min(...lats) > -80) {
        lonSpan = Math.max(...corners.map((c) => Math.abs(wrap(c.lng - near.lng)))) + 1e-6;
        south = Math.min(...lats) - 1e-6;
        north = Math.max(...lats) + 1e-6;
      }
    }
    for (let i = 0; i < marks.length; i++) {
      const m = marks[i];
      if (m.lat < south || m.lat > north || Math.abs(wrap(m.lon - near.lng)) > lonSpan) continue;
      const lon = globe ? m.lon : m.lon + Math.round((near.lng - m.lon) / 360) * 360;
      const p = map.project([lon, m.lat]);
      if (globe && !comesBack(map, p, m.lon, m.lat)) continue;
      out[2 * i] = p.x;
      out[2 * i + 1] = p.y;
    }
    return out;
  }

  // The boat under a point of the map.
  markAt(x: number, y: number): Mark | null {
    const map = this.map;
    if (!map || this.marks.length === 0) return null;
    return markAt(this.marks.list(), this.places(map, x, y, reachMost), x, y);
  }

  // The marks drawn in view, one per copy of the world (as the page's tests read them).
  shown(): Mark[] {
    const map = this.map;
    if (!map) return [];
    const canvas = map.getCanvas();
    const w = canvas.clientWidth;
    const h = canvas.clientHeight;
    const out: Mark[] = [];
    const globe = map.getProjection()?.type === "globe";
    for (const offset of worldOffsets(map)) {
      const places = this.places(map, map.project([offset * 360, 0]).x, h / 2, null);
      this.marks.list().forEach((m, i) => {
        const [px, py] = [places[2 * i], places[2 * i + 1]];
        if (px >= 0 && px <= w && py >= 0 && py <= h) out.push(m);
      });
      if (globe) break;
    }
    return out;
  }

  render(gl: WebGLRenderingContext | WebGL2RenderingContext, view: CustomRenderMethodInput): void {
    const g = gl as WebGL2RenderingContext;
    const map = this.map;
    if (!map) return;
    if (this.pending) {
      this.upload(g, this.pending);
      this.pending = null;
    }
    const count = this.marks.length;
    if (count === 0) return;
    const v = this.programs.of(g, view);
    const u = v.uniforms;
    g.useProgram(v.program);
    setProjectionUniforms(g, u, view.defaultProjectionData);
    const ratio = map.getPixelRatio();
    g.uniform2f(u.u_half_size, g.drawingBufferWidth / 2, g.drawingBufferHeight / 2);
    g.uniform1f(u.u_nudge, 2 / (512 * 2 ** map.getZoom() * ratio));
    g.uniform1f(u.u_image, ratio / imageRatio);
    g.uniform1f(u.u_ratio, ratio);
    g.activeTexture(g.TEXTURE0);
    g.bindTexture(g.TEXTURE_2D, this.texture);
    g.uniform1i(u.u_hull, 0);
    g.activeTexture(g.TEXTURE1);
    g.bindTexture(g.TEXTURE_2D, this.marksTexture);
    g.uniform1i(u.u_marks, 1);
    // No attributes: an empty vertex array, so that none left enabled by other layers is checked.
    g.bindVertexArray(this.vertexArray);
    g.enable(g.BLEND);
    g.blendFunc(g.ONE, g.ONE_MINUS_SRC_ALPHA);
    for (const offset of worldOffsets(map)) {
      g.uniform1f(u.u_world_offset, offset);
      g.drawArrays(g.TRIANGLES, 0, 6 * count);
    }
    g.bindVertexArray(null);
    g.activeTexture(g.TEXTURE0);
  }

  // The marks' floats into the marks' texture: its storage is kept from fleet to fleet (made again
  // only for more rows than it has), and only the texels of the marks given are sent, the full rows
  // then what there is of the last, so that a new fleet neither reallocates nor copies the marks to
  // pad them.
  private upload(g: WebGL2RenderingContext, data: Float32Array): void {
    const marks = data.length / markFloats;
    if (marks === 0) return;
    const width = 2 * rowMarks;
    const rows = Math.ceil(marks / rowMarks);
    g.activeTexture(g.TEXTURE1);
    g.bindTexture(g.TEXTURE_2D, this.marksTexture);
    if (rows > this.marksRows) {
      g.texImage2D(g.TEXTURE_2D, 0, g.RGBA32F, width, rows, 0, g.RGBA, g.FLOAT, null);
      g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MIN_FILTER, g.NEAREST);
      g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MAG_FILTER, g.NEAREST);
      this.marksRows = rows;
    }
    const full = Math.floor(marks / rowMarks);
    const rowFloats = width * 4;
    if (full > 0) g.texSubImage2D(g.TEXTURE_2D, 0, 0, 0, width, full, g.RGBA, g.FLOAT, data, 0);
    const rest = marks - full * rowMarks;
    if (rest > 0) g.texSubImage2D(g.TEXTURE_2D, 0, 0, full, 2 * rest, 1, g.RGBA, g.FLOAT, data, full * rowFloats);
    g.activeTexture(g.TEXTURE0);
  }

  onRemove(): void {
    const g = this.gl;
    if (!g) return;
    this.programs.delete(g);
    if (this.marksTexture) g.deleteTexture(this.marksTexture);
    if (this.vertexArray) g.deleteVertexArray(this.vertexArray);
    if (this.texture) g.deleteTexture(this.texture);
    this.marksTexture = null;
    this.vertexArray = null;
    this.texture = null;
    this.map = null;
  }
}
