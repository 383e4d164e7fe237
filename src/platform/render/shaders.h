#pragma once
// GLSL ES 3.00 sources: the same text runs on GL ES 3.0 and on WebGL2.
namespace drift::gfx::shaders {

// Lit scene geometry: vertex colour × tint × texture, a sun with a shadow map, a sky/ground
// ambient, a glint of the sun on paint, and fog toward the horizon colour. A software renderer
// pays for every instruction and every interpolated value of a fragment shader per pixel, so
// all that does not change across a face is worked out per vertex (the meshes are flat-faced)
// and folded into as few values as the pixel needs: the texture times (shade + the sun where
// lit), plus the glint where lit, plus the fog.
//
// The sources come without their first lines: the renderer puts `#version 300 es` and the
// variant's defines before them.
//   SHADOW: the sun's shadow map is read (two hardware 2×2 comparisons, SHADOW_TEXEL the map's
//     texel, so a shadow's edge fades over a few texels instead of stepping); without it the face
//     is wholly outside the map, where it would read lit anyway.
//   PIXEL_FOG: fog per pixel, for faces too big for fog at their corners to stand for fog all
//     over them (the ground), and with SHADOW always; otherwise fog is worked out per vertex.
//   PLAIN: no texture, for faces whose texel would be white: a software rasterizer's texture
//     read costs more than the rest of this shading.
inline constexpr const char* kWorldVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat3 u_normalMat;
uniform mat4 u_viewProj;
uniform mat4 u_shadowMat;
uniform vec4 u_tint;
uniform vec3 u_sunDir;
uniform vec3 u_sunColor;
uniform vec3 u_skyAmbient;
uniform vec3 u_fillDir;
uniform vec3 u_groundAmbient;
uniform vec3 u_eye;
uniform vec3 u_fogColor;
uniform float u_fogScale;  // fog is 1 - exp2(-distance² × this)
uniform float u_shine;
uniform float u_emissive;
uniform float u_twoSided;
#ifndef PLAIN
out vec2 v_uv;
#endif
#ifdef SHADOW
out vec4 v_shade;   // rgb: the texture's multiplier in shadow; a: alpha
out vec4 v_sun;     // rgb: what the sun adds to it where lit; a: the glint where lit
out vec4 v_shadow;  // xyz: where in the shadow map; w: fog
#else
out vec4 v_shade;   // rgb: the texture's multiplier, sun included; a: alpha
out vec3 v_add;     // the glint, and the fog
#endif
#ifdef PIXEL_FOG
out vec3 v_toEye;
#endif
// A face drawn by two variants lands on the same depth in both.
invariant gl_Position;
void main() {
  vec4 w = u_model * vec4(a_pos, 1.0);
  vec3 n = normalize(u_normalMat * a_normal);
  vec3 toEye = u_eye - w.xyz;
  // A two-sided face is lit on the side the camera sees.
  if (u_twoSided > 0.5 && dot(n, toEye) < 0.0) n = -n;
  float ndl = max(dot(n, u_sunDir), 0.0);
  vec3 ambient = mix(u_groundAmbient, u_skyAmbient, n.y * 0.5 + 0.5);
  // A soft fill from the side away from the sun, so shaded sides keep their colour.
  ambient += u_skyAmbient * (0.35 * max(dot(n, u_fillDir), 0.0));
  vec3 h = normalize(u_sunDir + normalize(toEye));
  float glint = ndl > 0.0 ? pow(max(dot(n, h), 0.0), 40.0) * u_shine : 0.0;
  float keep = 1.0 - u_emissive;
  vec4 color = a_color * u_tint;
#ifdef PIXEL_FOG
  float fog = 0.0;
  v_toEye = toEye;
#else
  float fog = 1.0 - exp2(-dot(toEye, toEye) * u_fogScale);
#endif
  float clear = 1.0 - fog;  // what the fog leaves of the lit colour
  vec3 shade = color.rgb * ((ambient * keep + u_emissive) * clear);
  float sunShare = keep * clear;
  vec3 sun = color.rgb * (u_sunColor * (ndl * sunShare));
#ifdef SHADOW
  v_shade = vec4(shade, color.a);
  v_sun = vec4(sun, glint * sunShare);
  v_shadow = vec4((u_shadowMat * w).xyz, fog);
#else
  v_shade = vec4(shade + sun, color.a);
  v_add = u_sunColor * (glint * sunShare) + u_fogColor * fog;
#endif
#ifndef PLAIN
  v_uv = a_uv;
#endif
  gl_Position = u_viewProj * w;
}
)";

// Outside the shadow map, and past its far end, the comparison reads the map's border, which
// the shadow pass leaves clear: lit.
inline constexpr const char* kWorldFragment = R"(
precision highp float;
precision highp sampler2DShadow;
#ifndef PLAIN
in vec2 v_uv;
#endif
#ifdef SHADOW
in vec4 v_shade;
in vec4 v_sun;
in vec4 v_shadow;
#else
in vec4 v_shade;
in vec3 v_add;
#endif
#ifdef PIXEL_FOG
in vec3 v_toEye;
#endif
uniform sampler2D u_tex;
uniform sampler2DShadow u_shadowMap;
uniform vec3 u_sunColor;
uniform vec3 u_fogColor;
uniform float u_fogScale;
out vec4 o_color;
void main() {
#ifdef PLAIN
  const vec4 t = vec4(1.0);
#else
  vec4 t = texture(u_tex, v_uv);
#endif
#ifdef SHADOW
  // Two bilinear comparisons a texel and a half apart, across the map's rows and columns at
  // once: each blends 2×2 texels, so together a shadow's edge fades over some three texels
  // whichever way it runs, for half what four taps would cost a software rasterizer.
  const vec3 o = vec3(0.75 * SHADOW_TEXEL, 0.25 * SHADOW_TEXEL, 0.0);
  float lit = 0.5 * (texture(u_shadowMap, v_shadow.xyz + o) +
                     texture(u_shadowMap, v_shadow.xyz - o));
  vec3 c = t.rgb * (v_shade.rgb + v_sun.rgb * lit) + u_sunColor * (v_sun.a * lit) +
           u_fogColor * v_shadow.w;
#else
  vec3 c = t.rgb * v_shade.rgb + v_add;
#endif
#ifdef PIXEL_FOG
  c = mix(c, u_fogColor, 1.0 - exp2(-dot(v_toEye, v_toEye) * u_fogScale));
#endif
  o_color = vec4(c, t.a * v_shade.a);
}
)";

// Depth only, from the sun.
inline constexpr const char* kShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
uniform mat4 u_model;
uniform mat4 u_lightViewProj;
void main() { gl_Position = u_lightViewProj * (u_model * vec4(a_pos, 1.0)); }
)";

inline constexpr const char* kShadowFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// The sky as a grid over the screen, its gradient worked out at the grid's corners: a software
// renderer then only spreads a colour over its pixels. The sun's glow, a few degrees wide, is
// worked out per pixel by the variant drawn when the sun is in view (SUN), as pow(cos, 400)
// with one exp2.
inline constexpr int kSkyColumns = 6, kSkyRows = 24;
inline constexpr const char* kSkyVertex = R"(
uniform mat4 u_invViewProj;
uniform vec3 u_horizon;
uniform vec3 u_zenith;
out vec3 v_color;
#ifdef SUN
out vec3 v_dir;
#endif
void main() {
  int cell = gl_VertexID / 6, corner = gl_VertexID % 6;
  // Two triangles a cell: corners 0 1 2 and 2 1 3 of the cell's four.
  int c = corner < 3 ? corner : (corner == 3 ? 2 : (corner == 4 ? 1 : 3));
  vec2 at = vec2(float(cell % SKY_COLUMNS + (c & 1)) / float(SKY_COLUMNS),
                 float(cell / SKY_COLUMNS + (c >> 1)) / float(SKY_ROWS));
  vec2 p = at * 2.0 - 1.0;
  vec4 nearP = u_invViewProj * vec4(p, -1.0, 1.0);
  vec4 farP = u_invViewProj * vec4(p, 1.0, 1.0);
  vec3 d = farP.xyz / farP.w - nearP.xyz / nearP.w;
  v_color = mix(u_horizon, u_zenith, sqrt(clamp(normalize(d).y, 0.0, 1.0)));
#ifdef SUN
  v_dir = d;
#endif
  gl_Position = vec4(p, 0.999999, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
precision highp float;
in vec3 v_color;
#ifdef SUN
in vec3 v_dir;
uniform vec3 u_sunDir;
#endif
out vec4 o_color;
void main() {
#ifdef SUN
  float sun = exp2(577.0 * (dot(normalize(v_dir), u_sunDir) - 1.0));
  o_color = vec4(v_color + vec3(1.0, 0.95, 0.8) * sun, 1.0);
#else
  o_color = vec4(v_color, 1.0);
#endif
}
)";

// Skid marks and tire smoke: flat quads on the road, or billboards turned to the camera with a
// soft round edge.
inline constexpr const char* kEffectVertex = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_corner;
layout(location = 2) in float a_size;
layout(location = 3) in vec4 a_color;
uniform mat4 u_viewProj;
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec3 u_eye;
uniform vec3 u_fogColor;
uniform float u_fogScale;
out vec2 v_corner;
out vec4 v_color;
void main() {
  vec3 w = a_pos + (u_right * a_corner.x + u_up * a_corner.y) * a_size;
  // Marks and puffs are small: fog at their corners is fog all over them.
  vec3 toEye = u_eye - w;
  float fog = 1.0 - exp2(-dot(toEye, toEye) * u_fogScale);
  v_corner = a_corner;
  v_color = vec4(mix(a_color.rgb, u_fogColor, fog), a_color.a);
  gl_Position = u_viewProj * vec4(w, 1.0);
}
)";

inline constexpr const char* kEffectFragment = R"(#version 300 es
precision mediump float;
in vec2 v_corner;
in vec4 v_color;
uniform float u_soft;
out vec4 o_color;
void main() {
  // A soft round edge on a puff, none on a mark; nothing past the circle.
  float r = 1.0 - min(dot(v_corner, v_corner), 1.0);
  o_color = vec4(v_color.rgb, v_color.a * mix(1.0, r * r, u_soft));
}
)";

// Screen-space quads in pixels from the top-left: textured images, text from the distance-field
// atlas (with or without a dark outline) and plain panels, batched by kind and texture.
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_mode;
layout(location = 4) in float a_soft;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
flat out int v_mode;
flat out float v_soft;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_mode = int(a_mode + 0.5);
  v_soft = a_soft;
  gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Text from the distance-field atlas, with or without a dark outline.
inline constexpr const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
flat in int v_mode;
flat in float v_soft;
uniform sampler2D u_tex;
out vec4 o_color;
void main() {
  // Distance field: 0.5 is the glyph's edge, one pixel soft at any size by the quad's v_soft
  // (fwidth would find the same at a software renderer's every pixel).
  float d = texture(u_tex, v_uv).r;
  float w = v_soft;
  float fill = smoothstep(0.5 - w, 0.5 + w, d);
  if (v_mode == 1) {
    o_color = vec4(v_color.rgb, v_color.a * fill);
    return;
  }
  float edge = smoothstep(0.30 - w, 0.30 + w, d);
  vec3 rgb = mix(vec3(0.0), v_color.rgb, fill);
  float a = max(fill, edge * 0.6);
  o_color = vec4(rgb, v_color.a * a);
}
)";

// Images and plain panels each get a shader this simple: a software renderer draws colour,
// or texture times colour, on a path far quicker than the one any other shader takes.
inline constexpr const char* kUiImageFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
out vec4 o_color;
void main() { o_color = v_color * texture(u_tex, v_uv); }
)";

inline constexpr const char* kUiPlainFragment = R"(#version 300 es
precision mediump float;
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

// Copies the finished frame to the window.
inline constexpr const char* kPresentVertex = R"(#version 300 es
out vec2 v_uv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_uv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

inline constexpr const char* kPresentFragment = R"(#version 300 es
precision mediump float;
in vec2 v_uv;
uniform sampler2D u_tex;
out vec4 o_color;
void main() { o_color = vec4(texture(u_tex, v_uv).rgb, 1.0); }
)";

}  // namespace drift::gfx::shaders
