// Objects that end their own lives: after a time, back to their pool, or switched off in play.
#include <gtest/gtest.h>

#include "game/dressing/destroy_by_time.h"
#include "game/dressing/return_to_pool.h"
#include "game/dressing/turn_off_at_runtime.h"
#include "game/register_components.h"
#include "platform/pool/object_pool.h"
#include "platform/runtime/engine.h"
#include "platform/services/app.h"

namespace game {
namespace {

using platform::GameObject;
using platform::Ref;

class LifetimesTest : public ::testing::Test {
protected:
    // Copies carry their fields only for registered types.
    void SetUp() override { RegisterComponents(); }
    platform::Engine engine;
    // Bound to the engine's scene when the fixture is built, so engine must stay declared above
    // it.
    platform::Scene& scene = engine.ActiveScene();
    // Fixed steps of 1/60 s turn delays into frame counts: 0.5 s is 30 frames.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60);
    }
};

TEST_F(LifetimesTest, DestroyByTimeCountsFromEachSwitchOn) {
    // A Ref tests false once its object is destroyed, where a raw pointer would dangle.
    Ref<GameObject> now = scene.CreateObject("Now");
    now->AddComponent<DestroyByTime>();  // 0 s
    EXPECT_TRUE(now);
    Run(1);
    EXPECT_FALSE(now) << "gone at the end of the frame it was switched on in";

    GameObject* later = scene.CreateInactiveObject("Later");
    // The delay is set while the object is still off, so it is in place when the switch-on starts
    // the count.
    later->AddComponent<DestroyByTime>()->time = 0.5f;
    Ref<GameObject> ref = later;
    Run(60);
    EXPECT_TRUE(ref) << "switched off, nothing is scheduled";
    later->SetActive(true);
    // 29 frames are 0.483 s and the two below make 0.517 s, so the checks sit on both sides of 0.5
    // s without relying on frame 30 exactly.
    Run(29);
    EXPECT_TRUE(ref);
    Run(2);
    EXPECT_FALSE(ref);
}

TEST_F(LifetimesTest, APooledCopyGoesBackAfterEverySpawn) {
    GameObject* prefab = scene.CreateInactiveObject("Splash");
    auto* back = prefab->AddComponent<ReturnToPool>();
    back->pool = "FX";
    back->time = 0.5f;
    GameObject* holder = scene.CreateInactiveObject("Pool");
    auto* pool = holder->AddComponent<platform::ObjectPool>();
    pool->poolName = "FX";
    // Switched on only after poolName is set, so the pool never comes on without its name.
    holder->SetActive(true);

    GameObject* copy = pool->Spawn(prefab);
    Run(31);
    EXPECT_FALSE(pool->IsSpawned(copy)) << "back 0.5 s after the first spawn";
    Run(6);
    EXPECT_EQ(pool->Spawn(prefab), copy);
    Run(20);
    pool->Despawn(copy);                   // returned early by someone else ...
    EXPECT_EQ(pool->Spawn(prefab), copy);  // ... and spawned once more at 0.45 s
    // 45 frames after the second spawn, past its 30, but only 25 (0.417 s) after the third, so a
    // leftover schedule would show here.
    Run(25);
    EXPECT_TRUE(pool->IsSpawned(copy)) << "the earlier schedule was dropped with the new spawn";
    Run(6);
    EXPECT_FALSE(pool->IsSpawned(copy)) << "back 0.5 s after the last spawn";
    EXPECT_EQ(pool->CopyCount(prefab), 1);
}

TEST_F(LifetimesTest, ReturnToAPoolThatIsNotThereLeavesTheObject) {
    GameObject* o = scene.CreateObject("Orphan");
    auto* back = o->AddComponent<ReturnToPool>();
    back->pool = "Nowhere";
    Run(2);
    EXPECT_TRUE(o->activeSelf());
}

TEST_F(LifetimesTest, TurnOffAtRuntimeSwitchesItsObjectOffInPlayOnly) {
    GameObject* marker = scene.CreateObject("Marker");
    GameObject* child = scene.CreateObject("Child", marker->transform());
    marker->AddComponent<TurnOffAtRuntime>();
    // No frame has run: the switch-off happens while the component is being added.
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    platform::Application::SetPlaying(false);
    GameObject* editing = scene.CreateObject("Editing");
    editing->AddComponent<TurnOffAtRuntime>();
    // The playing flag is static and outlives this fixture, so it is put back for the tests that
    // follow.
    platform::Application::SetPlaying(true);
    EXPECT_TRUE(editing->activeSelf());
}

}  // namespace
}  // namespace game
