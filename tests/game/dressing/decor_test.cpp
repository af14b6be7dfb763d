// The decor animators on the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <glm/gtc/constants.hpp>

#include "game/dressing/animate_obj.h"
#include "game/dressing/harmonic_motion.h"
#include "game/dressing/look_at.h"
#include "game/dressing/rotate.h"
#include "game/dressing/rotate_obj.h"
#include "game/dressing/rotator.h"
#include "game/dressing/set_fixed_rotation.h"
#include "game/dressing/tile_animation.h"
#include "game/dressing/world_position_lock.h"
#include "game/dressing/world_rotation_lock.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/tween/tween.h"

namespace game {
namespace {

using platform::GameObject;

// Checks the components that turn, swing, aim, hold and scroll scenery by stepping an engine
// through frames of a fixed sixtieth of a second, so that frame counts translate directly into
// expected angles and places. A test builds its objects through the fixture, sets public fields,
// runs frames and reads transforms or materials back. ExpectVec compares component by component
// with an absolute tolerance and does not wrap angles, so a swing to -30 degrees is written as the
// 330 that the transform reports.
void ExpectVec(const glm::vec3& a, const glm::vec3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class DecorTest : public ::testing::Test {
protected:
    platform::Engine engine;
    GameObject* Make(const char* name, platform::Transform* parent = nullptr) {
        return engine.ActiveScene().CreateObject(name, parent);
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60);
    }
};

TEST_F(DecorTest, ThePendulumSwingsBySineOfItsClock) {
    GameObject* o = Make("Pendulum");
    GameObject* arm = Make("Arm", o->transform());
    auto* p = o->AddComponent<HarmonicMotion>();
    p->pivot = arm->transform();
    // Half pi is the top of the sine and gives the full 30 degrees. The angle is taken before the
    // clock moves on: a sixtieth later the sine would give about 29.996, outside the tolerance of
    // 0.001.
    p->startTime = glm::half_pi<float>();
    Run(1);
    ExpectVec(arm->transform()->localEulerAngles(), {0, 0, 30});
    EXPECT_NEAR(p->startTime, glm::half_pi<float>() + 1.0f / 60, 1e-6);
    p->startTime = glm::pi<float>() * 1.5f;
    Run(1);
    ExpectVec(arm->transform()->localEulerAngles(), {0, 0, 330});  // -30
}

TEST_F(DecorTest, RotatorsSpinInTheWorldOrTheirOwnAxes) {
    GameObject* parent = Make("Tilted");
    // The tilt of 90 degrees about z parts the world's y axis from the children's own, so a
    // component turning about the wrong one misses its check.
    parent->transform()->SetEulerAngles({0, 0, 90});
    GameObject* world = Make("World", parent->transform());
    world->AddComponent<Rotator>()->speed = {0, 60, 0};
    GameObject* own = Make("Own", parent->transform());
    auto* r = own->AddComponent<Rotate>();
    r->eulerAngles = {0, 30, 0};
    r->speed = 2;
    glm::quat ownStart = own->transform()->rotation();
    Run(30);
    EXPECT_NEAR(world->transform()->eulerAngles().y, 30.0f, 0.05f) << "about the world's y";
    glm::quat expected = ownStart * platform::EulerToQuat({0, 30, 0});
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(own->transform()->rotation(), expected)), 1.0f, 1e-4f) << "about its own y";
}

// Rows of identical spinning scenery share their turns: the sharing must leave each rotator exactly where
// turning it alone would, alike or not, with the same parent or another, with many kinds at once.
TEST_F(DecorTest, RotatorsTurnBitForBitAsAReadBackOfTheirAnglesWould) {
    struct Spin {
        platform::Transform* gem;
        platform::Transform* alone;  // the same start under the same kind of parent, turned by hand
        glm::vec3 speed;
    };
    std::vector<Spin> spins;
    GameObject* tilted = Make("Tilted");
    GameObject* tiltedToo = Make("TiltedToo");
    tilted->transform()->SetEulerAngles({10, 20, 30});
    tiltedToo->transform()->SetEulerAngles({10, 20, 30});
    for (int i = 0; i < 40; ++i) {
        // Twenty alike (some under a tilted parent), the rest each at an angle and speed of its own.
        const glm::vec3 start = i < 20 ? glm::vec3(45, 0, 45) : glm::vec3(3.0f * i, 7.0f * i, 11.0f * i);
        // Indexes 0 to 9 spin at 90 and 10 to 19 at 80 from one start, so equal angles with
        // unequal speeds must not share a turn. Index 20 starts at (60, 140, 220) with speed (0,
        // 100, -40).
        const glm::vec3 speed = i < 20 ? glm::vec3(0, i < 10 ? 90.0f : 80.0f, 0) : glm::vec3(0, 5.0f * i, -2.0f * i);
        GameObject* gem = Make("Gem", i % 3 == 0 ? tilted->transform() : nullptr);
        GameObject* alone = Make("Alone", i % 3 == 0 ? tiltedToo->transform() : nullptr);
        gem->transform()->SetEulerAngles(start);
        alone->transform()->SetEulerAngles(start);
        gem->AddComponent<Rotator>()->speed = speed;
        spins.push_back({gem->transform(), alone->transform(), speed});
    }
    for (int frame = 0; frame < 120; ++frame) {
        Run(1);
        for (size_t i = 0; i < spins.size(); ++i) {
            platform::Transform* alone = spins[i].alone;
            // The hand-turned copy uses the same deltaTime after the engine's frame and reads its
            // world angles back each time, so rounding builds up over the 120 frames and the gem
            // has to follow that drift too.
            alone->SetEulerAngles(alone->eulerAngles() + spins[i].speed * platform::Time::deltaTime());
            const glm::quat got = spins[i].gem->localRotation(), want = alone->localRotation();
            // Comparing bytes is stricter than comparing values: it tells 0.0 from -0.0 and a
            // quaternion from its negative.
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "gem " << i << " at frame " << frame;
        }
    }
}

TEST_F(DecorTest, LookAtFacesItsTargetOnlyWhenItHasOneAndIsNotLerping) {
    GameObject* target = Make("Target");
    target->transform()->SetPosition({10, 0, 10});
    GameObject* o = Make("Looker");
    auto* look = o->AddComponent<LookAt>();
    Run(1);
    ExpectVec(o->transform()->eulerAngles(), {0, 0, 0});  // no target: left alone
    look->target = target->transform();
    look->lerp = true;
    Run(1);
    ExpectVec(o->transform()->eulerAngles(), {0, 0, 0});
    look->lerp = false;
    Run(1);
    ExpectVec(o->transform()->forward(), glm::normalize(glm::vec3(1, 0, 1)));
    // The offset is in degrees on top of the aim: a yaw of 45 towards the target plus 10 gives 55.
    look->offset = {0, 10, 0};
    Run(1);
    EXPECT_NEAR(o->transform()->eulerAngles().y, 55.0f, 0.01f);
    target->transform()->SetPosition({0, 0, 0});  // on top of it: nothing to face
    Run(1);
}

TEST_F(DecorTest, LocksHoldAgainstTheParentsMotion) {
    GameObject* parent = Make("Parent");
    GameObject* rot = Make("RotLocked", parent->transform());
    rot->transform()->SetEulerAngles({0, 45, 0});
    // The locks are added before the parent moves and no frame runs in between, so what they hold
    // has to be taken before the first frame. Unlocked, this object would end at a yaw of 135.
    rot->AddComponent<WorldRotationLock>();
    GameObject* fixed = Make("Fixed", parent->transform());
    fixed->AddComponent<SetFixedRotation>()->fixedRotation = {0, 0, 20};
    GameObject* onlyY = Make("OnlyY", parent->transform());
    // The offset lies on the axis the parent turns about, so x and z stay at the parent's 3 and 7.
    // Without the lock the height would be 5 + 2 = 7, not 2.
    onlyY->transform()->SetLocalPosition({0, 2, 0});
    onlyY->AddComponent<WorldPositionLock>()->y = true;
    GameObject* free = Make("Free", parent->transform());
    free->AddComponent<WorldPositionLock>();
    parent->transform()->SetPosition({3, 5, 7});
    parent->transform()->SetEulerAngles({0, 90, 0});
    Run(1);
    ExpectVec(rot->transform()->eulerAngles(), {0, 45, 0});
    ExpectVec(fixed->transform()->eulerAngles(), {0, 0, 20});
    ExpectVec(onlyY->transform()->position(), {3, 2, 7});  // follows sideways and forward, keeps its height
    ExpectVec(free->transform()->position(), {3, 5, 7});
}

TEST_F(DecorTest, StepAnimatorsChainTheirStepsAndLoopFromTheStart) {
    GameObject* o = Make("Mover");
    o->transform()->SetPosition({0, 1, 0});
    auto* move = o->AddComponent<AnimateObj>();
    // A step is an ease, a duration in seconds and a target. The two together last one second, so
    // the loop repeats after 60 frames.
    move->steps = {{platform::Ease::Linear, 0.5f, {2, 1, 0}}, {platform::Ease::Linear, 0.5f, {2, 1, 4}}};
    GameObject* t = Make("Turner");
    auto* turn = t->AddComponent<RotateObj>();
    turn->loop = false;
    turn->steps = {{platform::Ease::Linear, 1.0f, {0, 90, 0}}};
    Run(16);  // Start runs in the first frame: 15 frames, a quarter second, of the first step
    ExpectVec(o->transform()->position(), {1, 1, 0});
    Run(30);
    ExpectVec(o->transform()->position(), {2, 1, 2});
    Run(60);  // the loop began again from (0, 1, 0)
    ExpectVec(o->transform()->position(), {2, 1, 2}, 1e-2f);
    ExpectVec(t->transform()->eulerAngles(), {0, 90, 0});
    Run(60);
    ExpectVec(t->transform()->eulerAngles(), {0, 90, 0});  // played once
}

TEST_F(DecorTest, AnEmptyStepListChangesNothingAndAnimateAtStartCanWait) {
    GameObject* o = Make("Still");
    o->transform()->SetPosition({1, 2, 3});
    // The Mover above shows that this component starts by itself and loops unless told otherwise,
    // so an empty list is a loop of no length, which must neither hang the frame nor move the
    // object.
    o->AddComponent<AnimateObj>();
    GameObject* w = Make("Waiting");
    auto* waiting = w->AddComponent<AnimateObj>();
    waiting->animateAtStart = false;
    waiting->loop = false;
    waiting->steps = {{platform::Ease::Linear, 0.1f, {5, 0, 0}}};
    Run(30);
    ExpectVec(o->transform()->position(), {1, 2, 3});
    ExpectVec(w->transform()->position(), {0, 0, 0});
    waiting->AnimateObject();
    Run(10);
    ExpectVec(w->transform()->position(), {5, 0, 0});
}

TEST_F(DecorTest, TheScrollerMovesTheSharedTextureAndSubtractsTenOnce) {
    auto sheet = std::make_shared<platform::Material>();
    GameObject* a = Make("Water");
    auto* renderer = a->AddComponent<platform::MeshRenderer>();
    renderer->SetSharedMaterial(sheet);
    auto* scroll = a->AddComponent<TileAnimation>();
    scroll->meshRend = renderer;
    scroll->xSpeed = 0.1f;
    scroll->ySPeed = 0.2f;
    Run(1);
    EXPECT_EQ(sheet->mainTextureScale, glm::vec2(0.5f, 0.5f));
    // Passing ten subtracts ten a single time: 15 s reads 5, and 25 s reads 15 rather than 5. The
    // offsets are speed times that clock, unwrapped: 0.5 and 1.0, then 1.5 and 3.0. The small
    // margin in the loop keeps rounding in the summed frames from adding one frame more, which
    // would put the clock 0.017 off.
    for (auto [seconds, t] : {std::pair{15.0, 5.0f}, {25.0, 15.0f}}) {
        while (engine.time() < seconds - 1e-9) engine.Frame(1.0 / 60);
        EXPECT_NEAR(scroll->time, t, 1e-3) << seconds;
        EXPECT_NEAR(sheet->mainTextureOffset.x, 0.1f * t, 1e-3) << seconds;
        EXPECT_NEAR(sheet->mainTextureOffset.y, 0.2f * t, 1e-3) << seconds;
    }
    platform::Destroy(a);
    Run(1);
    EXPECT_EQ(sheet->mainTextureOffset, glm::vec2(0.0f)) << "set back when the scroller goes";
    // A renderer without a material of its own never has the shared default scrolled.
    GameObject* bare = Make("Bare");
    auto* bareScroll = bare->AddComponent<TileAnimation>();
    bareScroll->meshRend = bare->AddComponent<platform::MeshRenderer>();
    Run(2);
    EXPECT_EQ(platform::Materials::Default()->mainTextureOffset, glm::vec2(0.0f));
}

}  // namespace
}  // namespace game
