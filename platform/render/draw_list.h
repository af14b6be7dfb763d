// DrawList: everything one frame draws, built on the CPU from the enabled renderers (no GL calls), so
// the GL side is a few uniform sets and one instanced draw per batch.
//
// Contract:
// - BuildDrawList groups visible renderers into batches by mesh and by how their material is drawn
//   (lit or unlit, opaque or blended, textured: each textured material its own batch); a batch's
//   instances carry their model matrix, colour and character pose. However many objects share a mesh and material,
//   they are one batch, so one draw call.
// - Renderers outside the camera's view are left out; characters beyond lodDistance get the far mesh,
//   and so do all but the nearest nearCharacters of a batch; spheres and cylinders beyond
//   detailDistance get ones with fewer sides.
// - Opaque batches come nearest first (by their nearest instance), each with its instances' drawing
//   order nearest first.
// - Poses come from each renderer's PoseTrack at `alpha` (the frame's place between fixed steps).
// - Labels (TextMesh) and particles (ParticleSystem) become sprites: every letter, background, droplet
//   and piece of confetti of the frame, one draw call for all. Particles first, then labels from the
//   farthest to the nearest, so nearer ones blend over farther ones.
// - A DrawList keeps its buffers between frames: building the same scene again allocates nothing.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/character_pose.h"
#include "platform/render/mesh.h"

namespace platform {

class Camera;
class FontAtlas;
class Material;
class TextMesh;

// pose: the Animator's pose of a character (character_pose.h), kNoPose for every other mesh; joints:
// what the vertex shader bends a humanoid by, worked out from it (the built shape for the rest).
struct InstanceData {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 pose = kNoPose;
    PoseJointData joints;
};

// A camera-facing or placed quad of the one sprite draw: a letter of a label, a label's rounded
// background, a droplet or a piece of confetti. The quad spans origin + right * x + up * y for x, y in
// 0..1. `mode` says how it is filled (SpriteMode); shape is the atlas rectangle of a letter (u0, v0, u1,
// v1) or, for a rounded box, its size and corner radius (w, h, r, 0) in the same units as right and up.
enum class SpriteMode { Glyph = 0, RoundedBox = 1, Droplet = 2, Confetti = 3 };

struct SpriteInstance {
    glm::vec3 origin;
    float mode;
    glm::vec3 right;
    float outlineWidth;  // a letter's outline, in distance-field units (0..0.5)
    glm::vec3 up;
    float shade;  // confetti: how much light its face catches
    glm::vec4 shape;
    glm::vec4 color;
    glm::vec4 outlineColor;
};

struct BatchKey {
    BuiltinMesh mesh = BuiltinMesh::Box;
    bool lit = true;
    bool transparent = false;
    const Material* textured = nullptr;  // the material whose texture and uv transform the batch uses
    bool operator==(const BatchKey&) const = default;
};

// An opaque batch's instances are drawn nearest first (`order`, by the distance from the camera to each
// instance's box), so what stands in front hides what is behind before it is shaded.
struct DrawBatch {
    BatchKey key;
    std::vector<InstanceData> instances;
    std::vector<float> distances;  // opaque batches: squared distance of each instance's box
    std::vector<uint32_t> order;   // opaque batches: the instances nearest first
    float nearest = 0.0f;          // the smallest of `distances`
};

struct FrameView {
    glm::mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f}, inverseViewProjection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 cameraRight{1.0f, 0.0f, 0.0f}, cameraUp{0.0f, 1.0f, 0.0f}, cameraForward{0.0f, 0.0f, 1.0f};
    glm::ivec2 size{1, 1};
};

struct FrameLighting {
    glm::vec3 lightDirection{-0.4f, -1.0f, 0.6f};  // the way the light travels, unit length
    glm::vec3 lightColor{1.0f};
    glm::vec3 ambientSky{0.81f, 0.9f, 1.0f}, ambientGround{0.54f, 0.5f, 0.45f};
    glm::vec3 skyTop{0.56f, 0.79f, 1.0f}, skyHorizon{0.91f, 0.96f, 1.0f};
    glm::vec3 clearColor{0.91f, 0.96f, 1.0f};
    bool skybox = true;
    bool fog = true;
    float fogStart = 60.0f, fogEnd = 160.0f;
};

struct DrawList {
    FrameView view;
    FrameLighting lighting;
    std::vector<DrawBatch> batches;       // may hold empty batches kept from earlier frames
    DrawBatch shadows;                    // blob shadows: the shadow disc, blended
    std::vector<SpriteInstance> sprites;  // particles, then labels far to near: drawn last, blended
    const FontAtlas* font = nullptr;      // the atlas the letters sample
    size_t considered = 0, culled = 0;
    size_t labels = 0, particles = 0;

    void Clear();
    size_t instanceCount() const;

    // Scratch for the characters a batch keeps on the near mesh, and for sorting labels, kept so a steady
    // frame allocates nothing.
    std::vector<InstanceData> nearInstances;
    std::vector<float> nearDistances;
    std::vector<uint32_t> nearIndices;
    std::vector<uint64_t> sortKeys, sortScratch;
    struct LabelOrder {
        float distance;
        const TextMesh* text;
        glm::mat4 model;
        float fade;  // the share of its opacity it keeps near the camera
    };
    std::vector<LabelOrder> labelOrder;
};

// Fills `out` for `camera` drawing a picture of `size` pixels. False (and an empty list) without a camera.
// `now` is the game time particles are drawn at (negative: the current engine's).
bool BuildDrawList(const Camera* camera, glm::ivec2 size, float alpha, DrawList& out, double now = -1.0);

}  // namespace platform

namespace platform {

// Records the world pose of every interpolating renderer and camera: call once per fixed step, after
// the bodies moved.
void SampleFixedStepPoses();

}  // namespace platform
