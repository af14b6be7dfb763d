// The camera's see-through platforms: what stands between the camera and the runner's body is drawn
// with a faded copy of its material, and gets its own back once it is out of the way.
#include "game/dressing/occluder_fade.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/crowd/player_controller.h"
#include "platform/physics/box_collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/runtime/engine.h"

namespace game {
namespace {

using platform::GameObject;

TEST(OccluderFadeTest, APlatformInTheWayFadesAndGetsItsMaterialBackOnceOutOfIt) {
    platform::Engine engine;
    platform::Scene& scene = engine.ActiveScene();
    GameObject* player = scene.CreateObject("Player");
    GameObject* body = scene.CreateObject("Crowd", player->transform());
    auto* runner = player->AddComponent<PlayerController>();
    runner->motion().character = body;
    runner->motion().platformLayer = static_cast<platform::LayerMask>(1u << 8);

    // The ground the body runs on, and a raised platform over it that the camera looks down through.
    auto platformAt = [&](const char* name, glm::vec3 at, glm::vec3 size) {
        GameObject* o = scene.CreateObject(name);
        o->SetLayer(8);
        o->transform()->SetPosition(at);
        o->AddComponent<platform::BoxCollider>()->SetSize(size);
        auto* r = o->AddComponent<platform::MeshRenderer>();
        auto m = std::make_shared<platform::Material>();
        m->mainColor = platform::Color{0.5f, 0.5f, 0.5f, 1.0f};
        r->SetSharedMaterial(m);
        return r;
    };
    platform::MeshRenderer* ground = platformAt("Ground", {0, -0.5f, 0}, {4, 1, 100});
    platform::MeshRenderer* raised = platformAt("Raised", {0, 3, 0}, {4, 1, 40});
    runner->motion().currentPlatform = ground->gameObject();
    const platform::MaterialPtr raisedOwn = raised->sharedMaterial();
    // A slab's dressing (its lip) is a child mesh: gone while the slab is see-through.
    GameObject* lip = scene.CreateObject("Lip", raised->transform());
    auto* lipRenderer = lip->AddComponent<platform::MeshRenderer>();
    lipRenderer->SetSharedMaterial(std::make_shared<platform::Material>());
    const platform::MaterialPtr lipOwn = lipRenderer->sharedMaterial();

    GameObject* camera = scene.CreateObject("Camera");
    camera->transform()->SetPosition({0, 6, -9});
    camera->AddComponent<OccluderFade>()->opacity = 0.3f;

    engine.Frame(1.0 / 60);
    ASSERT_NE(raised->sharedMaterial(), raisedOwn);
    EXPECT_FLOAT_EQ(raised->sharedMaterial()->mainColor.a, 0.3f);
    EXPECT_FLOAT_EQ(raisedOwn->mainColor.a, 1.0f) << "the shared material itself stays as it was";
    EXPECT_FLOAT_EQ(lipRenderer->sharedMaterial()->mainColor.a, 0.0f);
    EXPECT_FLOAT_EQ(ground->sharedMaterial()->mainColor.a, 1.0f) << "the face the body runs on never fades";

    raised->transform()->SetPosition({0, 3, 200});  // out of the way
    engine.Frame(1.0 / 60);
    EXPECT_EQ(raised->sharedMaterial(), raisedOwn);
    EXPECT_EQ(lipRenderer->sharedMaterial(), lipOwn);

    raised->transform()->SetPosition({0, 3, 0});
    engine.Frame(1.0 / 60);
    ASSERT_NE(raised->sharedMaterial(), raisedOwn);
    camera->SetActive(false);  // switched off, it leaves nothing faded behind
    EXPECT_EQ(raised->sharedMaterial(), raisedOwn);
}

}  // namespace
}  // namespace game
