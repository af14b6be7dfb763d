// The follower trail's 300/250 rule and the camera shake's timing, on a bare engine.
#include <gtest/gtest.h>

#include <glm/gtx/norm.hpp>
#include <memory>
#include <vector>

#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/register_components.h"
#include "game/runner/camera_shake.h"
#include "game/runner/marker_manager.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"

namespace {

using game::Marker;
using game::MarkerTrail;

Marker At(float z) { return {{0.0f, 0.0f, z}, {1.0f, 0.0f, 0.0f, 0.0f}}; }

// The trail as a plain list would hold it: push, then cut to the newest 250 at 301.
std::vector<float> ListModel(int pushes) {
    std::vector<float> list;
    for (int i = 0; i < pushes; ++i) {
        list.push_back(static_cast<float>(i));
        if (list.size() > 300) list.erase(list.begin(), list.end() - 250);
    }
    return list;
}

TEST(MarkerTrail, MatchesTheListRuleAcrossManyCuts) {
    for (int pushes : {0, 10, 300, 301, 302, 551, 552, 2000}) {
        MarkerTrail trail;
        for (int i = 0; i < pushes; ++i) trail.push_back(At(static_cast<float>(i)));
        std::vector<float> want = ListModel(pushes);
        ASSERT_EQ(trail.size(), static_cast<int>(want.size())) << pushes << " pushes";
        for (int i = 0; i < trail.size(); ++i) ASSERT_EQ(trail[i].position.z, want[static_cast<size_t>(i)]) << i;
        EXPECT_LE(trail.size(), 300);
    }
}

TEST(MarkerTrail, ThreeHundredAndFirstMarkCutsToTheNewest250) {
    MarkerTrail trail;
    for (int i = 0; i < 300; ++i) trail.push_back(At(static_cast<float>(i)));
    EXPECT_EQ(trail.size(), 300);
    trail.push_back(At(300.0f));
    ASSERT_EQ(trail.size(), 250);
    EXPECT_EQ(trail[0].position.z, 51.0f);
    EXPECT_EQ(trail.back().position.z, 300.0f);
}

TEST(MarkerTrail, ClearFrontItemsDropsTheNewest) {
    struct Case {
        int marks, clear, left;
    };
    for (Case c : {Case{3, 5, 0}, Case{10, 2, 8}, Case{10, 0, 10}, Case{10, 10, 0}}) {
        MarkerTrail trail;
        for (int i = 0; i < c.marks; ++i) trail.push_back(At(static_cast<float>(i)));
        trail.PopNewest(c.clear);
        ASSERT_EQ(trail.size(), c.left) << c.marks << " marks, clear " << c.clear;
        if (c.left > 0) {
            EXPECT_EQ(trail[0].position.z, 0.0f);  // the oldest stay
            EXPECT_EQ(trail.back().position.z, static_cast<float>(c.left - 1));
        }
    }
}

// Trails share blocks of rings: many alive at once, pushed in turn, copied and dropped in between, must
// each keep their own marks.
TEST(MarkerTrail, TrailsSharingThePoolKeepTheirOwnMarks) {
    constexpr int kTrails = 150;  // more than two blocks
    std::vector<std::unique_ptr<MarkerTrail>> trails;
    for (int t = 0; t < kTrails; ++t) trails.push_back(std::make_unique<MarkerTrail>());
    auto mark = [](int t, int i) { return static_cast<float>(t * 1000 + i); };
    for (int i = 0; i < 320; ++i)  // past a cut
        for (int t = 0; t < kTrails; ++t) trails[static_cast<size_t>(t)]->push_back(At(mark(t, i)));
    // Drop every third and make new ones in their places: they start empty and write nowhere else.
    for (int t = 0; t < kTrails; t += 3) trails[static_cast<size_t>(t)] = std::make_unique<MarkerTrail>();
    MarkerTrail copy = *trails[1];
    for (int t = 0; t < kTrails; t += 3)
        for (int i = 0; i < 5; ++i) trails[static_cast<size_t>(t)]->push_back(At(-mark(t, i)));
    trails[1]->push_back(At(-1.0f));
    const std::vector<float> model = ListModel(320);
    for (int t = 0; t < kTrails; ++t) {
        const MarkerTrail& trail = *trails[static_cast<size_t>(t)];
        if (t % 3 == 0) {
            ASSERT_EQ(trail.size(), 5) << t;
            for (int i = 0; i < 5; ++i) ASSERT_EQ(trail[i].position.z, -mark(t, i)) << t;
            continue;
        }
        ASSERT_EQ(trail.size(), static_cast<int>(model.size()) + (t == 1 ? 1 : 0)) << t;
        for (int i = 0; i < static_cast<int>(model.size()); ++i)
            ASSERT_EQ(trail[i].position.z, mark(t, static_cast<int>(model[static_cast<size_t>(i)]))) << t << " " << i;
    }
    // The copy kept the marks as they were and did not see the later push.
    ASSERT_EQ(copy.size(), static_cast<int>(model.size()));
    EXPECT_EQ(copy.back().position.z, mark(1, 319));
}

// Whether a step records is worked out once a step and shared by every recorder: it still follows the
// session and the runner from one step to the next, and an engine made where an earlier one was (the
// same address, the same step numbers) asks afresh.
TEST(MarkerManager, RecordingFollowsTheSessionStepByStepAndAcrossEngines) {
    game::RegisterComponents();
    for (bool playing : {true, false, true}) {
        platform::Engine engine;
        platform::Scene& scene = engine.ActiveScene();
        auto* session = scene.CreateObject("GameController")->AddComponent<game::GameController>();
        session->state = playing ? game::GameState::Gameplay : game::GameState::Idle;
        auto* runner = scene.CreateObject("Player")->AddComponent<game::PlayerController>();
        std::vector<game::MarkerManager*> recorders;
        for (int i = 0; i < 3; ++i)
            recorders.push_back(scene.CreateObject("Member")->AddComponent<game::MarkerManager>());
        recorders[1]->dontRecord = true;
        engine.Frame(0.02);
        const int first = playing ? 1 : 0;
        EXPECT_EQ(recorders[0]->markerList.size(), first) << playing;
        EXPECT_EQ(recorders[1]->markerList.size(), 0);
        EXPECT_EQ(recorders[2]->markerList.size(), first);
        runner->motion().stopRecording = true;
        engine.Frame(0.02);
        EXPECT_EQ(recorders[2]->markerList.size(), first);
        runner->motion().stopRecording = false;
        session->state = game::GameState::Gameplay;
        engine.Frame(0.02);
        EXPECT_EQ(recorders[0]->markerList.size(), first + 1);
        EXPECT_EQ(recorders[2]->markerList.size(), first + 1);
    }
}

class ShakeTest : public ::testing::Test {
protected:
    platform::Engine engine;
    platform::GameObject* rig = engine.ActiveScene().CreateObject("Rig");
    platform::GameObject* cam = engine.ActiveScene().CreateObject("Camera", rig->transform());
    game::CameraShake* shake = nullptr;

    void SetUp() override {
        cam->transform()->SetLocalPosition({0.0f, 2.0f, -3.0f});
        shake = cam->AddComponent<game::CameraShake>();
        game::CamShakeClass row;
        row.type = game::CameraShakeType::OnObstacleHit;
        row.camShakeSO = {0.3f, 0.5f, 1.0f};
        shake->camShakeList.push_back(row);
    }
    // Frames (at 60 a second) until the shake has run out and the camera is back at rest.
    int FramesShaking() {
        int frames = 0;
        for (; frames < 1000; ++frames) {
            engine.Frame(1.0 / 60.0);
            if (shake->shakeDuration <= 0.0f) break;
        }
        return frames + 1;
    }
};

TEST_F(ShakeTest, LengthFollowsTheProfileAndTheFadeSpeed) {
    shake->ShakeCamera(game::CameraShakeType::OnObstacleHit);
    EXPECT_NEAR(FramesShaking(), 18, 1);  // 0.3 s at 60 frames a second (float rounding may add one)
    shake->camShakeList[0].camShakeSO.decreaseFactor = 2.0f;
    shake->ShakeCamera(game::CameraShakeType::OnObstacleHit);
    EXPECT_NEAR(FramesShaking(), 9, 1);  // twice as fast: 0.15 s
}

TEST_F(ShakeTest, JitterStaysWithinTheAmountAndReturnsExactly) {
    const glm::vec3 rest = cam->transform()->localPosition();
    shake->ShakeCamera(game::CameraShakeType::OnObstacleHit);
    bool moved = false;
    while (shake->shakeDuration > 0.0f) {
        engine.Frame(1.0 / 60.0);
        float off = glm::length(cam->transform()->localPosition() - rest);
        EXPECT_LE(off, 0.5f + 1e-5f);
        moved |= off > 0.0f;
    }
    EXPECT_TRUE(moved);
    engine.Frame(1.0 / 60.0);
    EXPECT_EQ(cam->transform()->localPosition(), rest);
}

TEST_F(ShakeTest, AKindWithoutARowChangesNothingAndTimeScaleZeroHoldsTheShake) {
    shake->ShakeCamera(game::CameraShakeType::OnPlayerHit);
    EXPECT_EQ(shake->shakeDuration, 0.0f);

    shake->ShakeCamera(game::CameraShakeType::OnObstacleHit);
    platform::Time::SetTimeScale(0.0f);
    for (int i = 0; i < 120; ++i) engine.Frame(1.0 / 60.0);
    EXPECT_FLOAT_EQ(shake->shakeDuration, 0.3f);  // frame time is 0: it never runs out
    platform::Time::SetTimeScale(1.0f);
    EXPECT_NEAR(FramesShaking(), 18, 1);
}

}  // namespace
