// The land mask: a one-channel image the size of the drawing buffer, white where land is, drawn on
// the graphics card from the triangles that the land worker makes. The weather layers bind it before
// they draw and hide the weather over land with it when "sea only" is on.
import type { CustomRenderMethodInput, Map as MapLibreMap } from "maplibre-gl";
import type { PolygonRings } from "./antimeridian";
import { ProjectedPrograms } from "./projected_program";
import type { MaskLevel } from "./mask_mesh";

// The level to draw at a zoom: the first present of an order that depends on the zoom and on
// whether the 1:10m detail is shown.
export function chooseMaskLevel(zoom: number, present: (l: MaskLevel) => boolean, detailActive: boolean): MaskLevel | null {
  const order: MaskLevel[] =
    zoom < 3 ? ["110m", "50m", "10m"] : zoom < 5 || !detailActive ? ["50m", "110m", "10m"] : ["10m", "50m", "110m"];
  return order.find(present) ?? null;
}

interface Level {
  triangles: number;
  pending: Float32Array | null;
  buffer: WebGLBuffer | null;
}

// Mercator with world copies draws a layer once per world the screen's corners span.
export function worldOffsets(map: MapLibreMap): number[] {
  const projection = map.getProjection()?.type;
  if (projection === "globe" || !map.getRenderWorldCopies()) return [0];
  const canvas = map.getCanvas();
  const corners = [
    [0, 0],
    [canvas.clientWidth, 0],
    [0, canvas.clientHeight],
    [canvas.clientWidth, canvas.clientHeight],
  ].map(([x, y]) => map.unproject([x, y]).lng);
  const lo = Math.floor((Math.min(...corners) + 180) / 360);
  const hi = Math.floor((Math.max(...corners) + 180) / 360);
  const out: number[] = [];
  for (let w = lo; w <= hi; w++) out.push(w);
  return out;
}

export function setProjectionUniforms(
  gl: WebGL2RenderingContext,
  u: Record<string, WebGLUniformLocation | null>,
  data: CustomRenderMethodInput["defaultProjectionData"],
): void {
  gl.uniformMatrix4fv(u.u_projection_matrix, false, data.mainMatrix as Float32Array);
  gl.uniformMatrix4fv(u.u_projection_fallback_matrix, false, data.fallbackMatrix as Float32Array);
  gl.uniform4f(u.u_projection_tile_mercator_coords, ...data.tileMercatorCoords);
  gl.uniform4f(u.u_projection_clipping_plane, ...data.clippingPlane);
  gl.uniform4f(u.u_projection_tile_origin, ...data.tileOrigin);
  gl.uniform2f(u.u_projection_tile_origin_position, ...data.tileOriginPosition);
  gl.uniform1f(u.u_projection_transition, data.projectionTransition);
}

// The projection uniforms every layer drawn through the map's projection sets.
export const projectionUniforms = [
  "u_projection_matrix",
  "u_projection_fallback_matrix",
  "u_projection_tile_mercator_coords",
  "u_projection_clipping_plane",
  "u_projection_tile_origin",
  "u_projection_tile_origin_position",
  "u_projection_transition",
  "u_world_offset",
];

const fragmentSource = `#version 300 es
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }`;

export class LandMask {
  enabled = false;
  detailActive = false;
  coverZoom: number | null = null;
  onChange: (() => void) | null = null;
  private readonly levels = new Map<MaskLevel, Level>();
  private worker: Worker | null = null;
  private gl: WebGL2RenderingContext | null = null;
  private texture: WebGLTexture | null = null;
  private framebuffer: WebGLFramebuffer | null = null;
  private size: [number, number] = [0, 0];
  private lastView: number[] = [];
  private lastLevel: MaskLevel | null = null;
  private version = 0;
  private drawnVersion = -1;
  private readonly programs = new ProjectedPrograms(
    `in vec2 a_pos;
uniform float u_world_offset;
void main() { gl_Position = projectTile(a_pos + vec2(u_world_offset, 0.0)); }`,
    fragmentSource,
    projectionUniforms,
    "land mask",
  );

  private post(message: { level: MaskLevel; polygons: PolygonRings[] } | { level: MaskLevel; url: string }): void {
    if (!this.worker) {
      this.worker = new Worker(new URL("./land.worker.ts", import.meta.url), { type: "module", name: "land" });
      this.worker.onmessage = (e: MessageEvent<{ level: MaskLevel; vertices?: Float32Array; triangles?: number; error?: string }>) =>
        this.received(e.data);
      this.worker.onerror = (e) => console.warn("mrv: land mask worker", e.message);
    }
    this.worker.postMessage(message);
  }

  load(level: "110m" | "50m", polygons: PolygonRings[]): void {
    this.post({ level, polygons });
  }

  load10(url: string): void {
    this.post({ level: "10m", url });
  }

  private received(m: { level: MaskLevel; vertices?: Float32Array; triangles?: number; error?: string }): void {
    if (m.error !== undefined || !m.vertices) {
      console.warn("mrv: land mask worker", m.error);
      return;
    }
    const old = this.levels.get(m.level);
    if (old?.buffer && this.gl) this.gl.deleteBuffer(old.buffer);
    const level: Level = { triangles: m.triangles ?? 0, pending: m.vertices, buffer: null };
    this.levels.set(m.level, level);
    if (this.gl) this.upload(level);
    this.version++;
    this.onChange?.();
  }

  triangles(level: MaskLevel): number | null {
    return this.levels.get(level)?.triangles ?? null;
  }

  attach(gl: WebGL2RenderingContext): void {
    this.gl = gl;
    for (const level of this.levels.values()) if (level.pending) this.upload(level);
  }

  private upload(level: Level): void {
    const gl = this.gl;
    if (!gl) return;
    const buffer = gl.createBuffer();
    if (!buffer) throw new Error("land mask allocation failed");
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bufferData(gl.ARRAY_BUFFER, level.pending, gl.STATIC_DRAW);
    level.buffer = buffer;
    level.pending = null;
  }

  // Sets the program's mask uniforms for a layer's draw, drawing the mask first when the view, the
  // buffer's size or the level changed. coverHidden: the layer lies below the coast archive's land
  // cover, which hides it over land from the cover zoom.
  bind(
    gl: WebGL2RenderingContext,
    view: CustomRenderMethodInput,
    program: WebGLProgram,
    map: MapLibreMap,
    unit: number,
    coverHidden: boolean,
  ): void {
    const zoom = map.getZoom();
    const level = chooseMaskLevel(zoom, (l) => this.levels.get(l)?.buffer != null, this.detailActive);
    const applies = this.enabled && level !== null && !(coverHidden && this.coverZoom !== null && zoom >= this.coverZoom);
    if (applies) this.render(gl, view, map, level);
    gl.useProgram(program);
    gl.uniform1i(gl.getUniformLocation(program, "u_mask_on"), applies ? 1 : 0);
    gl.uniform2f(gl.getUniformLocation(program, "u_mask_size"), this.size[0], this.size[1]);
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, applies ? this.texture : null);
    gl.uniform1i(gl.getUniformLocation(program, "u_mask"), unit);
  }

  private render(gl: WebGL2RenderingContext, view: CustomRenderMethodInput, map: MapLibreMap, level: MaskLevel): void {
    const width = gl.drawingBufferWidth;
    const height = gl.drawingBufferHeight;
    const resized = width !== this.size[0] || height !== this.size[1] || !this.texture;
    if (resized) this.allocate(gl, width, height);
    const data = view.defaultProjectionData;
    const viewKey = [...Array.from(data.mainMatrix as ArrayLike<number>), data.projectionTransition];
    const moved = viewKey.length !== this.lastView.length || viewKey.some((v, i) => v !== this.lastView[i]);
    if (!resized && !moved && level === this.lastLevel && this.drawnVersion === this.version) return;
    this.lastView = viewKey;
    this.lastLevel = level;
    this.drawnVersion = this.version;

    const variant = this.programs.of(gl, view);
    const previousFramebuffer = gl.getParameter(gl.FRAMEBUFFER_BINDING) as WebGLFramebuffer | null;
    const viewport = gl.getParameter(gl.VIEWPORT) as Int32Array;
    const blend = gl.isEnabled(gl.BLEND);
    gl.bindFramebuffer(gl.FRAMEBUFFER, this.framebuffer);
    gl.viewport(0, 0, width, height);
    gl.disable(gl.BLEND);
    gl.disable(gl.DEPTH_TEST);
    gl.disable(gl.STENCIL_TEST);
    gl.disable(gl.CULL_FACE);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.useProgram(variant.program);
    const u = variant.uniforms;
    setProjectionUniforms(gl, u, data);
    const buffer = this.levels.get(level);
    if (!buffer) return;
    gl.bindVertexArray(null);
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer.buffer);
    gl.enableVertexAttribArray(variant.position);
    gl.vertexAttribPointer(variant.position, 2, gl.FLOAT, false, 0, 0);
    for (const offset of worldOffsets(map)) {
      gl.uniform1f(u.u_world_offset, offset);
      gl.drawArrays(gl.TRIANGLES, 0, buffer.triangles * 3);
    }
    gl.disableVertexAttribArray(variant.position);
    gl.bindFramebuffer(gl.FRAMEBUFFER, previousFramebuffer);
    gl.viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (blend) gl.enable(gl.BLEND);
  }

  private allocate(gl: WebGL2RenderingContext, width: number, height: number): void {
    if (this.texture) gl.deleteTexture(this.texture);
    const texture = gl.createTexture();
    if (!texture) throw new Error("createTexture failed");
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8, width, height, 0, gl.RED, gl.UNSIGNED_BYTE, null);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    this.framebuffer ??= gl.createFramebuffer();
    if (!this.framebuffer) throw new Error("land mask allocation failed");
    const previous = gl.getParameter(gl.FRAMEBUFFER_BINDING) as WebGLFramebuffer | null;
    gl.bindFramebuffer(gl.FRAMEBUFFER, this.framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    gl.bindFramebuffer(gl.FRAMEBUFFER, previous);
    this.texture = texture;
    this.size = [width, height];
  }

  dispose(): void {
    this.worker?.terminate();
    this.worker = null;
    const gl = this.gl;
    if (gl) {
      for (const level of this.levels.values()) if (level.buffer) gl.deleteBuffer(level.buffer);
      if (this.texture) gl.deleteTexture(this.texture);
      if (this.framebuffer) gl.deleteFramebuffer(this.framebuffer);
    }
    this.programs.delete(gl);
    this.levels.clear();
    this.gl = null;
  }
}
