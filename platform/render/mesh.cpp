// Contents:
//   1. The builder: vertices, triangles, quads, boxes, lathes and caps
//   2. Shapes: box, spheres, cylinder, capsule, saw disc, plane, quad, shadow disc
//   3. Humanoids: near and far, each vertex tagged with its body part
//   4. Names, bounds and the built-in meshes: built once, on first use

#include "platform/render/mesh.h"

#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <memory>

namespace platform {

namespace {

// ---------------------------------------------------------------------------------------------------
// The builder

constexpr float kPi = glm::pi<float>();

// Collects one mesh. `shade` and `part` are stamped into each vertex as it is added, so they must
// be set before the shape they belong to. Indices are 16-bit, which caps a mesh at 65536 vertices;
// the capsule, the largest here, has 12 rings x 17 = 204.
struct Builder {
    MeshData mesh;
    float shade = 1.0f;
    float part = 0.0f;

    // The normal may have any length but zero, as it is normalised here. A negative `vertexShade`
    // means the builder's current shade.
    uint16_t Vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv = {0, 0}, float vertexShade = -1.0f) {
        mesh.vertices.push_back({p, glm::normalize(n), uv, vertexShade < 0 ? shade : vertexShade, part});
        return static_cast<uint16_t>(mesh.vertices.size() - 1);
    }
    // Adds a triangle, turning it round when its corners run against `outward`. Slivers are dropped.
    void Triangle(uint16_t a, uint16_t b, uint16_t c, glm::vec3 outward) {
        const auto& v = mesh.vertices;
        glm::vec3 cross = glm::cross(v[b].position - v[a].position, v[c].position - v[a].position);
        // The cross product is twice the triangle's area long, so this drops doubled areas under
        // 1e-7. Lathe depends on it: where a ring shrinks to a pole, one of the two triangles in
        // each cell has two corners on the same spot.
        if (glm::dot(cross, cross) < 1e-14f) return;
        // Swapping two corners reverses the winding, so callers may list them either way round as
        // long as `outward` is right. The plane's first triangle, (-5,0,-5), (5,0,-5), (5,0,5),
        // has the cross product (0,-100,0), against its +y normal, so b and c change places.
        if (glm::dot(cross, outward) < 0.0f) std::swap(b, c);
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    void Triangle(uint16_t a, uint16_t b, uint16_t c) {
        const auto& v = mesh.vertices;
        // Only the sign of the dot product with this sum matters, so it is not normalised.
        Triangle(a, b, c, v[a].normal + v[b].normal + v[c].normal);
    }
    // A flat quad from its centre, the two half-edge axes and its normal.
    void Quad(glm::vec3 center, glm::vec3 halfU, glm::vec3 halfV, glm::vec3 normal, glm::vec2 uvScale = {1, 1}) {
        // Each quad gets four vertices of its own, so neighbouring faces share no normals and
        // edges stay hard.
        uint16_t a = Vertex(center - halfU - halfV, normal, glm::vec2(0, 0) * uvScale);
        uint16_t b = Vertex(center + halfU - halfV, normal, glm::vec2(1, 0) * uvScale);
        uint16_t c = Vertex(center + halfU + halfV, normal, glm::vec2(1, 1) * uvScale);
        uint16_t d = Vertex(center - halfU + halfV, normal, glm::vec2(0, 1) * uvScale);
        Triangle(a, b, c, normal);
        Triangle(a, c, d, normal);
    }
    // An axis-aligned box; `skip` leaves out faces hidden inside another part (bit i: face i below).
    void Box(glm::vec3 center, glm::vec3 size, unsigned skip = 0) {
        static const std::array<glm::vec3, 6> normals = {glm::vec3(1, 0, 0),  glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                                                         glm::vec3(0, -1, 0), glm::vec3(0, 0, 1),  glm::vec3(0, 0, -1)};
        glm::vec3 h = size * 0.5f;
        for (int i = 0; i < 6; ++i) {
            if (skip & (1u << i)) continue;
            glm::vec3 n = normals[static_cast<size_t>(i)];
            // u and v span the face, with u x v = n. On the four side faces v comes out as
            // (0,-1,0), so the texture's v runs from 0 at the top edge to 1 at the bottom.
            glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(-n.z, 0, n.x);
            glm::vec3 v = glm::cross(n, u);
            // The axes are unit vectors along x, y or z, so the dot product with their absolute
            // value picks the matching half size: for n = +x, u is z and takes h.z, v is -y and
            // takes h.y.
            glm::vec3 halfU = u * glm::dot(glm::abs(u), h), halfV = v * glm::dot(glm::abs(v), h);
            Quad(center + n * glm::dot(glm::abs(n), h), halfU, halfV, n);
        }
    }
    // A surface of revolution about y: rings from bottom to top, each (radius, y, normal radial part,
    // normal y part). Smooth normals; closed at a ring of radius 0.
    void Lathe(const std::vector<glm::vec4>& rings, int segments, glm::vec3 offset = glm::vec3(0.0f),
               glm::vec2 squash = {1.0f, 1.0f}) {
        uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
        for (size_t r = 0; r < rings.size(); ++r) {
            // Runs one past the last segment: the seam column is stored twice, at the same
            // position but with u = 0 and u = 1, so the texture does not run backwards across the
            // last segment.
            for (int s = 0; s <= segments; ++s) {
                float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
                glm::vec2 dir(std::sin(a), std::cos(a));
                glm::vec3 p(dir.x * rings[r].x * squash.x, rings[r].y, dir.y * rings[r].x * squash.y);
                // Normals are divided by the squash where positions are multiplied by it; scaling
                // both the same way would tilt them off the flattened surface.
                glm::vec3 n(dir.x * rings[r].z / squash.x, rings[r].w, dir.y * rings[r].z / squash.y);
                // The v coordinate divides by the ring count less one, so a lathe needs at least
                // two rings.
                glm::vec2 uv(static_cast<float>(s) / static_cast<float>(segments),
                             static_cast<float>(r) / static_cast<float>(rings.size() - 1));
                Vertex(p + offset, n, uv);
            }
        }
        // Each ring holds segments + 1 vertices, counted from `first`, so a lathe can be added to
        // a mesh that already has others.
        auto at = [&](size_t r, int s) { return static_cast<uint16_t>(first + r * (segments + 1) + s); };
        for (size_t r = 0; r + 1 < rings.size(); ++r)
            for (int s = 0; s < segments; ++s) {
                Triangle(at(r, s), at(r + 1, s), at(r + 1, s + 1));
                Triangle(at(r, s), at(r + 1, s + 1), at(r, s + 1));
            }
    }
    // A flat cap (fan) over a ring of the lathe at height y.
    void Cap(float radius, float y, int segments, bool up, glm::vec3 offset = glm::vec3(0.0f),
             glm::vec2 squash = {1.0f, 1.0f}) {
        glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
        uint16_t center = Vertex(offset + glm::vec3(0, y, 0), n, {0.5f, 0.5f});
        uint16_t first = static_cast<uint16_t>(mesh.vertices.size());
        // Uses the same angles as Lathe, so with equal radius, height, segments and squash the rim
        // lands on the ring's points. The vertices are separate all the same, which gives the cap
        // a flat normal and a hard edge.
        for (int s = 0; s < segments; ++s) {
            float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            glm::vec2 dir(std::sin(a), std::cos(a));
            Vertex(offset + glm::vec3(dir.x * radius * squash.x, y, dir.y * radius * squash.y), n,
                   dir * 0.5f + glm::vec2(0.5f));
        }
        // The modulo closes the fan: with 8 segments the last triangle joins rim points 7 and 0.
        for (int s = 0; s < segments; ++s)
            Triangle(center, static_cast<uint16_t>(first + s), static_cast<uint16_t>(first + (s + 1) % segments), n);
    }
};

// ---------------------------------------------------------------------------------------------------
// Shapes

std::vector<glm::vec4> SphereRings(int rings, float radius, float lowLat = -0.5f * kPi, float highLat = 0.5f * kPi,
                                   float yShift = 0.0f) {
    std::vector<glm::vec4> out;
    for (int r = 0; r <= rings; ++r) {
        // Gives rings + 1 entries with both ends included. Latitude 0 is the equator; `yShift`
        // moves the positions but leaves the normals alone.
        float lat = lowLat + (highLat - lowLat) * static_cast<float>(r) / static_cast<float>(rings);
        out.push_back({std::cos(lat) * radius, std::sin(lat) * radius + yShift, std::cos(lat), std::sin(lat)});
    }
    return out;
}

MeshData Box() {
    Builder b;
    b.Box({0, 0, 0}, {1, 1, 1});
    return b.mesh;
}

MeshData Sphere() {
    Builder b;
    // 10 bands x 16 segments x 2 triangles, less the 16 slivers at each pole, leaves 288.
    b.Lathe(SphereRings(10, 0.5f), 16);
    return b.mesh;
}

MeshData SphereFar() {
    Builder b;
    b.Lathe(SphereRings(6, 0.5f), 10);
    return b.mesh;
}

MeshData Cylinder(int sides = 16) {
    Builder b;
    b.Lathe({{0.5f, -1.0f, 1, 0}, {0.5f, 1.0f, 1, 0}}, sides);
    b.Cap(0.5f, 1.0f, sides, true);
    b.Cap(0.5f, -1.0f, sides, false);
    return b.mesh;
}

MeshData Capsule() {
    Builder b;
    // Two half spheres moved apart by 0.5 each way. Both lists include their equator ring, at y =
    // -0.5 and y = 0.5, and the band Lathe puts between those two is the straight side; the total
    // height is 2.
    auto rings = SphereRings(5, 0.5f, -0.5f * kPi, 0.0f, -0.5f);
    auto top = SphereRings(5, 0.5f, 0.0f, 0.5f * kPi, 0.5f);
    rings.insert(rings.end(), top.begin(), top.end());
    b.Lathe(rings, 16);
    return b.mesh;
}

MeshData SawDisc() {
    Builder b;
    constexpr int kTeeth = 12;
    constexpr float kOuter = 0.5f, kInner = 0.4f, kHalfThick = 0.04f;
    // Each tooth rises straight from the inner radius and slopes back down: a saw's outline.
    std::vector<glm::vec2> outline;
    for (int t = 0; t < kTeeth; ++t) {
        float a0 = 2.0f * kPi * static_cast<float>(t) / kTeeth;
        // A tooth takes 360 / 12 = 30 degrees. Its rise uses 8% of that, 2.4 degrees from radius
        // 0.4 to 0.5, and the slope back to the next tooth's foot takes the other 27.6.
        float a1 = a0 + 2.0f * kPi * 0.08f / kTeeth;
        outline.push_back(glm::vec2(std::cos(a0), std::sin(a0)) * kInner);
        outline.push_back(glm::vec2(std::cos(a1), std::sin(a1)) * kOuter);
    }
    for (float side : {1.0f, -1.0f}) {
        glm::vec3 n(0, 0, side);
        uint16_t hub = b.Vertex({0, 0, side * kHalfThick}, n, {0.5f, 0.5f});
        uint16_t first = static_cast<uint16_t>(b.mesh.vertices.size());
        for (glm::vec2 p : outline) b.Vertex({p.x, p.y, side * kHalfThick}, n, p + glm::vec2(0.5f));
        // A fan from the hub works because each outline point can be reached from the centre in a
        // straight line inside the shape.
        for (size_t i = 0; i < outline.size(); ++i)
            b.Triangle(hub, static_cast<uint16_t>(first + i), static_cast<uint16_t>(first + (i + 1) % outline.size()),
                       n);
    }
    for (size_t i = 0; i < outline.size(); ++i) {
        glm::vec2 p = outline[i], q = outline[(i + 1) % outline.size()];
        glm::vec2 edge = q - p;
        glm::vec3 n = glm::normalize(glm::vec3(edge.y, -edge.x, 0));
        // p + q is twice the edge's midpoint, so a negative dot product means the normal points at
        // the axis and has to be turned outward.
        if (glm::dot(glm::vec2(n), p + q) < 0) n = -n;
        glm::vec3 mid(0.5f * (p + q), 0.0f);
        b.Quad(mid, glm::vec3(0.5f * edge, 0.0f), {0, 0, kHalfThick}, n);
    }
    return b.mesh;
}

MeshData Plane() {
    Builder b;
    b.Quad({0, 0, 0}, {5, 0, 0}, {0, 0, 5}, {0, 1, 0});
    return b.mesh;
}

MeshData QuadMesh() {
    Builder b;
    b.Quad({0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
    return b.mesh;
}

MeshData ShadowDisc() {
    Builder b;
    // Built by hand because Quad's texture coordinates start at 0. Here they equal the position,
    // so the length of uv is the distance from the centre: 0 in the middle, 1 at the midpoint of
    // each side.
    uint16_t a = b.Vertex({-1, 0, -1}, {0, 1, 0}, {-1, -1});
    uint16_t c = b.Vertex({1, 0, -1}, {0, 1, 0}, {1, -1});
    uint16_t d = b.Vertex({1, 0, 1}, {0, 1, 0}, {1, 1});
    uint16_t e = b.Vertex({-1, 0, 1}, {0, 1, 0}, {-1, 1});
    b.Triangle(a, c, d, {0, 1, 0});
    b.Triangle(a, d, e, {0, 1, 0});
    return b.mesh;
}

// ---------------------------------------------------------------------------------------------------
// Humanoids

void SetPart(Builder& b, HumanoidPart part) { b.part = static_cast<float>(part); }

// Faces toward +z read as the face side.
void LightenFront(Builder& b, size_t from, float amount) {
    // Changes everything from `from` to the end of the mesh, so call it before adding the next
    // part. The limit 0.35 takes in normals within about 70 degrees of +z. It replaces the shade
    // rather than multiplying it.
    for (size_t i = from; i < b.mesh.vertices.size(); ++i)
        if (b.mesh.vertices[i].normal.z > 0.35f) b.mesh.vertices[i].shade = amount;
}

MeshData Humanoid() {
    Builder b;
    constexpr unsigned kNoTop = 1u << 2;
    // Legs from the ground to the hip, tucked under the body (their tops never show).
    SetPart(b, HumanoidPart::LeftLeg);
    // Reaches from y = 0 to 0.46, while the barrel starts at 0.42, so the open top is hidden
    // inside the body and the hip pivot at 0.44 lies within the overlap.
    b.Box({-0.085f, 0.23f, 0.0f}, {0.11f, 0.46f, 0.12f}, kNoTop);
    SetPart(b, HumanoidPart::RightLeg);
    b.Box({0.085f, 0.23f, 0.0f}, {0.11f, 0.46f, 0.12f}, kNoTop);
    // A rounded body: an eight-sided barrel, narrower at the shoulders.
    SetPart(b, HumanoidPart::Body);
    size_t body = b.mesh.vertices.size();
    glm::vec2 squash{1.0f, 0.72f};
    // The normals here are only roughly unit length; Vertex normalises them. The squash makes the
    // body 0.34 wide but about 0.24 deep at its middle ring.
    b.Lathe({{0.15f, 0.42f, 0.95f, -0.3f}, {0.17f, 0.6f, 1, 0}, {0.14f, 0.75f, 0.8f, 0.6f}}, 8, {}, squash);
    b.Cap(0.14f, 0.75f, 8, true, {}, squash);
    b.Cap(0.15f, 0.42f, 8, false, {}, squash);
    LightenFront(b, body, 1.06f);
    // Arms hang from the shoulders beside the body.
    SetPart(b, HumanoidPart::LeftArm);
    b.Box({-0.225f, 0.57f, 0.0f}, {0.08f, 0.32f, 0.08f}, kNoTop);
    SetPart(b, HumanoidPart::RightArm);
    b.Box({0.225f, 0.57f, 0.0f}, {0.08f, 0.32f, 0.08f}, kNoTop);
    // A round head about a third of the height.
    SetPart(b, HumanoidPart::Head);
    size_t head = b.mesh.vertices.size();
    // Spans y = 0.72 to 1.02, so the bottom of the head sinks 0.03 into the body's top cap at 0.75
    // and leaves no gap at the neck.
    b.Lathe(SphereRings(4, 0.15f, -0.5f * kPi, 0.5f * kPi), 6, {0, 0.87f, 0});
    LightenFront(b, head, 1.18f);
    return b.mesh;
}

MeshData HumanoidFar() {
    Builder b;
    SetPart(b, HumanoidPart::Body);
    // One slab stands for both legs and is tagged Body, as is the torso, so this mesh has no limb
    // vertices to swing.
    b.Box({0.0f, 0.23f, 0.0f}, {0.28f, 0.46f, 0.12f}, 1u << 2);
    // Taken after the leg slab, so only the torso is lightened.
    size_t body = b.mesh.vertices.size();
    b.Box({0.0f, 0.59f, 0.0f}, {0.36f, 0.34f, 0.2f});
    LightenFront(b, body, 1.06f);
    SetPart(b, HumanoidPart::Head);
    size_t head = b.mesh.vertices.size();
    b.Box({0.0f, 0.87f, 0.0f}, {0.26f, 0.28f, 0.26f});
    LightenFront(b, head, 1.18f);
    return b.mesh;
}

// ---------------------------------------------------------------------------------------------------
// Names, bounds and the built-in meshes

struct NamedMesh {
    BuiltinMesh mesh;
    const char* name;
};
// A new mesh needs a row here as well as a case in BuildMesh; without the row it has no name to be
// written or found by.
constexpr NamedMesh kNames[] = {
    {BuiltinMesh::Box, "Box"},
    {BuiltinMesh::Sphere, "Sphere"},
    {BuiltinMesh::Cylinder, "Cylinder"},
    {BuiltinMesh::Capsule, "Capsule"},
    {BuiltinMesh::SawDisc, "SawDisc"},
    {BuiltinMesh::Plane, "Plane"},
    {BuiltinMesh::Quad, "Quad"},
    {BuiltinMesh::Humanoid, "Humanoid"},
    {BuiltinMesh::HumanoidFar, "HumanoidFar"},
    {BuiltinMesh::ShadowDisc, "ShadowDisc"},
    {BuiltinMesh::SphereFar, "SphereFar"},
    {BuiltinMesh::CylinderFar, "CylinderFar"},
};

}  // namespace

void MeshData::ComputeBounds() {
    // An empty mesh keeps the bounds it already had, which are zero for fresh data.
    if (vertices.empty()) return;
    glm::vec3 lo = vertices[0].position, hi = lo;
    for (const MeshVertex& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    boundingCenter = 0.5f * (lo + hi);
    boundingHalfSize = 0.5f * (hi - lo);
    boundingRadius = 0.0f;
    // Measured from the vertices rather than taken as the box's half diagonal, which gives a
    // tighter fit for round shapes: the sphere gets 0.5 instead of about 0.87, while the unit box
    // gets 0.87 either way.
    for (const MeshVertex& v : vertices)
        boundingRadius = std::max(boundingRadius, glm::length(v.position - boundingCenter));
}

const char* MeshName(BuiltinMesh mesh) {
    for (const NamedMesh& n : kNames)
        if (n.mesh == mesh) return n.name;
    // Reached for a value without a row, such as Count. MeshFromName does not accept "?" back.
    return "?";
}

// Matches the exact spelling, case included, and leaves `out` untouched when nothing fits.
bool MeshFromName(std::string_view name, BuiltinMesh& out) {
    for (const NamedMesh& n : kNames) {
        if (name == n.name) {
            out = n.mesh;
            return true;
        }
    }
    return false;
}

// Builds afresh on each call and hands the caller its own copy; GetBuiltinMesh is the one that
// keeps them.
MeshData BuildMesh(BuiltinMesh mesh) {
    MeshData data;
    switch (mesh) {
        case BuiltinMesh::Box:
            data = Box();
            break;
        case BuiltinMesh::Sphere:
            data = Sphere();
            break;
        case BuiltinMesh::Cylinder:
            data = Cylinder();
            break;
        case BuiltinMesh::Capsule:
            data = Capsule();
            break;
        case BuiltinMesh::SawDisc:
            data = SawDisc();
            break;
        case BuiltinMesh::Plane:
            data = Plane();
            break;
        case BuiltinMesh::Quad:
            data = QuadMesh();
            break;
        case BuiltinMesh::Humanoid:
            data = Humanoid();
            break;
        case BuiltinMesh::HumanoidFar:
            data = HumanoidFar();
            break;
        case BuiltinMesh::ShadowDisc:
            data = ShadowDisc();
            break;
        case BuiltinMesh::SphereFar:
            data = SphereFar();
            break;
        case BuiltinMesh::CylinderFar:
            data = Cylinder(8);
            break;
        // Not a shape: the data stays empty and so do its bounds.
        case BuiltinMesh::Count:
            break;
    }
    data.ComputeBounds();
    return data;
}

const MeshData& GetBuiltinMesh(BuiltinMesh mesh) {
    // Holds pointers, so a returned reference stays valid while other slots are filled. There is
    // no lock around the check and fill, hence the main thread only.
    static std::array<std::unique_ptr<MeshData>, static_cast<size_t>(BuiltinMesh::Count)> cache;
    // `mesh` must be below Count, which has no slot.
    auto& slot = cache[static_cast<size_t>(mesh)];
    if (!slot) slot = std::make_unique<MeshData>(BuildMesh(mesh));
    return *slot;
}

}  // namespace platform
