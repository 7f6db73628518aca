// GLSL shared by the layers that read the weather grids' textures: a point's place in a grid, the
// texel of a cell (wrapping round a global grid), a wind texel's (u, v) and bilinear wind sampling.
// The including shader declares PI.

// The two grids a frame mixes, as the layers that sample the wind declare them, and their names.
export const gridUniformNames = ["u_grid0", "u_grid1", "u_geo0", "u_geo1", "u_dim0", "u_dim1", "u_range0", "u_range1", "u_mix"];
export const gridUniformGlsl = `uniform sampler2D u_grid0;
uniform sampler2D u_grid1;
uniform vec4 u_geo0;
uniform vec4 u_geo1;
uniform vec3 u_dim0;
uniform vec3 u_dim1;
uniform vec4 u_range0;
uniform vec4 u_range1;
uniform float u_mix;`;

export const gridGlsl = `// The grid's index space of a point: false outside the grid.
bool gridIndex(vec4 geo, vec3 dim, float lon, float lat, out vec2 idx) {
  float x = mod(lon - geo.x, 360.0) / geo.z;
  float y = (geo.y - lat) / geo.w;
  if (dim.z < 0.5 && (x > dim.x - 1.0 || y < 0.0 || y > dim.y - 1.0)) return false;
  idx = vec2(x, clamp(y, 0.0, dim.y - 1.0));
  return true;
}

ivec2 cell(vec3 dim, float c, float r) {
  float col = dim.z > 0.5 ? mod(c, dim.x) : clamp(c, 0.0, dim.x - 1.0);
  return ivec2(int(col), int(clamp(r, 0.0, dim.y - 1.0)));
}

vec2 windOf(vec4 t, vec4 range) {
  return vec2(range.x + t.r * (range.y - range.x), range.z + t.g * (range.w - range.z));
}

// The wind (u, v) at a point by bilinear sampling; inside is false outside the grid.
vec2 sampleWind(sampler2D tex, vec4 geo, vec3 dim, vec4 range, float lon, float lat, out bool inside) {
  vec2 idx;
  inside = gridIndex(geo, dim, lon, lat, idx);
  if (!inside) return vec2(0.0);
  vec2 f = fract(idx);
  vec2 i0 = floor(idx);
  vec2 w00 = windOf(texelFetch(tex, cell(dim, i0.x, i0.y), 0), range);
  vec2 w10 = windOf(texelFetch(tex, cell(dim, i0.x + 1.0, i0.y), 0), range);
  vec2 w01 = windOf(texelFetch(tex, cell(dim, i0.x, i0.y + 1.0), 0), range);
  vec2 w11 = windOf(texelFetch(tex, cell(dim, i0.x + 1.0, i0.y + 1.0), 0), range);
  return mix(mix(w00, w10, f.x), mix(w01, w11, f.x), f.y);
}
`;
