// Contents:
//   1. Shader sources: meshes (posed in the vertex shader), blob shadows, the sky, sprites, the stretch
//   2. Set-up and teardown: programs and uniforms, the sprite quad, built-in meshes, the white texture
//   3. Material textures: read on first use
//   4. Mesh batches: frame uniforms, instanced draws, the variant for a batch
//   5. Sprites: labels and particles in one instanced draw
//   6. The frame: one upload, opaque batches, the sky, shadows, blended batches, sprites
//   7. Stretching a picture drawn smaller over a larger one

#include "platform/render/gl_renderer.h"

#include <stb/stb_image.h>

#include <cstddef>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/log.h"
#include "platform/reflect/content_library.h"
#include "platform/render/gl.h"
#include "platform/render/gl_program.h"
#include "platform/render/material.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------------------------------
// Shader sources

// Attribute slots: 0-3 the mesh's vertex, 4-7 the instance's model matrix columns, 8 its colour, 9-13
// its character's joints (character_pose.h). Each program is built in variants (kMeshVariants): POSED
// for the humanoid meshes, LIT and TEXTURED after the material, so no vertex or fragment pays for what
// its mesh and material do not use.
//
// Characters are posed here, so a crowd is one instanced draw: each humanoid vertex carries its body
// part, and the instance carries each joint's angle as a cosine and sine, worked out once per character
// on the CPU. Limbs swing about the hip and the shoulders (mesh.h's kHumanoidHip / kHumanoidShoulder),
// the upper body leans and turns about the hip, the whole body bobs and, falling, tumbles about its
// middle. Written without branches on the part: software GL runs both sides of a branch anyway.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec2 aShadePart;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
#ifdef POSED
layout(location = 9) in vec4 iLegs;     // left, right swing (cos, sin each)
layout(location = 10) in vec4 iArms;    // left, right swing
layout(location = 11) in vec4 iSpread;  // the legs' spread, the arms' raise
layout(location = 12) in vec4 iBody;    // lean, turn
layout(location = 13) in vec4 iTumble;  // tumble (cos, sin), bob
#endif
uniform mat4 uViewProjection;
uniform vec4 uUvTransform;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
uniform vec3 uCameraForward;
uniform vec3 uFog;  // start, end, on
out float vFog;
out vec2 vUv;
out vec4 vColor;

#ifdef POSED
// Rotations by an angle given as (cos, sin).
vec3 RotX(vec3 v, vec2 a) { return vec3(v.x, v.y * a.x - v.z * a.y, v.y * a.y + v.z * a.x); }
vec3 RotY(vec3 v, vec2 a) { return vec3(v.x * a.x + v.z * a.y, v.y, -v.x * a.y + v.z * a.x); }
vec3 RotZ(vec3 v, vec2 a) { return vec3(v.x * a.x - v.y * a.y, v.x * a.y + v.y * a.x, v.z); }

void Pose(inout vec3 p, inout vec3 n) {
    // Parts: 0 body, 1 head, 2 and 3 the left and right arm, 4 and 5 the left and right leg.
    float part = aShadePart.y;
    bool leg = part > 3.5, arm = part > 1.5 && !leg;
    bool left = part < 2.5 || (leg && part < 4.5);
    float side = left ? -1.0 : 1.0;
    const vec2 none = vec2(1.0, 0.0);
    vec2 swing = leg ? (left ? iLegs.xy : iLegs.zw) : arm ? (left ? iArms.xy : iArms.zw) : none;
    vec2 spread = leg ? iSpread.xy : arm ? iSpread.zw : none;
    spread.y *= side;
    vec3 pivot = leg ? vec3(side * 0.085, 0.44, 0.0) : vec3(side * 0.19, 0.72, 0.0);
    p = RotZ(RotX(p - pivot, swing), spread) + pivot;
    n = RotZ(RotX(n, swing), spread);
    // The upper body leans and turns above the hip; the legs, and the far mesh's leg block, stay.
    const vec3 hip = vec3(0.0, 0.44, 0.0);
    vec4 body = !leg && p.y > hip.y - 0.03 ? iBody : vec4(none, none);
    p = RotY(RotX(p - hip, body.xy), body.zw) + hip;
    n = RotY(RotX(n, body.xy), body.zw);
    p.y += iTumble.z;
    const vec3 middle = vec3(0.0, 0.5, 0.0);
    p = RotX(p - middle, iTumble.xy) + middle;
    n = RotX(n, iTumble.xy);
}
#endif

void main() {
    vec3 position = aPosition, normal = aNormal;
#ifdef POSED
    Pose(position, normal);
#endif
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(position, 1.0);
    // A rotation times a scale: dividing by the squared scale gives the normal matrix's direction
    // without an inverse per vertex.
    vec3 scale2 = vec3(dot(iModel0.xyz, iModel0.xyz), dot(iModel1.xyz, iModel1.xyz), dot(iModel2.xyz, iModel2.xyz));
    vec3 light = vec3(1.0);
#ifdef LIT
    // Lit per vertex: the faces are flat or gently curved, so this is the per-pixel light at a fraction
    // of the cost. Wrapped diffuse: the side away from the sun is dimmer, never black.
    vec3 n = normalize(mat3(model) * (normal / max(scale2, vec3(1e-8))));
    float wrap = dot(n, -uLightDirection) * 0.5 + 0.5;
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    light = ambient * 0.55 + uLightColor * (0.2 + 0.3 * wrap);
#endif
    // Fog by depth along the view, which is linear across a face, so it is worked out per vertex and
    // clamped per pixel.
    vFog = uFog.z > 0.5 ? (dot(world.xyz - uCameraPosition, uCameraForward) - uFog.x) / (uFog.y - uFog.x) : 0.0;
    vUv = aUv * uUvTransform.xy + uUvTransform.zw;
    vColor = vec4(iColor.rgb * aShadePart.x * light, iColor.a);
    gl_Position = uViewProjection * world;
}
)";

// Fog changes the colour but leaves alpha alone, so a blended panel stays as see-through far away
// as near by. With fog from 20 to 100, a pixel at depth 60 arrives with vFog 0.5 and is half fog
// colour. vFog may lie outside 0..1 here: clamping at the vertices instead would bend the fade
// across a large face.
const char* const kMeshFragment = R"(
precision highp float;
in float vFog;
in vec2 vUv;
in vec4 vColor;
uniform vec3 uFogColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
#ifdef TEXTURED
    vec4 base = vColor * texture(uTexture, vUv);
#else
    vec4 base = vColor;
#endif
    vec3 color = base.rgb;
    color = mix(color, uFogColor, clamp(vFog, 0.0, 1.0));
    fragColor = vec4(min(color, vec3(1.0)), base.a);
}
)";

// Linked with kMeshVertex, so vColor is the instance's colour times the vertex shade. The falloff
// is measured from uv (0, 0): full strength out to 0.35, gone at 1. At r = 0.675, halfway between,
// smoothstep gives 0.5 and the shadow has half its alpha.
const char* const kShadowFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vUv);
    float a = vColor.a * (1.0 - smoothstep(0.35, 1.0, r));
    if (a <= 0.002) discard;
    fragColor = vec4(vColor.rgb, a);
}
)";

// The sky is drawn after the opaque meshes, at the far plane, so only the pixels they left free are
// shaded. The direction to each pixel's far point is linear across the screen (every far point has the
// same w), so it is worked out at the three corners and interpolated.
const char* const kSkyVertex = R"(
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
out vec3 vDirection;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vec4 far = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vDirection = far.xyz / far.w - uCameraPosition;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The interpolated direction is not unit length, so inversesqrt normalises it before its height is
// used. The height is the sine of the angle above eye level: 0.1375 gives t = 0.25 and, after the
// square root, an even mix of the two colours. From 0.55 up, about 33 degrees, it is all top
// colour.
const char* const kSkyFragment = R"(
precision highp float;
in vec3 vDirection;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
out vec4 fragColor;
void main() {
    // Horizon colour at and below eye level, fading to the top colour higher up.
    float t = clamp(vDirection.y * inversesqrt(dot(vDirection, vDirection)) / 0.55, 0.0, 1.0);
    fragColor = vec4(mix(uSkyHorizon, uSkyTop, sqrt(t)), 1.0);
}
)";

// A picture drawn at a lower resolution, stretched over the whole output with linear filtering: one
// triangle past the corners, as the sky.
const char* const kStretchVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Alpha is written as 1, so whatever alpha blending left in the smaller picture does not reach the
// output.
const char* const kStretchFragment = R"(
precision mediump float;
in vec2 vUv;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uTexture, vUv).rgb, 1.0);
}
)";

// Sprites: letters, label backgrounds, droplets and confetti, one instanced quad each (draw_list.h).
// Slot 0 is the quad's corner (0..1); 1-6 the instance.
const char* const kSpriteVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iOriginMode;
layout(location = 2) in vec4 iRightOutline;
layout(location = 3) in vec4 iUpShade;
layout(location = 4) in vec4 iShape;
layout(location = 5) in vec4 iColor;
layout(location = 6) in vec4 iOutlineColor;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec2 vCorner;
out vec2 vUv;
flat out vec4 vShape;
flat out float vMode;
flat out float vOutline;
flat out float vShade;
out vec4 vColor;
flat out vec4 vOutlineColor;
void main() {
    vec3 world = iOriginMode.xyz + iRightOutline.xyz * aCorner.x + iUpShade.xyz * aCorner.y;
    vWorld = world;
    vCorner = aCorner;
    vUv = mix(iShape.xy, iShape.zw, aCorner);
    vShape = iShape;
    vMode = iOriginMode.w;
    vOutline = iRightOutline.w;
    vShade = iUpShade.w;
    vColor = iColor;
    vOutlineColor = iOutlineColor;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// The mode picks how a sprite gets its alpha: below 0.5 a letter, below 1.5 a box, below 2.5 a
// droplet, above that a plain quad scaled by its shade. For a letter with outline 0.2, the outline
// colour fills where the field is between 0.3 and 0.5. For a box of 4 by 2 with corner radius 0.5,
// the centre has q = (-1.5, -0.5), so dist is -0.5 - 0.5 = -1, one unit inside the nearest edge.
const char* const kSpriteFragment = R"(
precision highp float;
in vec3 vWorld;
in vec2 vCorner;
in vec2 vUv;
flat in vec4 vShape;
flat in float vMode;
flat in float vOutline;
flat in float vShade;
in vec4 vColor;
flat in vec4 vOutlineColor;
uniform sampler2D uAtlas;
uniform vec3 uFogColor;
uniform vec3 uCameraPosition;
uniform vec3 uCameraForward;
uniform vec3 uFog;
out vec4 fragColor;
void main() {
    vec3 rgb;
    float a;
    if (vMode < 0.5) {
        // A letter: the distance field is 0.5 on the outline; the edge is as soft as one pixel.
        float d = texture(uAtlas, vUv).r;
        float w = max(fwidth(d) * 0.7, 1e-4);
        float fill = smoothstep(0.5 - w, 0.5 + w, d);
        float edge = 0.5 - vOutline;
        float outline = vOutlineColor.a * smoothstep(edge - w, edge + w, d);
        rgb = mix(vOutlineColor.rgb, vColor.rgb, fill);
        a = mix(outline, vColor.a, fill);
    } else if (vMode < 1.5) {
        // A rounded box: its distance from the edge, in the box's own units.
        vec2 halfSize = 0.5 * vShape.xy;
        vec2 q = abs((vCorner - 0.5) * vShape.xy) - (halfSize - vec2(vShape.z));
        float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        float w = max(fwidth(dist), 1e-5);
        rgb = vColor.rgb;
        a = vColor.a * (1.0 - smoothstep(-w, w, dist));
    } else if (vMode < 2.5) {
        // A droplet: a soft round dot, a little lighter toward its top.
        vec2 p = vCorner * 2.0 - 1.0;
        float r = length(p);
        rgb = vColor.rgb * (1.0 + 0.18 * p.y);
        a = vColor.a * (1.0 - smoothstep(0.75, 1.0, r));
    } else {
        rgb = vColor.rgb * vShade;
        a = vColor.a;
    }
    if (a <= 0.003) discard;
    if (uFog.z > 0.5) {
        // By depth along the view, as the meshes are.
        float f = clamp((dot(vWorld - uCameraPosition, uCameraForward) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
        rgb = mix(rgb, uFogColor, f);
    }
    fragColor = vec4(min(rgb, vec3(1.0)), a);
}
)";

// The stride is the whole struct, though DrawInstanced points only ten slots of four floats into
// it: 160 of the 176 bytes.
constexpr GLsizei kInstanceStride = sizeof(InstanceData);
static_assert(sizeof(InstanceData) == 176, "the instance attributes expect 16 + 4 + 4 + 5 x 4 floats");
// Init places slot a at byte (a - 1) * 16, so the order of the struct's fields matters as much as
// its size. The assert catches a change of size but not two fields swapped.
static_assert(sizeof(SpriteInstance) == 96, "the sprite attributes expect 6 x 4 floats");

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Set-up and teardown

GlRenderer::~GlRenderer() {
    if (!ready_) return;
    // The deletes need the context that Init ran with to be current, as the names mean nothing in
    // another one.
    for (GpuMesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
    }
    for (Program& p : meshPrograms_) glDeleteProgram(p.id);
    for (Program* p : {&shadow_, &sky_, &sprite_, &stretch_}) glDeleteProgram(p->id);
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteBuffers(1, &spriteBuffer_);
    glDeleteBuffers(1, &quadBuffer_);
    glDeleteVertexArrays(1, &spriteVao_);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteTextures(1, &white_);
    // An id of 0 marks a picture that could not be read. TextureFor hands out white_ for those
    // without storing it here, so white_ is not deleted a second time.
    for (auto& [name, id] : textures_)
        if (id) glDeleteTextures(1, &id);
}

bool GlRenderer::Link(Program& program, std::string_view name, const ShaderStage& vertex, const ShaderStage& fragment,
                      std::string& error) {
    program.id = BuildProgram(name, vertex, fragment, error);
    if (!program.id) return false;
    // A name the linked program does not use gives -1, and GL ignores a uniform set at -1. That
    // lets one Program struct and one SetFrameUniforms serve shaders with different uniforms, with
    // no test for each.
    auto at = [&](const char* name) { return glGetUniformLocation(program.id, name); };
    program.viewProjection = at("uViewProjection");
    program.uvTransform = at("uUvTransform");
    program.lightDirection = at("uLightDirection");
    program.lightColor = at("uLightColor");
    program.ambientSky = at("uAmbientSky");
    program.ambientGround = at("uAmbientGround");
    program.fogColor = at("uFogColor");
    program.cameraPosition = at("uCameraPosition");
    program.cameraForward = at("uCameraForward");
    program.fog = at("uFog");
    program.texture = at("uTexture");
    program.inverseViewProjection = at("uInverseViewProjection");
    program.skyTop = at("uSkyTop");
    program.skyHorizon = at("uSkyHorizon");
    program.atlas = at("uAtlas");
    return true;
}

bool GlRenderer::Init(std::string& error) {
    // A second call does nothing once the first has succeeded. Until then ready_ stays false, and
    // Draw and Stretch return before they touch GL.
    if (ready_) return true;
    const GLubyte* version = glGetString(GL_VERSION);
    if (!version) {
        error = "no OpenGL ES context is current";
        return false;
    }
    // Errors someone else left in the context's queue are not ours to report.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The variant number is the set of its flags, and MeshProgram builds the same number from a
    // batch, so both must combine the flags alike. With kPosed and kTextured set, the vertex stage
    // gets POSED, the fragment stage gets TEXTURED, and the name is "mesh (posed, textured)".
    for (int v = 0; v < kMeshVariants; ++v) {
        const bool posed = v & kPosed, lit = v & kLit, textured = v & kTextured;
        const std::string vertexDefines =
            std::string(posed ? "#define POSED 1\n" : "") + (lit ? "#define LIT 1\n" : "");
        const std::string fragmentDefines = textured ? "#define TEXTURED 1\n" : "";
        // Named by its variant, so a shader that breaks in one variant only says which.
        std::string variant;
        for (const char* what : {posed ? "posed" : "", lit ? "lit" : "", textured ? "textured" : ""})
            if (*what) variant += std::string(variant.empty() ? "" : ", ") + what;
        const std::string name = variant.empty() ? "mesh" : "mesh (" + variant + ")";
        // ShaderStage holds bare pointers, so the two define strings have to outlive this call. GL
        // copies the text in glShaderSource, so they can go when the loop turns.
        if (!Link(meshPrograms_[v], name, {kMeshVertex, vertexDefines.c_str()},
                  {kMeshFragment, fragmentDefines.c_str()}, error))
            return false;
    }
    // The shadow takes the mesh vertex shader with no defines: it is neither posed nor lit, and
    // its light stays 1. The chain stops at the first failure, so the error tells of that program.
    if (!Link(shadow_, "shadow", {kMeshVertex}, {kShadowFragment}, error) ||
        !Link(sky_, "sky", {kSkyVertex}, {kSkyFragment}, error) ||
        !Link(sprite_, "sprite", {kSpriteVertex}, {kSpriteFragment}, error) ||
        !Link(stretch_, "stretch", {kStretchVertex}, {kStretchFragment}, error))
        return false;

    // The sprite quad: two triangles over the corners 0..1, then the instance attributes.
    const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    glGenVertexArrays(1, &spriteVao_);
    glGenBuffers(1, &quadBuffer_);
    glGenBuffers(1, &spriteBuffer_);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    // A vertex array remembers, for each slot, the buffer that was bound when its pointer was set.
    // Slot 0 therefore keeps quadBuffer_ and the slots below read spriteBuffer_. That buffer has
    // no storage yet; DrawSprites gives it some under the same name, so the pointers go on
    // working.
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    for (GLuint a = 1; a <= 6; ++a) {
        glEnableVertexAttribArray(a);
        // A divisor of 1 moves these slots on once per sprite and not once per corner, so all six
        // vertices of a quad see the same values. Slot 3, for example, starts at byte 32 of each
        // sprite.
        glVertexAttribDivisor(a, 1);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteInstance),
                              reinterpret_cast<void*>((a - 1) * sizeof(glm::vec4)));
    }
    glBindVertexArray(0);

    glGenBuffers(1, &instanceBuffer_);
    // A vertex array with no slots enabled, for the sky and the stretch: their shaders make the
    // corners from gl_VertexID, and no mesh's slots are read along with them.
    glGenVertexArrays(1, &emptyVao_);
    for (int i = 0; i < static_cast<int>(BuiltinMesh::Count); ++i) {
        const MeshData& data = GetBuiltinMesh(static_cast<BuiltinMesh>(i));
        GpuMesh& m = meshes_[static_cast<size_t>(i)];
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vertices);
        glGenBuffers(1, &m.indices);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        // The index buffer's binding is stored in the vertex array, so it must be made while m.vao
        // is bound. DrawInstanced then needs only the vertex array. Indices are 16 bits here and
        // GL_UNSIGNED_SHORT there; the two have to change together.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        const GLsizei stride = sizeof(MeshVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        glEnableVertexAttribArray(3);
        // Two floats are read from shade onward: the shader takes the first as brightness and the
        // second as the body part, so they must lie side by side in MeshVertex.
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, shade)));
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        // Only the switch and the divisor are fixed here. Where these slots read from depends on
        // where a batch starts in the shared buffer, so DrawInstanced sets their pointers before
        // each draw.
        for (GLuint a = 4; a <= 13; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        m.indexCount = static_cast<int>(data.indices.size());
    }
    // Unbound so that a later index buffer binding does not land in the last mesh's vertex array.
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter expects mipmaps. This texture has just the one level, so with
    // the default it would count as incomplete and sample as black instead of white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // GL keeps an error until it is asked for, and the queue was emptied above, so this one check
    // covers the set-up calls since then.
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = fmt::format("setting up the renderer failed (GL error 0x{:x})", e);
        return false;
    }
    ready_ = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Material textures

unsigned GlRenderer::TextureFor(const Material* material) {
    if (!material || material->mainTexture.empty()) return white_;
    auto it = textures_.find(material->mainTexture);
    // Textures are kept by file name, so materials naming the same picture share one. A failed
    // read is kept too, as 0, so the file is tried and the error logged once, not every frame.
    if (it == textures_.end()) {
        std::string path = ContentLibrary::File("textures/" + material->mainTexture);
        int w = 0, h = 0, channels = 0;
        // A name with two dots in a row is not opened at all, even a harmless "a..b.png"; it ends
        // as a picture that cannot be read. The 4 asks stb_image for RGBA whatever the file holds,
        // which matches the upload below and keeps each row a multiple of four bytes, GL's default
        // row alignment.
        unsigned char* pixels = material->mainTexture.find("..") == std::string::npos
                                    ? stbi_load(path.c_str(), &w, &h, &channels, 4)
                                    : nullptr;
        unsigned id = 0;
        if (pixels) {
            glGenTextures(1, &id);
            glBindTexture(GL_TEXTURE_2D, id);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            // The minifying filter set next reads the smaller levels, so they have to exist before
            // the texture is drawn with.
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            stbi_image_free(pixels);
        } else {
            Log::ErrorF("texture \"{}\" of material \"{}\" cannot be read ({}); drawn without it",
                        material->mainTexture, material->name, path);
        }
        it = textures_.emplace(material->mainTexture, id).first;
    }
    // Callers get a texture they can bind in every case: a failed one falls back to white, which
    // leaves the instance's colour unchanged when multiplied.
    return it->second ? it->second : white_;
}

// ---------------------------------------------------------------------------------------------------
// Mesh batches

void GlRenderer::SetFrameUniforms(const Program& p, const DrawList& list) {
    // glUniform calls write to the program in use, so p must already be the current one. Both
    // callers run glUseProgram first.
    const FrameLighting& l = list.lighting;
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(list.view.viewProjection));
    glUniform3fv(p.lightDirection, 1, glm::value_ptr(l.lightDirection));
    glUniform3fv(p.lightColor, 1, glm::value_ptr(l.lightColor));
    glUniform3fv(p.ambientSky, 1, glm::value_ptr(l.ambientSky));
    glUniform3fv(p.ambientGround, 1, glm::value_ptr(l.ambientGround));
    // Fog takes the horizon's colour, so distant meshes fade into the sky drawn behind them.
    glUniform3fv(p.fogColor, 1, glm::value_ptr(l.skyHorizon));
    glUniform3fv(p.cameraPosition, 1, glm::value_ptr(list.view.cameraPosition));
    glUniform3fv(p.cameraForward, 1, glm::value_ptr(list.view.cameraForward));
    // The third number is the on switch, tested against 0.5. When it is off the shaders use no
    // fog, and start and end do not matter.
    glUniform3f(p.fog, l.fogStart, l.fogEnd, l.fog ? 1.0f : 0.0f);
    // Unit 0 is the unit Draw makes active, so the textures bound during the frame are the ones
    // this sampler reads.
    glUniform1i(p.texture, 0);
    glUniform4f(p.uvTransform, 1, 1, 0, 0);
}

// Draws one batch whose instances already lie in instanceBuffer_ from firstInstance on; p must be
// in use. ES 3.0 has no draw call that takes a first instance, so the slots are pointed at the
// batch's start instead. For firstInstance 10 the base is 10 * 176 = 1760, and the model's second
// column is read from byte 1776.
void GlRenderer::DrawInstanced(const DrawBatch& batch, const Program& p, size_t firstInstance) {
    const GpuMesh& m = meshes_[static_cast<size_t>(batch.key.mesh)];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const size_t base = firstInstance * sizeof(InstanceData);
    auto attribute = [&](GLuint slot, size_t offset) {
        glVertexAttribPointer(slot, 4, GL_FLOAT, GL_FALSE, kInstanceStride, reinterpret_cast<void*>(base + offset));
    };
    // A mat4 takes four slots, one per column. The offsets count from the struct's start, so the
    // model matrix must stay the first thing in InstanceData.
    for (GLuint column = 0; column < 4; ++column) attribute(4 + column, column * sizeof(glm::vec4));
    attribute(8, offsetof(InstanceData, color));
    for (GLuint joint = 0; joint < 5; ++joint)
        attribute(9 + joint, offsetof(InstanceData, joints) + joint * sizeof(glm::vec4));
    // The driver may drop uUvTransform from a program whose fragment stage does not use the uv,
    // and the location is then -1. Where it exists it is set for every batch, because a program
    // keeps its uniforms from one draw to the next. Scale 2 and offset 0.5 turn u = 1 into 2.5,
    // which wraps.
    if (p.uvTransform >= 0) {
        if (const Material* t = batch.key.textured)
            glUniform4f(p.uvTransform, t->mainTextureScale.x, t->mainTextureScale.y, t->mainTextureOffset.x,
                        t->mainTextureOffset.y);
        else
            glUniform4f(p.uvTransform, 1, 1, 0, 0);
    }
    // Without a material the binding is left as it is, since that variant has no texture lookup.
    if (batch.key.textured) glBindTexture(GL_TEXTURE_2D, TextureFor(batch.key.textured));
    const auto count = static_cast<GLsizei>(batch.instances.size());
    // The null pointer is an offset: indices start at byte 0 of the buffer held by the mesh's
    // vertex array.
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, count);
    ++stats_.drawCalls;
    stats_.instances += batch.instances.size();
    // A mesh of 36 indices drawn for 10 instances counts as 12 * 10 = 120 triangles.
    stats_.triangles += static_cast<size_t>(m.indexCount / 3) * batch.instances.size();
}

// Chooses the program for a batch and leaves it in use with this frame's uniforms set, so the
// result can go straight to DrawInstanced. current_ spares a repeated glUseProgram, which works
// only while code that switches programs between mesh draws records it there, as Draw does for the
// sky and the shadows.
const GlRenderer::Program& GlRenderer::MeshProgram(const BatchKey& key, const DrawList& list) {
    const bool posed = key.mesh == BuiltinMesh::Humanoid || key.mesh == BuiltinMesh::HumanoidFar;
    const int variant = (posed ? kPosed : 0) | (key.lit ? kLit : 0) | (key.textured ? kTextured : 0);
    Program& p = meshPrograms_[variant];
    if (current_ != &p) {
        glUseProgram(p.id);
        current_ = &p;
    }
    // One bit per variant: the view, light and fog are sent the first time a variant is used in a
    // frame, and the blended pass reuses what the opaque pass sent. This comes after glUseProgram,
    // since the values go to the program in use.
    if (!(uniformsSet_ & (1u << variant))) {
        SetFrameUniforms(p, list);
        uniformsSet_ |= 1u << variant;
    }
    return p;
}

// ---------------------------------------------------------------------------------------------------
// Sprites

void GlRenderer::DrawSprites(const DrawList& list) {
    // Expects the state Draw leaves it: blending on, depth test on, depth writes off, texture unit
    // 0 active. Sprites blend in list order, so where they overlap the later one lies on top.
    if (list.sprites.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    const size_t bytes = list.sprites.size() * sizeof(SpriteInstance);
    // The buffer is made again only when the frame's sprites outgrow it.
    if (bytes > spriteCapacity_) {
        // At least doubled, so a slowly growing count does not remake the buffer each frame. Room
        // for 100 sprites is 9600 bytes; the 101st needs 9696 and gets 19200. The old contents are
        // lost, which is fine as the whole list is written next.
        spriteCapacity_ = std::max(bytes, spriteCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(spriteCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), list.sprites.data());
    // Seen from both sides, blended over everything, hidden by what stands in front.
    glDisable(GL_CULL_FACE);
    // current_ is not told of this switch. That holds because sprites are the frame's last pass
    // and Draw clears current_ before the next mesh.
    glUseProgram(sprite_.id);
    glUniformMatrix4fv(sprite_.viewProjection, 1, GL_FALSE, glm::value_ptr(list.view.viewProjection));
    glUniform3fv(sprite_.fogColor, 1, glm::value_ptr(list.lighting.skyHorizon));
    glUniform3fv(sprite_.cameraPosition, 1, glm::value_ptr(list.view.cameraPosition));
    glUniform3fv(sprite_.cameraForward, 1, glm::value_ptr(list.view.cameraForward));
    glUniform3f(sprite_.fog, list.lighting.fogStart, list.lighting.fogEnd, list.lighting.fog ? 1.0f : 0.0f);
    glUniform1i(sprite_.atlas, 0);
    // With no font the white texture stands in. Boxes and droplets do not read it; a letter would
    // find 1 everywhere and fill its whole quad.
    glBindTexture(GL_TEXTURE_2D, list.font ? fontTexture_->Of(*list.font) : white_);
    glBindVertexArray(spriteVao_);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.sprites.size()));
    ++stats_.drawCalls;
    stats_.instances += list.sprites.size();
    stats_.triangles += 2 * list.sprites.size();
}

// ---------------------------------------------------------------------------------------------------
// The frame

void GlRenderer::Draw(const DrawList& list, unsigned framebuffer) {
    // Cleared before the ready_ test, so a frame that was not drawn reports zeros and not the last
    // frame's counts.
    stats_ = {};
    if (!ready_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, list.view.size.x, list.view.size.y);
    const glm::vec3& clear = list.lighting.clearColor;
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    // glClear obeys the depth mask, so with depth writes still off the old depths would stay and
    // hide the new frame.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Every instance of the frame in the order it is drawn, opaque batches first (each nearest first),
    // then shadows, then blended, gathered on the CPU and handed to GL in one upload into a buffer that
    // is only made again when the frame outgrows it.
    upload_.clear();
    for (auto& pass : placed_) pass.clear();
    auto place = [&](const DrawBatch& b, int pass) {
        if (b.instances.empty()) return;
        // The start is taken before the copying, so it is the index of the batch's first instance.
        // Batches of 3 and 5 start at 0 and 3 and leave 8 in upload_. Passes are 0 opaque, 1
        // shadows, 2 blended. The pointer refers into the list, so placed_ is good for this call
        // only.
        placed_[pass].push_back({&b, upload_.size()});
        // The order list is used only when it has an entry for each instance. If its length
        // differs, the instances go in as they are stored, so none is dropped or drawn twice.
        if (b.order.size() == b.instances.size())
            for (uint32_t i : b.order) upload_.push_back(b.instances[i]);
        else
            upload_.insert(upload_.end(), b.instances.begin(), b.instances.end());
    };
    for (const auto& b : list.batches)
        if (!b.key.transparent) place(b, 0);
    place(list.shadows, 1);
    for (const auto& b : list.batches)
        if (b.key.transparent) place(b, 2);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // Capacity is counted in instances here, while spriteCapacity_ counts bytes.
    if (upload_.size() > instanceCapacity_) {
        instanceCapacity_ = std::max(upload_.size(), instanceCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(InstanceData)), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    if (!upload_.empty())
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(upload_.size() * sizeof(InstanceData)),
                        upload_.data());

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, white_);
    glDisable(GL_BLEND);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The last frame ended with no program in use, and this one has its own view and light, so
    // both notes start empty.
    current_ = nullptr;
    uniformsSet_ = 0;

    // Meshes are wound outward in world terms; the view's mirror (see projection.cpp) turns that into
    // clockwise on screen.
    glEnable(GL_DEPTH_TEST);
    // Equal depths must pass: the sky is drawn at depth 1, the same value the buffer was cleared
    // to, and GL_LESS would reject every pixel of it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    // MeshProgram runs as an argument, so the program is in use before DrawInstanced sets its uv
    // uniform.
    for (const Placed& p : placed_[0]) DrawInstanced(*p.batch, MeshProgram(p.batch->key, list), p.first);

    // The sky where nothing opaque was drawn: it sits at the far plane, behind everything.
    glDepthMask(GL_FALSE);
    // The sky's triangle is made directly on screen, without the view's mirror, and runs
    // counter-clockwise. With clockwise as the front it would be culled.
    glDisable(GL_CULL_FACE);
    if (list.lighting.skybox) {
        glUseProgram(sky_.id);
        current_ = &sky_;
        glUniformMatrix4fv(sky_.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(list.view.inverseViewProjection));
        glUniform3fv(sky_.cameraPosition, 1, glm::value_ptr(list.view.cameraPosition));
        glUniform3fv(sky_.skyTop, 1, glm::value_ptr(list.lighting.skyTop));
        glUniform3fv(sky_.skyHorizon, 1, glm::value_ptr(list.lighting.skyHorizon));
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
    }

    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque. A half-transparent panel
    // over alpha 1 gives 0.5 + 1 * 0.5 = 1; with the colour's factors it would give 0.25 + 0.5 =
    // 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!placed_[1].empty()) {
        glEnable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Negative values bring the shadows a little nearer in depth, so they win against the
        // ground they lie on instead of flickering with it.
        glPolygonOffset(-1.0f, -4.0f);
        glUseProgram(shadow_.id);
        current_ = &shadow_;
        // The shadow program has no bit in uniformsSet_, so its uniforms are sent directly. There
        // is at most one entry in this pass, hence the plain index 0.
        SetFrameUniforms(shadow_, list);
        DrawInstanced(*placed_[1][0].batch, shadow_, placed_[1][0].first);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Panels are seen from both sides.
    glDisable(GL_CULL_FACE);
    // Blended batches keep the list's order and write no depth, so one panel does not cut out
    // another behind it. The sky or the shadows may have changed the program, and current_ shows
    // that, so MeshProgram switches back.
    for (const Placed& p : placed_[2]) DrawInstanced(*p.batch, MeshProgram(p.batch->key, list), p.first);
    glBindTexture(GL_TEXTURE_2D, white_);
    DrawSprites(list);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
}

// ---------------------------------------------------------------------------------------------------
// Stretching a picture drawn smaller over a larger one

void GlRenderer::Stretch(unsigned texture, unsigned framebuffer, glm::ivec2 size) {
    // Sets the state it depends on, so it can follow Draw or other GL code. The texture must not
    // be attached to the target framebuffer, since GL leaves reading and writing the same picture
    // undefined. How smooth the result is depends on the filter set on the texture itself.
    if (!ready_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(stretch_.id);
    glUniform1i(stretch_.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(emptyVao_);
    // The corners at -1 and 3 get uv 0 and 2, so the visible part, -1 to 1, covers exactly 0 to 1
    // of the picture.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    // Depth writes come back on, but the depth test stays off; Draw switches it on itself before
    // its meshes.
    glDepthMask(GL_TRUE);
    // No program is in use now, so a remembered one would make MeshProgram skip a glUseProgram it
    // needs.
    current_ = nullptr;
}

}  // namespace platform
