// The wind's particles (layer `wind-particles`): advected on the graphics card by transform feedback
// between two buffers, drawn as points into one of two screen-sized trail textures after the other
// is faded into it, and the trails then laid over the map. The main thread only sets uniforms.
import type { CustomLayerInterface, CustomRenderMethodInput, Map as MapLibreMap } from "maplibre-gl";
import { projectionUniforms, setProjectionUniforms, worldOffsets, type LandMask } from "../map/mask";
import { linkProgram, uniformsOf } from "./gl_program";
import { gridGlsl, gridUniformGlsl, gridUniformNames } from "./grid_glsl";
import type { GridHeader } from "./grid_answer";
import type { DrawFrame } from "./grid_source";
import { bindGrid } from "./overlay_layer";
import {
  capacityFor,
  cutToGrid,
  fadeFor,
  initialParticles,
  moveScale,
  particleCount,
  particleSettings,
  spawnBox,
  stepsSince,
  substepsFor,
  type Box,
} from "./particle_plan";

export interface ParticleOptions {
  on: boolean;
  velocity: number;
  density: number;
}

const gridDeclarations = `${gridUniformGlsl}
const float PI = 3.141592653589793;
${gridGlsl}
vec2 windAt(float lon, float lat, out bool inside) {
  bool in0;
  bool in1;
  vec2 a = sampleWind(u_grid0, u_geo0, u_dim0, u_range0, lon, lat, in0);
  vec2 b = sampleWind(u_grid1, u_geo1, u_dim1, u_range1, lon, lat, in1);
  inside = in0 && in1;
  return mix(a, b, u_mix);
}
float latOf(float y) { return degrees(atan(sinh(PI * (1.0 - 2.0 * y)))); }
float mercY(float lat) { return 0.5 - log(tan(PI / 4.0 + radians(lat) / 2.0)) / (2.0 * PI); }
`;

const updateVertex = `#version 300 es
precision highp float;
precision highp sampler2D;
in vec4 a_particle;
out vec4 v_particle;
uniform float u_k;
uniform float u_steps;
uniform int u_substeps;
uniform float u_rand;
uniform vec4 u_box; // west, east, south, north
${gridDeclarations}
float rand(vec2 co) { return fract(sin(dot(co, vec2(12.9898, 78.233))) * 43758.5453); }
void main() {
  float x = a_particle.x;
  float y = a_particle.y;
  float seed = a_particle.w;
  bool inside = true;
  float speed = 0.0;
  float n = float(u_substeps);
  for (int i = 0; i < 16; i++) {
    if (i >= u_substeps) break;
    float lat = latOf(y);
    vec2 w = windAt(x * 360.0 - 180.0, lat, inside);
    if (!inside) break;
    speed = length(w);
    float c = max(cos(radians(lat)), 0.05);
    x = fract(x + w.x * u_k / (c * n));
    y -= w.y * u_k / (c * n);
  }
  float st = min(speed / ${particleSettings.maxSpeed.toFixed(1)}, 1.0);
  float rate = clamp(${particleSettings.dropRate} + st * ${particleSettings.dropRateBump}, 0.0, 1.0);
  float chance = 1.0 - pow(1.0 - rate, u_steps);
  float r = rand(vec2(a_particle.x + u_rand, a_particle.y + seed));
  bool drop = !inside || a_particle.z < -1.5 || y < 0.0 || y > 1.0 || isnan(speed) || r < chance;
  if (!drop) {
    v_particle = vec4(x, y, st, seed);
    return;
  }
  float r1 = rand(vec2(seed + u_rand, r));
  float r2 = rand(vec2(r1, seed - u_rand));
  float lon = u_box.x + r1 * (u_box.y - u_box.x);
  float s = clamp(mix(sin(radians(u_box.z)), sin(radians(u_box.w)), r2), -0.9999, 0.9999);
  float lat = degrees(asin(s));
  bool there;
  windAt(lon, lat, there);
  v_particle = vec4(fract((lon + 180.0) / 360.0), mercY(lat), there ? -1.0 : -2.0, fract(seed + r1));
}`;

const updateFragment = `#version 300 es
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(0.0); }`;

// Each particle is drawn as points spread along its move, the instance giving the point's place.
const drawVertexBody = `in vec4 a_prev;
in vec4 a_next;
uniform float u_world_offset;
uniform float u_points;
uniform float u_size;
out float v_grey;
void main() {
  if (a_next.z < 0.0 || a_prev.z < -0.5) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    gl_PointSize = 0.0;
    return;
  }
  vec2 d = a_next.xy - a_prev.xy;
  if (d.x > 0.5) d.x -= 1.0;
  if (d.x < -0.5) d.x += 1.0;
  vec2 p = a_prev.xy + d * (float(gl_InstanceID) + 1.0) / u_points;
  v_grey = mix(0.333, 1.0, a_next.z);
  gl_Position = projectTile(p + vec2(u_world_offset, 0.0));
  gl_PointSize = u_size;
}`;

const drawFragment = `#version 300 es
precision highp float;
in float v_grey;
out vec4 fragColor;
uniform int u_mask_on;
uniform vec2 u_mask_size;
uniform sampler2D u_mask;
void main() {
  if (u_mask_on == 1 && texture(u_mask, gl_FragCoord.xy / u_mask_size).r > 0.5) discard;
  fragColor = vec4(vec3(v_grey), 1.0);
}`;

const quadVertex = `#version 300 es
in vec2 a_quad;
out vec2 v_uv;
void main() {
  v_uv = a_quad * 0.5 + 0.5;
  gl_Position = vec4(a_quad, 0.0, 1.0);
}`;

// Fading quantises down to whole steps of 1/255 so that old trails reach nothing.
const fadeFragment = `#version 300 es
precision highp float;
in vec2 v_uv;
out vec4 fragColor;
uniform sampler2D u_trail;
uniform float u_fade;
void main() { fragColor = floor(texture(u_trail, v_uv) * u_fade * 255.0) / 255.0; }`;

const showFragment = `#version 300 es
precision highp float;
in vec2 v_uv;
out vec4 fragColor;
uniform sampler2D u_trail;
void main() { fragColor = texture(u_trail, v_uv); }`;

// The grid's box when it is regional.
export function gridBox(h: GridHeader): Box | null {
  if (h.globalGrid) return null;
  return { west: h.lo1, east: h.lo1 + (h.nx - 1) * h.dx, south: h.la1 - (h.ny - 1) * h.dy, north: h.la1 };
}

interface Programs {
  update: WebGLProgram;
  updateU: Record<string, WebGLUniformLocation | null>;
  fade: WebGLProgram;
  show: WebGLProgram;
}

export class ParticleLayer implements CustomLayerInterface {
  readonly id = "wind-particles";
  readonly type = "custom" as const;
  readonly renderingMode = "2d" as const;
  options: ParticleOptions = { on: true, velocity: 1.5, density: 1 };
  capacity = 0;
  count = 0;
  frames = 0;
  // A bench's hold: a fixed count, gl.finish around each frame when asked, and the frames' times.
  bench: { count: number; finish: boolean; ms: number[] } | null = null;
  // How the next frame is asked for: the frame pacer once the layers set it.
  requestFrame: (() => void) | null = null;
  private map: MapLibreMap | null = null;
  private gl: WebGL2RenderingContext | null = null;
  private programs: Programs | null = null;
  private readonly drawVariants = new Map<string, { program: WebGLProgram; u: Record<string, WebGLUniformLocation | null> }>();
  private buffers: WebGLBuffer[] = [];
  private feedback: WebGLTransformFeedback | null = null;
  private quad: WebGLBuffer | null = null;
  private trails: WebGLTexture[] = [];
  private framebuffer: WebGLFramebuffer | null = null;
  private size: [number, number] = [0, 0];
  private current = 0;
  private lastTime: number | null = null;
  private lastView: number[] = [];
  private failed = false;

  constructor(
    private readonly wind: () => DrawFrame<WebGLTexture> | null,
    private readonly mask: LandMask,
    private readonly beforeDraw: (gl: WebGL2RenderingContext) => void,
    private readonly onError: (message: string) => void,
  ) {}

  onAdd(map: MapLibreMap, gl: WebGLRenderingContext | WebGL2RenderingContext): void {
    this.map = map;
    this.gl = gl as WebGL2RenderingContext;
    this.capacity = capacityFor(window.innerWidth);
  }

  // The buffers and programs, made at the first frame that draws particles: in software rendering
  // they cost the main thread about half a second (the programs' compiling most of it), which a
  // map opened with particles off never needs.
  private prepared(g: WebGL2RenderingContext): Programs {
    if (this.programs) return this.programs;
    const start = initialParticles(this.capacity);
    for (let i = 0; i < 2; i++) {
      const b = g.createBuffer();
      if (!b) throw new Error("particle allocation failed");
      g.bindBuffer(g.ARRAY_BUFFER, b);
      g.bufferData(g.ARRAY_BUFFER, start, g.DYNAMIC_COPY);
      if (g.getError() === g.OUT_OF_MEMORY) throw new Error("particle allocation failed");
      this.buffers.push(b);
    }
    this.feedback = g.createTransformFeedback();
    this.quad = g.createBuffer();
    this.framebuffer = g.createFramebuffer();
    if (!this.feedback || !this.quad || !this.framebuffer) throw new Error("particle allocation failed");
    g.bindBuffer(g.ARRAY_BUFFER, this.quad);
    g.bufferData(g.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), g.STATIC_DRAW);
    const update = linkProgram(g, updateVertex, updateFragment, ["v_particle"]);
    this.programs = {
      update,
      updateU: uniformsOf(g, update, [...gridUniformNames, "u_k", "u_steps", "u_substeps", "u_rand", "u_box"]),
      fade: linkProgram(g, quadVertex, fadeFragment),
      show: linkProgram(g, quadVertex, showFragment),
    };
    return this.programs;
  }

  private fail(e: unknown): void {
    this.failed = true;
    const message = e instanceof Error ? e.message : String(e);
    console.error(`mrv: ${message}`);
    this.onError(message.split("\n")[0] ?? message);
  }

  // The map moved, turned or changed size: the trails start again.
  private viewChanged(view: CustomRenderMethodInput, width: number, height: number): boolean {
    const data = view.defaultProjectionData;
    const key = [...Array.from(data.mainMatrix as ArrayLike<number>), data.projectionTransition, width, height];
    const moved = key.length !== this.lastView.length || key.some((v, i) => v !== this.lastView[i]);
    this.lastView = key;
    return moved;
  }

  private allocateTrails(g: WebGL2RenderingContext, width: number, height: number): void {
    for (const t of this.trails) g.deleteTexture(t);
    this.trails = [0, 1].map(() => {
      const t = g.createTexture();
      if (!t) throw new Error("particle allocation failed");
      g.bindTexture(g.TEXTURE_2D, t);
      g.texImage2D(g.TEXTURE_2D, 0, g.RGBA8, width, height, 0, g.RGBA, g.UNSIGNED_BYTE, null);
      g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MIN_FILTER, g.NEAREST);
      g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MAG_FILTER, g.NEAREST);
      g.texParameteri(g.TEXTURE_2D, g.TEXTURE_WRAP_S, g.CLAMP_TO_EDGE);
      g.texParameteri(g.TEXTURE_2D, g.TEXTURE_WRAP_T, g.CLAMP_TO_EDGE);
      return t;
    });
    this.size = [width, height];
  }

  render(gl: WebGLRenderingContext | WebGL2RenderingContext, view: CustomRenderMethodInput): void {
    const g = gl as WebGL2RenderingContext;
    const map = this.map;
    if (!map || this.failed || !this.options.on) {
      this.lastTime = null;
      return;
    }
    this.beforeDraw(g);
    const frame = this.wind();
    if (!frame) return;
    try {
      const programs = this.prepared(g);
      const bench = this.bench;
      if (bench?.finish) g.finish();
      const start = performance.now();
      this.step(g, map, view, programs, frame);
      if (bench?.finish) g.finish();
      bench?.ms.push(performance.now() - start);
    } catch (e) {
      this.fail(e);
    }
  }

  private step(
    g: WebGL2RenderingContext,
    map: MapLibreMap,
    view: CustomRenderMethodInput,
    p: Programs,
    frame: DrawFrame<WebGLTexture>,
  ): void {
    const width = g.drawingBufferWidth;
    const height = g.drawingBufferHeight;
    const previousFramebuffer = g.getParameter(g.FRAMEBUFFER_BINDING) as WebGLFramebuffer | null;
    const viewport = g.getParameter(g.VIEWPORT) as Int32Array;
    const draw = this.drawVariant(g, view);
    // The mask first: drawing it binds and restores framebuffers of its own.
    this.mask.bind(g, view, draw.program, map, 2, true);

    const now = performance.now();
    const steps = stepsSince(now, this.lastTime);
    this.lastTime = now;
    const zoom = map.getZoom();
    const ratio = map.getPixelRatio();
    const globe = map.getProjection()?.type === "globe";
    const b = map.getBounds();
    const box = spawnBox(zoom, { west: b.getWest(), east: b.getEast(), south: b.getSouth(), north: b.getNorth() });
    const cut = cutToGrid(box, gridBox(frame.a.header));
    const density = this.options.density;
    this.count = this.bench
      ? Math.min(this.bench.count, this.capacity)
      : particleCount({
          zoom,
          ratio,
          globe,
          bufferWidth: width,
          bufferHeight: height,
          density,
          share: cut.share,
          capacity: this.capacity,
        });

    // Advection: read one buffer, write the other.
    const src = this.buffers[this.current] as WebGLBuffer;
    const dst = this.buffers[1 - this.current] as WebGLBuffer;
    g.bindVertexArray(null);
    g.useProgram(p.update);
    const u = p.updateU;
    bindGrid(g, u, 0, frame.a, true);
    bindGrid(g, u, 1, frame.b, true);
    g.uniform1f(u.u_mix, frame.mix);
    g.uniform1f(u.u_k, moveScale(this.options.velocity, zoom, ratio, steps));
    g.uniform1f(u.u_steps, steps);
    g.uniform1i(u.u_substeps, substepsFor(steps));
    g.uniform1f(u.u_rand, Math.random());
    g.uniform4f(u.u_box, cut.box.west, cut.box.east, cut.box.south, cut.box.north);
    const at = g.getAttribLocation(p.update, "a_particle");
    g.bindBuffer(g.ARRAY_BUFFER, src);
    g.enableVertexAttribArray(at);
    g.vertexAttribPointer(at, 4, g.FLOAT, false, 0, 0);
    g.vertexAttribDivisor(at, 0);
    g.bindTransformFeedback(g.TRANSFORM_FEEDBACK, this.feedback);
    g.bindBufferBase(g.TRANSFORM_FEEDBACK_BUFFER, 0, dst);
    g.enable(g.RASTERIZER_DISCARD);
    g.beginTransformFeedback(g.POINTS);
    g.drawArrays(g.POINTS, 0, this.count);
    g.endTransformFeedback();
    g.disable(g.RASTERIZER_DISCARD);
    g.bindBufferBase(g.TRANSFORM_FEEDBACK_BUFFER, 0, null);
    g.bindTransformFeedback(g.TRANSFORM_FEEDBACK, null);
    g.disableVertexAttribArray(at);

    // Trails: fade the last texture into the other, then the points on top.
    if (width !== this.size[0] || height !== this.size[1] || this.trails.length < 2) this.allocateTrails(g, width, height);
    const moved = this.viewChanged(view, width, height);
    const from = this.trails[this.current] as WebGLTexture;
    const into = this.trails[1 - this.current] as WebGLTexture;
    g.bindFramebuffer(g.FRAMEBUFFER, this.framebuffer);
    g.framebufferTexture2D(g.FRAMEBUFFER, g.COLOR_ATTACHMENT0, g.TEXTURE_2D, into, 0);
    g.viewport(0, 0, width, height);
    g.disable(g.DEPTH_TEST);
    g.disable(g.STENCIL_TEST);
    g.disable(g.CULL_FACE);
    g.disable(g.BLEND);
    g.colorMask(true, true, true, true);
    g.clearColor(0, 0, 0, 0);
    g.clear(g.COLOR_BUFFER_BIT);
    if (!moved) {
      g.useProgram(p.fade);
      g.activeTexture(g.TEXTURE0);
      g.bindTexture(g.TEXTURE_2D, from);
      g.uniform1i(g.getUniformLocation(p.fade, "u_trail"), 0);
      g.uniform1f(g.getUniformLocation(p.fade, "u_fade"), fadeFor(steps));
      this.drawQuad(g, p.fade);
    }
    g.useProgram(draw.program);
    setProjectionUniforms(g, draw.u, view.defaultProjectionData);
    const points = Math.max(1, Math.round(steps));
    g.uniform1f(draw.u.u_points, points);
    g.uniform1f(draw.u.u_size, particleSettings.pointSize * ratio);
    const prev = g.getAttribLocation(draw.program, "a_prev");
    const next = g.getAttribLocation(draw.program, "a_next");
    g.bindBuffer(g.ARRAY_BUFFER, src);
    g.enableVertexAttribArray(prev);
    g.vertexAttribPointer(prev, 4, g.FLOAT, false, 0, 0);
    g.vertexAttribDivisor(prev, 0);
    g.bindBuffer(g.ARRAY_BUFFER, dst);
    g.enableVertexAttribArray(next);
    g.vertexAttribPointer(next, 4, g.FLOAT, false, 0, 0);
    g.vertexAttribDivisor(next, 0);
    for (const offset of worldOffsets(map)) {
      g.uniform1f(draw.u.u_world_offset, offset);
      g.drawArraysInstanced(g.POINTS, 0, this.count, points);
    }
    g.disableVertexAttribArray(prev);
    g.disableVertexAttribArray(next);

    // The trails over the map.
    g.bindFramebuffer(g.FRAMEBUFFER, previousFramebuffer);
    g.viewport(viewport[0] ?? 0, viewport[1] ?? 0, viewport[2] ?? width, viewport[3] ?? height);
    g.useProgram(p.show);
    g.activeTexture(g.TEXTURE0);
    g.bindTexture(g.TEXTURE_2D, into);
    g.uniform1i(g.getUniformLocation(p.show, "u_trail"), 0);
    g.enable(g.BLEND);
    g.blendFunc(g.ONE, g.ONE_MINUS_SRC_ALPHA);
    this.drawQuad(g, p.show);
    this.current = 1 - this.current;
    this.frames++;
    if (this.requestFrame) this.requestFrame();
    else map.triggerRepaint();
  }

  // A debug hook: the first n particles as the last step left them (x, y, state, seed each), with
  // that step's time; two of them tell how far the flow went (a respawn changes the seed).
  positions(n: number): { at: number; data: number[] } | null {
    const g = this.gl;
    const b = this.buffers[this.current];
    if (!g || !b || this.lastTime === null) return null;
    const data = new Float32Array(4 * Math.min(n, this.count));
    // The copy-read target, so that MapLibre's cached array-buffer binding stays true.
    g.bindBuffer(g.COPY_READ_BUFFER, b);
    g.getBufferSubData(g.COPY_READ_BUFFER, 0, data);
    g.bindBuffer(g.COPY_READ_BUFFER, null);
    return { at: this.lastTime, data: Array.from(data) };
  }

  private drawQuad(g: WebGL2RenderingContext, program: WebGLProgram): void {
    const at = g.getAttribLocation(program, "a_quad");
    g.bindBuffer(g.ARRAY_BUFFER, this.quad);
    g.enableVertexAttribArray(at);
    g.vertexAttribPointer(at, 2, g.FLOAT, false, 0, 0);
    g.vertexAttribDivisor(at, 0);
    g.drawArrays(g.TRIANGLE_STRIP, 0, 4);
    g.disableVertexAttribArray(at);
  }

  private drawVariant(
    g: WebGL2RenderingContext,
    view: CustomRenderMethodInput,
  ): { program: WebGLProgram; u: Record<string, WebGLUniformLocation | null> } {
    const known = this.drawVariants.get(view.shaderData.variantName);
    if (known) return known;
    const vertex = `#version 300 es
${view.shaderData.vertexShaderPrelude}
${view.shaderData.define}
${drawVertexBody}`;
    const program = linkProgram(g, vertex, drawFragment);
    const made = { program, u: uniformsOf(g, program, [...projectionUniforms, "u_points", "u_size"]) };
    this.drawVariants.set(view.shaderData.variantName, made);
    return made;
  }

  onRemove(): void {
    const g = this.gl;
    if (!g) return;
    for (const b of this.buffers) g.deleteBuffer(b);
    for (const t of this.trails) g.deleteTexture(t);
    for (const v of this.drawVariants.values()) g.deleteProgram(v.program);
    if (this.programs) for (const prog of [this.programs.update, this.programs.fade, this.programs.show]) g.deleteProgram(prog);
    if (this.feedback) g.deleteTransformFeedback(this.feedback);
    if (this.quad) g.deleteBuffer(this.quad);
    if (this.framebuffer) g.deleteFramebuffer(this.framebuffer);
    this.buffers = [];
    this.trails = [];
    this.drawVariants.clear();
    this.programs = null;
    this.feedback = null;
    this.quad = null;
    this.framebuffer = null;
    this.map = null;
  }
}
