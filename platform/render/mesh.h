// Meshes built in code: the shapes the game is drawn with, as plain vertex and index arrays (no GL here).
//
// Contract:
// - Every builder returns triangles whose corners run so that (b - a) x (c - a) points out of the shape,
//   with per-vertex normals pointing the same way; the renderer culls the other side.
// - Sizes follow the usual editor defaults: box 1 x 1 x 1, sphere diameter 1, cylinder and capsule
//   diameter 1 and height 2 along y, plane 10 x 10 facing +y, quad 1 x 1 facing -z, saw disc diameter 1
//   facing +-z. All are centred on the origin except the humanoid, which stands on it facing +z,
//   about 1 unit tall.
// - The humanoid marks each vertex with the body part it belongs to (HumanoidPart), so a vertex shader can
//   pose it from per-instance state; parts swing about the pivots kHumanoidHip / kHumanoidShoulder.
// - `shade` multiplies the drawn colour per vertex: the humanoid's face side is a little lighter, so the
//   way a character runs shows at a glance.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

namespace platform {

struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    float shade = 1.0f;
    float part = 0.0f;  // HumanoidPart as a float, 0 for every other mesh
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    float boundingRadius = 0.0f;  // about boundingCenter
    glm::vec3 boundingCenter{0.0f};
    glm::vec3 boundingHalfSize{0.0f};  // the box about boundingCenter

    size_t triangleCount() const { return indices.size() / 3; }
    void ComputeBounds();
};

enum class BuiltinMesh : uint8_t {
    Box,
    Sphere,
    Cylinder,
    Capsule,
    SawDisc,
    Plane,
    Quad,
    Humanoid,     // near level of detail, about 100 triangles
    HumanoidFar,  // far or rear members
    ShadowDisc,   // the blob under a character: a quad facing +y, uv -1..1
    SphereFar,    // a sphere and a cylinder with fewer sides, for far scenery
    CylinderFar,
    Count
};

enum class HumanoidPart : uint8_t { Body = 0, Head = 1, LeftArm = 2, RightArm = 3, LeftLeg = 4, RightLeg = 5 };
inline constexpr glm::vec3 kHumanoidHip{0.0f, 0.44f, 0.0f};
inline constexpr glm::vec3 kHumanoidShoulder{0.0f, 0.72f, 0.0f};

// The name scene files use for a built-in mesh ("Box", "Humanoid", ...), and back. False when unknown.
const char* MeshName(BuiltinMesh mesh);
bool MeshFromName(std::string_view name, BuiltinMesh& out);

// The mesh data of a built-in mesh, made once and kept (main thread).
const MeshData& GetBuiltinMesh(BuiltinMesh mesh);
MeshData BuildMesh(BuiltinMesh mesh);

}  // namespace platform
