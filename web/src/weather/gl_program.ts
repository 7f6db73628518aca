// Linking the particles' and glyphs' programs: a shader that does not compile fails with its log and
// its source with line numbers, so the console shows where; transform feedback outputs are named
// before linking.

export const numbered = (source: string): string =>
  source
    .split("\n")
    .map((line, i) => `${String(i + 1).padStart(4)}  ${line}`)
    .join("\n");

export function linkProgram(gl: WebGL2RenderingContext, vertex: string, fragment: string, feedback: string[] = []): WebGLProgram {
  const compile = (kind: number, source: string): WebGLShader => {
    const shader = gl.createShader(kind);
    if (!shader) throw new Error("createShader failed");
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
      const log = gl.getShaderInfoLog(shader) ?? "";
      gl.deleteShader(shader);
      throw new Error(`shader compile failed: ${log}\n${numbered(source)}`);
    }
    return shader;
  };
  const program = gl.createProgram();
  if (!program) throw new Error("createProgram failed");
  const vs = compile(gl.VERTEX_SHADER, vertex);
  const fs = compile(gl.FRAGMENT_SHADER, fragment);
  gl.attachShader(program, vs);
  gl.attachShader(program, fs);
  if (feedback.length > 0) gl.transformFeedbackVaryings(program, feedback, gl.INTERLEAVED_ATTRIBS);
  gl.linkProgram(program);
  gl.deleteShader(vs);
  gl.deleteShader(fs);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
    const log = gl.getProgramInfoLog(program) ?? "";
    gl.deleteProgram(program);
    throw new Error(`shader compile failed: ${log}\n${numbered(vertex)}\n${numbered(fragment)}`);
  }
  return program;
}

export function uniformsOf(
  gl: WebGL2RenderingContext,
  program: WebGLProgram,
  names: string[],
): Record<string, WebGLUniformLocation | null> {
  return Object.fromEntries(names.map((n) => [n, gl.getUniformLocation(program, n)]));
}
