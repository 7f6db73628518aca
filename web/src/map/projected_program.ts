// A program drawn through the map's current projection: MapLibre's vertex prelude and defines for
// the view's shader variant, then the layer's own vertex body and fragment shader.
import type { CustomRenderMethodInput } from "maplibre-gl";

export interface ProjectedProgram {
  program: WebGLProgram;
  uniforms: Record<string, WebGLUniformLocation | null>;
  position: number;
}

export function projectedProgram(
  gl: WebGL2RenderingContext,
  view: CustomRenderMethodInput,
  vertexBody: string,
  fragmentSource: string,
  uniformNames: string[],
  what: string,
): ProjectedProgram {
  const vertexSource = `#version 300 es
${view.shaderData.vertexShaderPrelude}
${view.shaderData.define}
${vertexBody}`;
  const compile = (kind: number, source: string): WebGLShader => {
    const shader = gl.createShader(kind);
    if (!shader) throw new Error(`${what} allocation failed`);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(`${what} shader: ${gl.getShaderInfoLog(shader)}`);
    return shader;
  };
  const program = gl.createProgram();
  if (!program) throw new Error(`${what} allocation failed`);
  gl.attachShader(program, compile(gl.VERTEX_SHADER, vertexSource));
  gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragmentSource));
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(`${what} program: ${gl.getProgramInfoLog(program)}`);
  const uniforms: Record<string, WebGLUniformLocation | null> = {};
  for (const name of uniformNames) uniforms[name] = gl.getUniformLocation(program, name);
  return { program, uniforms, position: gl.getAttribLocation(program, "a_pos") };
}

// A layer's program for each shader variant of the map's projections it is drawn in, made at the
// first frame in that variant.
export class ProjectedPrograms {
  private readonly made = new Map<string, ProjectedProgram>();

  constructor(
    private readonly vertexBody: string,
    private readonly fragmentSource: string,
    private readonly uniformNames: string[],
    private readonly what: string,
  ) {}

  of(gl: WebGL2RenderingContext, view: CustomRenderMethodInput): ProjectedProgram {
    const known = this.made.get(view.shaderData.variantName);
    if (known) return known;
    const program = projectedProgram(gl, view, this.vertexBody, this.fragmentSource, this.uniformNames, this.what);
    this.made.set(view.shaderData.variantName, program);
    return program;
  }

  // Deleted from the context they were made in, if it is still there; forgotten either way.
  delete(gl: WebGL2RenderingContext | null): void {
    if (gl) for (const p of this.made.values()) gl.deleteProgram(p.program);
    this.made.clear();
  }
}
