/*
 * Holds the shader pairs for scene geometry and for UI. The scene vertex stage places each
 * instance and hands world position and normal to the fragment stage, which lights only in mode 0
 * and then applies fog in any mode. Normals are divided by squared scale before the matrix
 * multiplies them: at x scale 2, a component of 1 becomes 1/4 * 2 = 0.5, the inverse scale. Fog
 * fades linearly with depth along the camera's forward axis: from 0 to 300, depth 75 keeps 0.75 of
 * the surface colour.
 */
#pragma once
// GLSL sources without their version line: the GL backend prepends "#version 330 core", a browser
// build "#version 300 es" with precision statements. Everything here stays in the common subset.
namespace eng::shaders {

// Scene geometry: per-vertex position, normal, uv, colour; per-instance model matrix (4 columns).
inline constexpr const char* kSceneVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
uniform mat4 uViewProj;
uniform vec4 uUVTransform; // scale xy, offset zw
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    // Rotation times inverse scale, without a per-vertex inverse: columns of the model matrix are
    // the scaled axes, so dividing by their squared lengths undoes the scale (no shear assumed).
    mat3 m3 = mat3(model);
    vec3 scale2 = vec3(dot(m3[0], m3[0]), dot(m3[1], m3[1]), dot(m3[2], m3[2]));
    vNormal = m3 * (aNormal / max(scale2, vec3(1e-12)));
    vUV = aUV * uUVTransform.xy + uUVTransform.zw;
    vColor = aColor;
    gl_Position = uViewProj * world;
}
)";

// uMode 0: lit (directional light, ambient, Blinn-Phong specular); 1: unlit; 2: particles.
inline constexpr const char* kSceneFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec4 uSpecColor;
uniform float uShininess;
uniform int uMode;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uCameraForward;
uniform vec4 uFogColor;
uniform vec3 uFog; // start, end, on
out vec4 fragColor;
void main() {
    vec4 base = texture(uTexture, vUV) * uColor * vColor;
    vec3 rgb = base.rgb;
    if (uMode == 0) {
        vec3 n = normalize(vNormal);
        vec3 l = -normalize(uLightDir);
        float diffuse = max(dot(n, l), 0.0);
        vec3 v = normalize(uCameraPos - vWorld);
        vec3 h = normalize(l + v);
        float spec = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), max(uShininess, 1.0)) : 0.0;
        rgb = base.rgb * (uAmbient + uLightColor * diffuse) + uSpecColor.rgb * uLightColor * spec;
    }
    if (uFog.z > 0.5) {
        float depth = dot(vWorld - uCameraPos, uCameraForward);
        float f = clamp((uFog.y - depth) / max(uFog.y - uFog.x, 0.0001), 0.0, 1.0);
        rgb = mix(uFogColor.rgb, rgb, f);
    }
    fragColor = vec4(rgb, base.a);
}
)";

// One matrix takes positions straight to clip space, so the caller chooses between screen and
// world space through uMatrix. Location 1 is the uv here but the normal in the scene shader, so
// the two need different attribute layouts. Byte colours must arrive normalised, with 255 read as
// 1.0.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// With a plain white texture the vertex colour comes through unchanged. Alpha is written out and
// no pixel is discarded, so transparency depends on the blend state.
inline constexpr const char* kUiFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUV) * vColor;
}
)";

} // namespace eng::shaders
