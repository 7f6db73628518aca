// One image standing on one point of the map (anchored at its bottom centre, upright, its size in
// CSS pixels whatever the zoom), drawn by a layer of its own. Moving it or changing its image is one
// frame: no tiles, no symbol placement, no fading in, which on a software-rendered map held the
// page's thread through several frames after each change.
import type { CustomLayerInterface, CustomRenderMethodInput, Map as MapLibreMap } from "maplibre-gl";
import type { LonLat } from "../hash/view";
import { projectionUniforms, setProjectionUniforms, worldOffsets } from "./mask";
import { mercatorX, mercatorY } from "./mask_mesh";
import { ProjectedPrograms } from "./projected_program";

// Four corners as a strip, read by their index; the anchor snapped to a device pixel so that the
// image's pixels fall on the screen's, as the map draws its own icons.
const vertexBody = `uniform vec2 u_point; // Mercator, the world from 0 to 1
uniform float u_world_offset;
uniform vec2 u_half_size; // half the drawing buffer in device pixels
uniform vec2 u_size; // the image in device pixels
out vec2 v_uv;
void main() {
  vec2 q = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  vec4 c = projectTile(u_point + vec2(u_world_offset, 0.0));
  if (c.w <= 0.0) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    return;
  }
  vec2 anchor = floor((c.xy / c.w + 1.0) * u_half_size + 0.5);
  vec2 corner = anchor + vec2(floor(-0.5 * u_size.x + 0.5) + q.x * u_size.x, (1.0 - q.y) * u_size.y);
  gl_Position = vec4((corner / u_half_size - 1.0) * c.w, c.z, c.w);
  v_uv = q;
}`;

const fragment = `#version 300 es
precision mediump float;
uniform sampler2D u_image;
in vec2 v_uv;
out vec4 fragColor;
void main() {
  fragColor = texture(u_image, v_uv);
}`;

const uniformNames = [...projectionUniforms, "u_point", "u_half_size", "u_size", "u_image"];

export interface Shown<Name extends string> {
  point: LonLat;
  image: Name;
}

export class PointIcon<Name extends string> implements CustomLayerInterface {
  readonly type = "custom" as const;
  readonly renderingMode = "2d" as const;
  private map: MapLibreMap | null = null;
  private gl: WebGL2RenderingContext | null = null;
  private vertexArray: WebGLVertexArrayObject | null = null;
  private readonly textures = new Map<Name, WebGLTexture>();
  private readonly programs: ProjectedPrograms;
  // What is drawn from the next frame on (the page's tests read it).
  shown: Shown<Name> | null = null;

  // The images at the device's pixel ratio `ratio`.
  constructor(
    readonly id: string,
    private readonly images: Record<Name, ImageData>,
    private readonly ratio: number,
  ) {
    this.programs = new ProjectedPrograms(vertexBody, fragment, uniformNames, id);
  }

  onAdd(map: MapLibreMap, gl: WebGLRenderingContext | WebGL2RenderingContext): void {
    this.map = map;
    const g = gl as WebGL2RenderingContext;
    this.gl = g;
    this.vertexArray = g.createVertexArray();
    g.pixelStorei(g.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
    for (const name of Object.keys(this.images) as Name[]) {
      const texture = g.createTexture();
      if (!texture) continue;
      g.bindTexture(g.TEXTURE_2D, texture);
      g.texImage2D(g.TEXTURE_2D, 0, g.RGBA, g.RGBA, g.UNSIGNED_BYTE, this.images[name]);
      // Drawn pixel for pixel: no filtering to blur it.
      g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MIN_FILTER, g.NEAREST);
      g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MAG_FILTER, g.NEAREST);
      g.texParameteri(g.TEXTURE_2D, g.TEXTURE_WRAP_S, g.CLAMP_TO_EDGE);
      g.texParameteri(g.TEXTURE_2D, g.TEXTURE_WRAP_T, g.CLAMP_TO_EDGE);
      this.textures.set(name, texture);
    }
    g.pixelStorei(g.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  }

  // The image at the point, or nothing; the same again draws nothing new.
  show(next: Shown<Name> | null): void {
    const was = this.shown;
    const same =
      next === null
        ? was === null
        : was !== null && was.point[0] === next.point[0] && was.point[1] === next.point[1] && was.image === next.image;
    if (same) return;
    this.shown = next;
    this.map?.triggerRepaint();
  }

  render(gl: WebGLRenderingContext | WebGL2RenderingContext, view: CustomRenderMethodInput): void {
    const g = gl as WebGL2RenderingContext;
    const map = this.map;
    const shown = this.shown;
    const texture = shown ? this.textures.get(shown.image) : undefined;
    if (!map || !shown || !texture) return;
    const image = this.images[shown.image];
    const v = this.programs.of(g, view);
    const u = v.uniforms;
    g.useProgram(v.program);
    setProjectionUniforms(g, u, view.defaultProjectionData);
    g.uniform2f(u.u_point, mercatorX(shown.point[0]), mercatorY(shown.point[1]));
    g.uniform2f(u.u_half_size, g.drawingBufferWidth / 2, g.drawingBufferHeight / 2);
    // The image's CSS size at the map's pixel ratio.
    const scale = map.getPixelRatio() / this.ratio;
    g.uniform2f(u.u_size, Math.round(image.width * scale), Math.round(image.height * scale));
    g.activeTexture(g.TEXTURE0);
    g.bindTexture(g.TEXTURE_2D, texture);
    g.uniform1i(u.u_image, 0);
    // No attributes: an empty vertex array, so that none left enabled by other layers is checked.
    g.bindVertexArray(this.vertexArray);
    g.enable(g.BLEND);
    g.blendFunc(g.ONE, g.ONE_MINUS_SRC_ALPHA);
    for (const offset of worldOffsets(map)) {
      g.uniform1f(u.u_world_offset, offset);
      g.drawArrays(g.TRIANGLE_STRIP, 0, 4);
    }
    g.bindVertexArray(null);
  }

  onRemove(): void {
    const g = this.gl;
    if (!g) return;
    this.programs.delete(g);
    for (const t of this.textures.values()) g.deleteTexture(t);
    this.textures.clear();
    if (this.vertexArray) g.deleteVertexArray(this.vertexArray);
    this.vertexArray = null;
    this.map = null;
    this.gl = null;
  }
}
