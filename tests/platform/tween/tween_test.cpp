// Single value animations: timing against the virtual clock, their place in the frame, each kind of
// target, time scale and unscaled time, counters.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/log.h"
#include "platform/runtime/time.h"
#include "tween_fixture.h"

namespace platform {
namespace {

TEST_F(TweenTest, AMoveEndsOnTheFrameItsDurationNamesAndLandsExactly) {
    Transform* t = MakeTransform();
    int completes = 0;
    long completedOn = 0;
    Tween tw = Tweens::Move(t, {4, 0, 0}, 0.5f).OnComplete([&] {
        ++completes;
        completedOn = engine.frameCount();
    });
    EXPECT_TRUE(tw.IsActive());
    Run(15);  // half way, default out-quad
    EXPECT_NEAR(t->position().x, 4.0f * 0.75f, 1e-4f);
    Run(14);
    EXPECT_LT(t->position().x, 4.0f);
    EXPECT_EQ(completes, 0);
    Run(1);
    EXPECT_EQ(t->position().x, 4.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(completedOn, 30);
    EXPECT_FALSE(tw.IsActive());
    Run(10);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, FloatDurationsKeepTheirFrame) {
    // 0.2f and 0.1f are a little over 0.2 and 0.1; at 60 frames a second they still end on frames 12 and 6.
    for (auto [seconds, frame] : {std::pair{0.2f, 12}, {0.1f, 6}, {0.05f, 3}, {1.0f / 3.0f, 20}}) {
        Transform* t = MakeTransform();
        long endedOn = 0;
        long start = engine.frameCount();
        Tweens::MoveX(t, 1.0f, seconds).OnComplete([&] { endedOn = engine.frameCount() - start; });
        Run(frame + 2);
        EXPECT_EQ(endedOn, frame) << seconds;
    }
}

// Starts an animation from its Update on a chosen frame and reads the value around the Animate step.
struct FrameProbe : Component {
    Transform* watched = nullptr;
    long startOn = 0;
    std::vector<float> inUpdate, inLate, inDelayed;
    void Update() override {
        if (Time::frameCount() == startOn) {
            Tweens::MoveX(watched, 6.0f, 0.1f).SetEase(Ease::Linear);
            Invoke(&FrameProbe::Delayed, 0.1f);  // due on the animation's last frame
        }
        if (Time::frameCount() >= startOn) inUpdate.push_back(watched->position().x);
    }
    void LateUpdate() override {
        if (Time::frameCount() >= startOn) inLate.push_back(watched->position().x);
    }
    void Delayed() { inDelayed.push_back(watched->position().x); }
};

TEST_F(TweenTest, AnimationsRunAfterDelayedCallsAndBeforeLateUpdate) {
    auto* probe = Make("Probe")->AddComponent<FrameProbe>();
    probe->watched = MakeTransform();
    probe->startOn = 3;
    Run(9);
    ASSERT_EQ(probe->inLate.size(), 7u);
    ASSERT_EQ(probe->inDelayed.size(), 1u);
    // The frame it was made in: 0 s. Six frames later: 0.1 s, the end.
    EXPECT_EQ(probe->inLate[0], 0.0f);
    EXPECT_NEAR(probe->inLate[1], 1.0f, 1e-4f);
    EXPECT_NEAR(probe->inUpdate[6], 5.0f, 1e-4f);   // Update still sees the frame before
    EXPECT_NEAR(probe->inDelayed[0], 5.0f, 1e-4f);  // and so does the delayed call
    EXPECT_EQ(probe->inLate[6], 6.0f);              // LateUpdate sees the end
}

TEST_F(TweenTest, OneAxisInWorldSpaceLeavesTheOtherAxesToWhoeverMovesThem) {
    // The body rises in world y while its parent carries it forward along z.
    Transform* root = MakeTransform("Root");
    Transform* body = Make("Body", root)->transform();
    body->SetLocalPosition({0, 1, 0});
    Tweens::MoveY(body, 4.5f, 0.5f).SetEase(Ease::Linear);
    for (int i = 0; i < 30; ++i) {
        root->SetPosition(root->position() + glm::vec3(0, 0, 0.1f));
        Run(1);
    }
    ExpectVec(body->position(), {0, 4.5f, 3.0f});
    ExpectVec(body->localPosition(), {0, 4.5f, 0});

    Transform* camera = Make("Camera", root)->transform();
    root->SetPosition({0, 10, 0});
    Tweens::Move(camera, {1, 2, 3}, 1.0f, Space::Local);
    Run(60);
    ExpectVec(camera->localPosition(), {1, 2, 3});
    ExpectVec(camera->position(), {1, 12, 3.0f});
}

TEST_F(TweenTest, TurnsGoTheShortWayToATargetAndAllTheWayWhenAdded) {
    Transform* a = MakeTransform("A");
    a->SetEulerAngles({0, 10, 0});
    Tweens::Rotate(a, glm::vec3(0, 350, 0), 1.0f).SetEase(Ease::Linear);
    Run(30);
    EXPECT_NEAR(AngleBetween(a->rotation(), EulerToQuat({0, 0, 0})), 0.0f, 0.05f);  // through 0, not 180
    Run(30);
    EXPECT_NEAR(AngleBetween(a->rotation(), EulerToQuat({0, 350, 0})), 0.0f, 0.05f);

    // Added turns: a whole turn passes through half a turn and comes back to where it began.
    Transform* b = MakeTransform("B");
    Tweens::RotateBy(b, {0, 0, 1}, 360.0f, 1.0f).SetEase(Ease::Linear);
    Run(30);
    EXPECT_NEAR(AngleBetween(b->rotation(), EulerToQuat({0, 0, 180})), 0.0f, 0.05f);
    Run(30);
    EXPECT_NEAR(AngleBetween(b->rotation(), glm::quat(1, 0, 0, 0)), 0.0f, 0.05f);

    // About the world axis versus the object's own: a child of a parent turned 90 degrees about y.
    Transform* parent = MakeTransform("Parent");
    parent->SetEulerAngles({0, 90, 0});
    Transform* world = Make("World", parent)->transform();
    Transform* local = Make("Local", parent)->transform();
    Tweens::RotateBy(world, {0, 0, 1}, 90.0f, 0.5f, Space::World);
    Tweens::RotateBy(local, {0, 0, 1}, 90.0f, 0.5f, Space::Local);
    Run(30);
    EXPECT_NEAR(
        AngleBetween(world->rotation(), glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)) * parent->rotation()),
        0.0f, 0.05f);
    EXPECT_NEAR(AngleBetween(local->localRotation(), EulerToQuat({0, 0, 90})), 0.0f, 0.05f);

    // Two added turns running on one object at the same time add up (a new half turn starting while
    // the last one is still going): -90 over 1 s, +180 started at 0.5 s over 0.5 s, so +90 in all.
    Transform* c = MakeTransform("C");
    Tweens::RotateBy(c, {0, 0, 1}, -90.0f, 1.0f).SetEase(Ease::Linear);
    Run(30);
    Tweens::RotateBy(c, {0, 0, 1}, 180.0f, 0.5f).SetEase(Ease::Linear);
    Run(31);
    EXPECT_NEAR(AngleBetween(c->rotation(), EulerToQuat({0, 0, 90})), 0.0f, 0.05f);
}

TEST_F(TweenTest, PunchesSwingAroundTheStartAndEndOnIt) {
    Transform* t = MakeTransform();
    t->SetLocalPosition({1, 2, 3});
    t->SetLocalScale(glm::vec3(2.0f));
    Tweens::PunchPosition(t, {0, 1, 0}, 0.5f, 5, 1.0f).SetEase(Ease::Linear);
    Tweens::PunchScale(t, glm::vec3(0.5f), 0.5f, 5, 0.0f).SetEase(Ease::Linear);
    float highest = 2.0f, lowest = 2.0f, smallest = 2.0f, largest = 2.0f;
    for (int i = 0; i < 29; ++i) {
        Run(1);
        highest = std::max(highest, t->localPosition().y);
        lowest = std::min(lowest, t->localPosition().y);
        smallest = std::min(smallest, t->localScale().x);
        largest = std::max(largest, t->localScale().x);
    }
    EXPECT_GT(highest, 2.7f);
    EXPECT_LT(lowest, 1.5f);    // elasticity 1 swings past the start as far
    EXPECT_GE(smallest, 2.0f);  // elasticity 0 never does
    EXPECT_GT(largest, 2.35f);
    Run(1);
    EXPECT_EQ(t->localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(t->localScale(), glm::vec3(2.0f));

    Transform* r = MakeTransform("R");
    Tweens::PunchRotation(r, {0, 0, 30}, 0.5f);
    Run(5);
    EXPECT_GT(AngleBetween(r->localRotation(), glm::quat(1, 0, 0, 0)), 1.0f);
    Run(25);
    EXPECT_EQ(AngleBetween(r->localRotation(), glm::quat(1, 0, 0, 0)), 0.0f);
}

TEST_F(TweenTest, ColourOpacityFillAndAnchoredPositionsReachTheirTargets) {
    auto* image = Make("Image")->AddComponent<FakeImage>();
    image->color = {1, 0, 0, 0};
    Tweens::Fade(image, 0.8f, 0.2f).SetEase(Ease::Linear);
    Run(6);
    EXPECT_NEAR(image->color.a, 0.4f, 1e-5f);
    image->color.g = 0.5f;  // someone else tints it: a fade keeps the tint
    Run(6);
    EXPECT_EQ(image->color, (Color{1, 0.5f, 0, 0.8f}));

    Tweens::ColorTo(image, Color{0, 0, 1, 1}, 0.1f);
    Tweens::Fill(image, 0.75f, 0.1f);
    Tweens::AnchorPosX(image, 120.0f, 0.1f);
    image->anchored = {5, 7};
    Run(6);
    EXPECT_EQ(image->color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(image->fill, 0.75f);
    EXPECT_EQ(image->anchored, glm::vec2(120, 7));
    Tweens::AnchorPos(image, glm::vec2(-3, -4), 0.1f);
    Run(6);
    EXPECT_EQ(image->anchored, glm::vec2(-3, -4));
}

TEST_F(TweenTest, ScalesAndDelaysReadTheirStartWhenTheDelayIsOver) {
    Transform* t = MakeTransform();
    Tween tw = Tweens::Scale(t, 3.0f, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    Run(15);
    EXPECT_EQ(t->localScale(), glm::vec3(1.0f));
    t->SetLocalScale(glm::vec3(2.0f));  // changed during the delay: the animation starts from here
    Run(15 + 15);
    ExpectVec(t->localScale(), glm::vec3(2.5f));
    EXPECT_TRUE(tw.IsActive());
    Run(15);
    EXPECT_EQ(t->localScale(), glm::vec3(3.0f));
    EXPECT_FALSE(tw.IsActive());
}

TEST_F(TweenTest, GameTimeStopsAtTimeScaleZeroAndUnscaledTimeDoesNot) {
    Transform* game = MakeTransform("Game");
    Transform* real = MakeTransform("Real");
    Transform* slow = MakeTransform("Slow");
    Tweens::MoveX(game, 1.0f, 0.5f).SetEase(Ease::Linear);
    Tweens::MoveX(real, 1.0f, 0.5f).SetEase(Ease::Linear).SetUpdate(true);
    Time::SetTimeScale(0.0f);
    Run(15);
    EXPECT_EQ(game->position().x, 0.0f);
    EXPECT_NEAR(real->position().x, 0.5f, 1e-4f);
    Run(15);
    EXPECT_EQ(real->position().x, 1.0f);
    EXPECT_EQ(game->position().x, 0.0f);

    Time::SetTimeScale(0.5f);
    Tweens::MoveX(slow, 1.0f, 0.5f).SetEase(Ease::Linear);
    Run(30);
    EXPECT_NEAR(game->position().x, 0.5f, 1e-4f);
    EXPECT_NEAR(slow->position().x, 0.5f, 1e-4f);
    Run(30);
    EXPECT_EQ(game->position().x, 1.0f);
    EXPECT_EQ(slow->position().x, 1.0f);
}

TEST_F(TweenTest, CountersCallBackEveryFrameAndEndOnTheirTarget) {
    std::vector<int> shown;
    bool done = false;
    Tweens::Count(3, 0, 0.2f, [&](int v) { shown.push_back(v); }).OnComplete([&] {
        EXPECT_EQ(shown.back(), 0);  // the last update comes before completion
        done = true;
    });
    Run(12);
    EXPECT_TRUE(done);
    // One call a frame; out-quad counts quickly first.
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown.front(), 3);  // 2.52 rounds to 3
    EXPECT_EQ(shown.back(), 0);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i], shown[i - 1]);

    std::vector<float> values;
    Tweens::Value(0.1f, 0.3f, 0.1f, [&](float v) { values.push_back(v); }).SetEase(Ease::Linear);
    Run(6);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_NEAR(values[2], 0.2f, 1e-6f);
    EXPECT_EQ(values.back(), 0.3f);

    // Big numbers stay whole numbers, exactly.
    int last = 0;
    Tweens::Count(0, 2'000'000'001, 0.1f, [&](int v) { last = v; });
    Run(6);
    EXPECT_EQ(last, 2'000'000'001);
}

TEST_F(TweenTest, AZeroLengthAnimationEndsInTheFrameItIsMadeIn) {
    Transform* t = MakeTransform();
    int completes = 0;
    Tweens::MoveX(t, 2.0f, 0.0f).OnComplete([&] { ++completes; });
    Tweens::MoveY(t, 3.0f, -1.0f);
    Run(1);
    EXPECT_EQ(t->position(), glm::vec3(2, 3, 0));
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, MissingTargetsAreRefusedWithAMessage) {
    LogCapture log;
    Tween tw = Tweens::Move(nullptr, {1, 1, 1}, 1.0f).OnComplete([] { FAIL(); });
    EXPECT_FALSE(tw.IsActive());
    EXPECT_FALSE(Tweens::Fade(static_cast<FakeImage*>(nullptr), 1.0f, 1.0f).IsActive());
    EXPECT_EQ(log.Count(LogLevel::Error, "without a target"), 2);
    Run(70);
}

}  // namespace
}  // namespace platform
