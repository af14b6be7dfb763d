// The maths under the drawing, without GL: world-to-screen projection and its inverse, the view frustum,
// the blend between fixed-step poses, and the shapes of the built-in meshes.
#include "platform/render/projection.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "platform/render/mesh.h"
#include "platform/render/pose_track.h"
#include "render_support.h"

namespace platform {
namespace {

using render_test::SceneMaker;

TEST(Projection, WorldPointsLandWhereTheCameraSeesThem) {
    Engine engine;
    SceneMaker make{engine.ActiveScene()};
    Camera* camera = make.AddCamera({0, 0, -10}, {0, 0, 0}, 90.0f)->GetComponent<Camera>();
    const glm::vec2 size(200, 100);
    struct Case {
        glm::vec3 world;
        glm::vec3 screen;  // pixels from the bottom left, distance ahead
    };
    // 90 degrees vertically: at distance 10 the picture spans 10 units up and down, 20 across (aspect 2).
    const Case cases[] = {
        {{0, 0, 0}, {100, 50, 10}},     // straight ahead: the centre
        {{10, 0, 0}, {150, 50, 10}},    // world +x is on the right of the picture
        {{0, 10, 0}, {100, 100, 10}},   // up is up: the top edge
        {{-20, -10, 0}, {0, 0, 10}},    // the bottom-left corner
        {{0, 0, -20}, {100, 50, -10}},  // behind the camera: negative distance
    };
    for (const Case& c : cases) {
        glm::vec3 got = camera->WorldToScreenPoint(c.world, size);
        EXPECT_NEAR(got.x, c.screen.x, 1e-3) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(got.y, c.screen.y, 1e-3) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(got.z, c.screen.z, 1e-3) << c.world.x << "," << c.world.y << "," << c.world.z;
    }

    // A turned and raised camera, as the runner's rig has it: every point seen goes back along its ray.
    camera->transform()->SetPosition({1, 7, -10});
    camera->transform()->SetEulerAngles({25, 10, 0});
    for (glm::vec3 world : {glm::vec3(0, 0, 8), glm::vec3(3, 1, 20), glm::vec3(-2, 0, 2)}) {
        glm::vec3 screen = camera->WorldToScreenPoint(world, size);
        Ray ray = camera->ScreenPointToRay(glm::vec2(screen), size);
        glm::vec3 closest = ray.GetPoint(glm::dot(world - ray.origin, ray.direction));
        EXPECT_LT(glm::distance(closest, world), 1e-3f);
        EXPECT_GT(screen.z, 0.0f);
    }
}

TEST(Projection, FrustumKeepsWhatIsInViewAndDropsTheRest) {
    glm::mat4 view = ViewMatrix({0, 0, 0}, glm::quat(1, 0, 0, 0));
    glm::mat4 proj = PerspectiveMatrix(60.0f, 1.0f, 0.3f, 100.0f);
    Frustum f = Frustum::FromViewProjection(proj * view);
    EXPECT_TRUE(f.SphereVisible({0, 0, 10}, 0.5f));
    EXPECT_TRUE(f.SphereVisible({0, 0, 100.2f}, 0.5f));  // straddles the far plane
    EXPECT_FALSE(f.SphereVisible({0, 0, -5}, 0.5f));     // behind
    EXPECT_FALSE(f.SphereVisible({0, 0, 150}, 0.5f));    // beyond the far plane
    EXPECT_FALSE(f.SphereVisible({20, 0, 10}, 1.0f));    // far off to the side
    EXPECT_TRUE(f.SphereVisible({20, 0, 10}, 15.0f));    // ... unless it is big enough to reach in
}

TEST(PoseTrack, DrawsBetweenTheLastTwoStepsUnlessMovedSince) {
    PoseTrack track;
    auto at = [](float x, float degrees) {
        glm::mat4 m = glm::mat4_cast(glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)));
        m[3] = glm::vec4(x, 0, 0, 1);
        return m;
    };
    EXPECT_EQ(track.Resolve(at(1, 0), 0.5f), at(1, 0)) << "never sampled: drawn where it is";
    track.Sample(at(0, 0));
    EXPECT_EQ(track.Resolve(at(0, 0), 0.5f), at(0, 0)) << "one sample: nothing to blend";
    track.Sample(at(2, 90));
    glm::mat4 half = track.Resolve(at(2, 90), 0.25f);
    EXPECT_NEAR(half[3].x, 0.5f, 1e-5);
    glm::vec3 facing = glm::vec3(half * glm::vec4(0, 0, 1, 0));
    EXPECT_NEAR(glm::degrees(std::atan2(facing.x, facing.z)), 22.5f, 1e-3);
    EXPECT_EQ(track.Resolve(at(2, 90), 1.0f), at(2, 90));
    // Moved outside the step (a teleport, or motion in Update): the live pose wins at once.
    EXPECT_EQ(track.Resolve(at(7, 0), 0.25f), at(7, 0));
    track.Reset();
    EXPECT_EQ(track.Resolve(at(2, 90), 0.25f), at(2, 90));
}

// Signed volume of a closed mesh: positive when every triangle is wound outward.
float Volume(const MeshData& m) {
    double v = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                  c = m.vertices[m.indices[i + 2]].position;
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

TEST(Meshes, EveryTriangleFacesTheWayItsNormalsSay) {
    for (int i = 0; i < static_cast<int>(BuiltinMesh::Count); ++i) {
        auto kind = static_cast<BuiltinMesh>(i);
        const MeshData& m = GetBuiltinMesh(kind);
        SCOPED_TRACE(MeshName(kind));
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        int against = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            for (int k = 0; k < 3; ++k) ASSERT_LT(m.indices[t + k], m.vertices.size());
            const MeshVertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]],
                             &c = m.vertices[m.indices[t + 2]];
            glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            if (glm::dot(face, a.normal + b.normal + c.normal) <= 0) ++against;
        }
        EXPECT_EQ(against, 0);
        for (const MeshVertex& v : m.vertices)
            EXPECT_LE(glm::length(v.position - m.boundingCenter), m.boundingRadius + 1e-4f);
        BuiltinMesh back;
        EXPECT_TRUE(MeshFromName(MeshName(kind), back));
        EXPECT_EQ(back, kind);
    }
}

TEST(Meshes, ShapesHaveTheirSizes) {
    const float pi = glm::pi<float>();
    EXPECT_NEAR(Volume(GetBuiltinMesh(BuiltinMesh::Box)), 1.0f, 1e-4);
    EXPECT_NEAR(Volume(GetBuiltinMesh(BuiltinMesh::Sphere)), pi / 6, 0.03);            // diameter 1
    EXPECT_NEAR(Volume(GetBuiltinMesh(BuiltinMesh::Cylinder)), pi * 0.25f * 2, 0.05);  // height 2
    EXPECT_NEAR(Volume(GetBuiltinMesh(BuiltinMesh::Capsule)), pi * 0.25f + pi / 6, 0.06);
    EXPECT_GT(Volume(GetBuiltinMesh(BuiltinMesh::SawDisc)), 0.0f);

    // The character: about 1 unit tall standing on the origin, about 100 triangles, a lighter face,
    // and a far version with far fewer triangles.
    const MeshData& near = GetBuiltinMesh(BuiltinMesh::Humanoid);
    const MeshData& far = GetBuiltinMesh(BuiltinMesh::HumanoidFar);
    float low = 1e9f, high = -1e9f;
    bool hasHead = false, lighterFace = false;
    for (const MeshVertex& v : near.vertices) {
        low = std::min(low, v.position.y);
        high = std::max(high, v.position.y);
        hasHead |= v.part == static_cast<float>(HumanoidPart::Head) && v.position.y > 0.9f;
        lighterFace |= v.shade > 1.0f && v.normal.z > 0.5f;
    }
    EXPECT_NEAR(low, 0.0f, 1e-5);
    EXPECT_NEAR(high, 1.02f, 0.05f);
    EXPECT_TRUE(hasHead);
    EXPECT_TRUE(lighterFace);
    EXPECT_GE(near.triangleCount(), 80u);
    EXPECT_LE(near.triangleCount(), 130u);
    EXPECT_LE(far.triangleCount() * 2, near.triangleCount());
}

}  // namespace
}  // namespace platform
