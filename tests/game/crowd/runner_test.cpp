// The runner on stacked platforms: forward motion, switching between faces, tracking and the drop,
// the follower trail and the knock-back, in a small level built in code.
#include <gtest/gtest.h>

#include <cmath>

#include "game/crowd/contact_table.h"
#include "game/input/swipe_input.h"
#include "game/runner/marker_manager.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/runtime/time.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

using flowtest::json;

// A platform box on the platform layer: centre height y, thickness 1, from z0 to z1.
json Platform(const std::string& name, float y, float z0, float z1, float thickness = 1.0f) {
    return {{"name", name},
            {"layer", 8},
            {"position", {0, y, (z0 + z1) / 2}},
            {"scale", {4, thickness, z1 - z0}},
            {"components", {{{"type", "BoxCollider"}}}}};
}

// The level of the switching examples: the body on the top face of a platform centred at height 2
// (face 2.5), a platform centred at 5 above it from z 5 to z 30, and a raised platform centred at 5
// from z 60 to z 70 whose top face ends over the lower one.
json RunnerLevel(const json& extraChildren = json::array()) {
    json level = flowtest::LevelTemplate(1, "Test", "Blue", 500, {});
    auto& children = level["children"];
    children[0] = Platform("StartPlatform", 2, -10, 400);
    children.push_back(Platform("Upper", 5, 5, 30));
    children.push_back(Platform("Raised", 5, 60, 70));
    for (auto& c : extraChildren) children.push_back(c);
    return level;
}

json RunnerPlayer(int indexCountGap = 3, int followers = 0, int poseCount = 6) {
    json crowd = json::array(
        {{{"name", "MainChar"},
          {"tag", "Ally"},
          {"components",
           {{{"type", "AllyCharController"}},
            {{"type", "MarkerManager"}},
            {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 0.9, 0}}, {"size", {0.6, 1.8, 0.6}}}}}}});
    for (int i = 0; i < followers; ++i)
        crowd.push_back({{"name", "Follower_" + std::to_string(i)},
                         {"components", {{{"type", "AllyCharController"}}, {{"type", "MarkerManager"}}}}});
    json poses = json::array(), labels = json::array(), camPoses = json::array(), scorePoses = json::array();
    for (int i = 0; i < poseCount; ++i) {
        poses.push_back({{"name", "Pose_" + std::to_string(i)}, {"position", {0, 2 * i, -8}}});
        labels.push_back({{"name", "Pose_" + std::to_string(i)}, {"position", {0, i, 0}}});
        camPoses.push_back("Player/CamPoses/Pose_" + std::to_string(i));
        scorePoses.push_back("Player/ScorePoses/Pose_" + std::to_string(i));
    }
    return {{"name", "Player"},
            {"position", {0, 2.5, 0}},
            {"components",
             {{{"type", "PlayerController"},
               {"_CamParent", "Player/CamRig"},
               {"_CamShake", "Player/CamRig/Camera"},
               {"_PlatformLayer", 256},
               {"_Character", "Player/Crowd"},
               {"_CharWidth", 0.6},
               {"_CamPoses", camPoses},
               {"_ScorePoses", scorePoses},
               {"_CurrentCharPosIndex", 1},
               {"indexCountGap", indexCountGap},
               {"_MainChar", "Player/Crowd/MainChar"},
               {"_PlayerCount", "Player/CountHolder/Count"},
               {"_AllyParent", "Player/Crowd"}},
              {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}}}},
            {"children",
             {{{"name", "Crowd"}, {"children", crowd}},
              {{"name", "CamRig"},
               {"children",
                {{{"name", "Camera"},
                  {"components",
                   {{{"type", "CameraShake"},
                     {"CamShakeList", {{{"_Type", "OnObstacleHit"}, {"_CamShakeSO", {{"shakeDuration", 0.3}}}}}}}}}}}}},
              {{"name", "CamPoses"}, {"children", poses}},
              {{"name", "CountHolder"}, {"children", {{{"name", "Count"}, {"components", {{{"type", "Text"}}}}}}}},
              {{"name", "ScorePoses"}, {"children", labels}}}}};
}

class RunnerTest : public flowtest::FlowTest {
protected:
    void LoadRunner(const json& level = RunnerLevel(), const json& player = RunnerPlayer()) {
        json scene = flowtest::SessionScene(json::array({level}));
        for (auto& o : scene["objects"])
            if (o["name"] == "Player") o = player;
        scene["objects"].push_back({{"name", "SwipeInput"}, {"components", {{{"type", "SwipeInput"}}}}});
        Load(scene);
    }
    // Starts the run with the slide tutorial done, so every swipe counts.
    void StartRun() {
        settings.SetInt(game::DataStrings::tutorial, 1);
        session().StartGame();
    }
    platform::Transform* body() { return player().motion().character->transform(); }
    platform::Transform* root() { return player().transform(); }
    int Steps() const { return static_cast<int>(engine->fixedStepCount()); }
    // Runs frames until the switch lock is over.
    void Settle() { RunSeconds(1.1); }
    std::vector<std::string> SwitchKinds() {
        std::vector<std::string> out;
        for (auto& line : traceLines)
            if (line.value("ev", "") == "switch") out.push_back(line.value("kind", ""));
        return out;
    }
    void SetUp() override {
        flowtest::FlowTest::SetUp();
        platform::Trace::SetSink([this](const platform::Trace::Line& l) { traceLines.push_back(l); });
    }
    void TearDown() override {
        platform::Trace::SetSink(nullptr);
        flowtest::FlowTest::TearDown();
    }
    std::vector<nlohmann::ordered_json> traceLines;
};

TEST_F(RunnerTest, AdvancesATenthPerStepOnlyInPlayAndTwiceThatAfterTheFinish) {
    LoadRunner();
    const float z0 = root()->position().z;
    RunSeconds(1.0);
    EXPECT_EQ(root()->position().z, z0);  // idle: no motion
    auto* trail = player().crowd().mainChar->GetComponent<game::MarkerManager>();
    EXPECT_EQ(trail->markerList.size(), 0);  // and no trail

    StartRun();
    long before = engine->fixedStepCount();
    float zBefore = root()->position().z;
    Frame(6);  // five fixed steps at 60 frames a second
    const long steps = engine->fixedStepCount() - before;
    EXPECT_NEAR(root()->position().z - zBefore, 0.1f * steps, 1e-4f);
    EXPECT_EQ(trail->markerList.size(), steps);

    player().motion().finishLineReached = true;
    player().motion().forwardSpeed *= 2.0f;
    before = engine->fixedStepCount();
    zBefore = root()->position().z;
    Frame(6);
    EXPECT_NEAR(root()->position().z - zBefore, 0.2f * (engine->fixedStepCount() - before), 1e-4f);
}

TEST_F(RunnerTest, JumpUpClimbUpAndClimbDownReachTheFacesWithExactRotations) {
    LoadRunner();
    StartRun();
    RunSeconds(1.0);  // z about 5: under the upper platform's start, with the cast ahead inside it
    game::SwipeInput::OnSwipeUp.Raise();
    EXPECT_TRUE(player().motion().switchingPos);
    EXPECT_FALSE(player().motion().isAbovePlatform);
    EXPECT_EQ(player().motion().currentCharPosIndex, 2);
    Settle();
    EXPECT_NEAR(body()->position().y, 4.5f, 1e-4f);

    game::SwipeInput::OnSwipeUp.Raise();  // climb around the edge onto the top
    const float T = player().motion().switchAnimTime;
    RunSeconds(T + 0.05);
    EXPECT_NEAR(body()->position().y, 5.5f, 1e-4f);
    EXPECT_EQ(body()->eulerAngles(), glm::vec3(0.0f));
    EXPECT_TRUE(player().motion().isAbovePlatform);
    EXPECT_EQ(player().motion().currentCharPosIndex, 3);
    Settle();

    game::SwipeInput::OnSwipeDown.Raise();  // and back under it
    RunSeconds(T + 0.05);
    EXPECT_NEAR(body()->position().y, 4.5f, 1e-4f);
    EXPECT_NEAR(body()->eulerAngles().z, 180.0f, 1e-3f);
    EXPECT_NEAR(body()->eulerAngles().x, 0.0f, 1e-3f);
    EXPECT_EQ(player().motion().currentCharPosIndex, 2);
    EXPECT_EQ(SwitchKinds(), (std::vector<std::string>{"jump_up", "climb_up", "climb_down"}));
}

// The half turn outlasts the switch lock, so the next switch can start while the body is still
// turning; it must start its own turn from the face the body is on, or the body runs on tilted.
TEST_F(RunnerTest, ASwitchDuringTheLastHalfTurnStillLandsUpright) {
    LoadRunner();
    StartRun();
    RunSeconds(1.0);
    game::SwipeInput::OnSwipeUp.Raise();  // jump up: half a turn over a second
    RunSeconds(player().motion().switchAnimTime + 0.1);
    ASSERT_FALSE(player().motion().switchingPos);
    game::SwipeInput::OnSwipeDown.Raise();  // drop back down while that turn still runs
    RunSeconds(player().motion().rotSwitchTime + 0.1);
    ASSERT_EQ(SwitchKinds(), (std::vector<std::string>{"jump_up", "drop_down"}));
    const glm::quat r = body()->rotation();
    EXPECT_NEAR(std::abs(r.w), 1.0f, 1e-4f) << "body left turned by " << glm::degrees(2.0f * std::acos(std::abs(r.w)));
}

TEST_F(RunnerTest, ASecondSwipeWithinTheSwitchTimeIsIgnoredAndSidewaysSwipesDoNothing) {
    LoadRunner();
    StartRun();
    RunSeconds(1.0);
    game::SwipeInput::OnSwipeUp.Raise();
    RunSeconds(player().motion().switchAnimTime * 0.5);
    game::SwipeInput::OnSwipeUp.Raise();
    game::SwipeInput::OnSwipeLeft.Raise();
    game::SwipeInput::OnSwipeRight.Raise();
    Settle();
    EXPECT_EQ(SwitchKinds(), std::vector<std::string>{"jump_up"});
    EXPECT_EQ(player().motion().currentCharPosIndex, 2);
}

TEST_F(RunnerTest, TheBodyDropsWhereTheUpperPlatformEndsAndFallsOffARaisedTopThatEnds) {
    LoadRunner();
    StartRun();
    RunSeconds(1.0);
    game::SwipeInput::OnSwipeUp.Raise();  // under the upper platform, which ends at z 30
    RunSeconds(6.0);                      // z about 35
    ASSERT_EQ(SwitchKinds(), (std::vector<std::string>{"jump_up", "drop_down"}));
    Settle();
    EXPECT_NEAR(body()->position().y, 2.5f, 1e-4f);
    EXPECT_TRUE(player().motion().isAbovePlatform);

    // Under the raised platform (z 60 to 70), up onto its top, then off its end: a fall to the face below.
    while (root()->position().z < 58.0f) Frame();
    game::SwipeInput::OnSwipeUp.Raise();
    Settle();
    game::SwipeInput::OnSwipeUp.Raise();
    while (root()->position().z < 75.0f) Frame();
    Settle();
    EXPECT_EQ(SwitchKinds(), (std::vector<std::string>{"jump_up", "drop_down", "jump_up", "climb_up", "fall"}));
    EXPECT_NEAR(body()->position().y, 2.5f, 1e-3f);
    EXPECT_EQ(player().motion().currentPlatform.Get(), activeLevel()->transform()->Find("StartPlatform")->gameObject());
}

// Every face has the pose of its height tier, however the body got there: a fall off a raised top
// skips that platform's underside, a jump from the ground to a high underside skips the raised tier,
// and a fall that follows a climb at once lands where it lands. Counting one pose a switch would leave
// the ground on pose 2, and would give a high platform reached from the ground the raised one's pose,
// whose camera looks at it from the wrong height.
TEST_F(RunnerTest, AFallOrDropTakesThePoseOfTheFaceItLandsOn) {
    // Besides the fixture's platforms: a high one (faces 8 and 9) from z 100 to 130, and where it ends
    // a raised one (faces 4.5 and 5.5) from z 130 to 160.
    const json more = json::array({Platform("High", 8.5f, 100, 130), Platform("Middle", 5, 130, 160)});
    struct Case {
        const char* name;
        std::vector<std::pair<float, bool>> swipes;  // at which z, up (true) or down
        float until;
        std::vector<std::string> kinds;
        std::vector<int> poses;
    };
    const Case cases[] = {
        {"off a raised top to the ground", {{58, true}, {62, true}}, 78, {"jump_up", "climb_up", "fall"}, {2, 3, 1}},
        {"off a raised underside to the ground", {{58, true}}, 78, {"jump_up", "drop_down"}, {2, 1}},
        {"off a high top onto a raised top, then to the ground",
         {{100, true}, {104, true}},
         168,
         {"jump_up", "climb_up", "fall", "fall"},
         {4, 5, 3, 1}},
        {"off a high underside onto a raised top", {{100, true}}, 138, {"jump_up", "drop_down"}, {4, 3}},
        {"a climb onto a top that ends under it, then the fall",
         {{58, true}, {68.5f, true}},
         78,
         {"jump_up", "climb_up", "fall"},
         {2, 3, 1}},
        {"a climb down under a top that ends, then the drop",
         {{58, true}, {62, true}, {68.5f, false}},
         78,
         {"jump_up", "climb_up", "climb_down", "drop_down"},
         {2, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        traceLines.clear();
        LoadRunner(RunnerLevel(more));
        StartRun();
        size_t next = 0;
        while (root()->position().z < c.until) {
            if (next < c.swipes.size() && root()->position().z >= c.swipes[next].first) {
                if (c.swipes[next].second)
                    game::SwipeInput::OnSwipeUp.Raise();
                else
                    game::SwipeInput::OnSwipeDown.Raise();
                ++next;
            }
            Frame();
        }
        Settle();
        std::vector<int> poses;
        for (auto& line : traceLines)
            if (line.value("ev", "") == "switch") poses.push_back(line.value("pose", -9));
        EXPECT_EQ(SwitchKinds(), c.kinds);
        EXPECT_EQ(poses, c.poses);
        EXPECT_EQ(player().motion().currentCharPosIndex, c.poses.back());
        const std::string pose = "Pose_" + std::to_string(c.poses.back());
        EXPECT_EQ(Find("Player/CamRig")->transform()->localPosition(),
                  Find("Player/CamPoses/" + pose)->transform()->localPosition());
        EXPECT_EQ(log.Count(platform::LogLevel::Warning, "has no camera or label pose"), 0);
    }
}

// An underside is watched from below at another pitch: the rig turns to a turned pose's rotation over
// the second it takes to move there, and back when the next pose is unturned.
TEST_F(RunnerTest, TheRigTurnsToATurnedPoseOverTheSecondItMoves) {
    json turned = RunnerPlayer();
    turned["children"][2]["children"][2]["rotation"] = {-20, 0, 0};  // Player/CamPoses/Pose_2
    LoadRunner(RunnerLevel(), turned);
    StartRun();
    RunSeconds(1.2);  // z 6: under the upper platform
    platform::Transform* rig = Find("Player/CamRig")->transform();
    auto pitch = [rig] { return std::remainder(rig->localEulerAngles().x, 360.0f); };
    const float pitch0 = pitch();
    game::SwipeInput::OnSwipeUp.Raise();
    ASSERT_EQ(player().motion().currentCharPosIndex, 2);
    RunSeconds(0.5);
    const float halfway = pitch();
    EXPECT_LT(halfway, pitch0 - 5.0f);
    EXPECT_GT(halfway, -19.5f);
    RunSeconds(0.6);
    EXPECT_NEAR(pitch(), -20.0f, 1e-3f);
    EXPECT_EQ(rig->localPosition(), Find("Player/CamPoses/Pose_2")->transform()->localPosition());
    game::SwipeInput::OnSwipeDown.Raise();  // drops back onto the start platform's top: pose 1, unturned
    ASSERT_EQ(player().motion().currentCharPosIndex, 1);
    RunSeconds(1.1);
    EXPECT_NEAR(pitch(), 0.0f, 1e-3f);
}

TEST_F(RunnerTest, NoPlatformAboveMeansNoSwitchNoLockAndNoPoseChange) {
    LoadRunner();
    StartRun();
    RunSeconds(8.0);  // z about 37: nothing overhead
    game::SwipeInput::OnSwipeUp.Raise();
    EXPECT_FALSE(player().motion().switchingPos);
    EXPECT_EQ(player().motion().currentCharPosIndex, 1);
    EXPECT_TRUE(SwitchKinds().empty());
}

TEST_F(RunnerTest, TheFirstLevelsTutorialLetsOnlyTheExpectedSwipeThrough) {
    // Level 1 with the tutorial not done: at steps 1 and 2 only the swipe a step expects counts; at
    // step 3 or 4 only the direction opposite to an expected one is blocked.
    struct Case {
        int step;
        bool upExpected, downExpected;
        bool swipeUp;
        bool switches;
    };
    const Case cases[] = {
        {1, false, false, true, false}, {2, false, false, true, false}, {2, true, false, true, true},
        {1, false, true, true, false},  {3, false, false, true, true},  {4, false, true, true, false},
    };
    for (const Case& c : cases) {
        traceLines.clear();
        LoadRunner();
        ASSERT_EQ(levels().externalLevel, 1);
        session().StartGame();
        RunSeconds(1.0);
        game::UIManager& hud = ui();
        hud.SetSlideTutCount(c.step);
        player().motion().swipeUpTut = c.upExpected;
        player().motion().swipeDownTut = c.downExpected;
        if (c.swipeUp)
            game::SwipeInput::OnSwipeUp.Raise();
        else
            game::SwipeInput::OnSwipeDown.Raise();
        EXPECT_EQ(!SwitchKinds().empty(), c.switches) << "step " << c.step;
        if (c.upExpected && c.switches) {
            EXPECT_FALSE(player().motion().swipeUpTut);
            EXPECT_EQ(hud.SlideTutCount(), c.step + 1);  // the step was completed
        }
    }
}

TEST_F(RunnerTest, FollowersStandOnTheLeadersTrailOrStraightBehindIt) {
    LoadRunner(RunnerLevel(), RunnerPlayer(3, 3));
    auto& p = player();
    // Three followers joined in the roster.
    for (auto* c : Find("Player/Crowd")->GetComponentsInChildren<game::AllyCharController>())
        if (c != p.crowd().mainChar.Get()) p.crowd().allyChars.push_back(c);
    auto* trail = p.crowd().mainChar->GetComponent<game::MarkerManager>();
    trail->markerList.clear();
    for (int i = 0; i < 10; ++i)
        trail->markerList.push_back({{0.0f, 2.5f, static_cast<float>(i)}, {1.0f, 0.0f, 0.0f, 0.0f}});
    p.SnakeLikeMovement();
    EXPECT_EQ(p.crowd().allyChars[1]->transform()->position().z, 7.0f);  // k = 3: index 10 - 3
    EXPECT_EQ(p.crowd().allyChars[2]->transform()->position().z, 4.0f);  // k = 6
    // k = 9: 9 + 1 is not below 10, so straight behind the leader by three widths.
    const glm::vec3 lead = p.crowd().mainChar->transform()->position();
    EXPECT_NEAR(p.crowd().allyChars[3]->transform()->position().z, lead.z - 3 * 0.6f, 1e-5f);
}

// Followers' transforms are kept between steps by roster place: a member that takes another's place
// is the one that moves there.
TEST_F(RunnerTest, AMemberMovedToAnotherPlaceInTheRosterIsPlacedThere) {
    LoadRunner(RunnerLevel(), RunnerPlayer(3, 3));
    auto& p = player();
    for (auto* c : Find("Player/Crowd")->GetComponentsInChildren<game::AllyCharController>())
        if (c != p.crowd().mainChar.Get()) p.crowd().allyChars.push_back(c);
    auto* trail = p.crowd().mainChar->GetComponent<game::MarkerManager>();
    trail->markerList.clear();
    for (int i = 0; i < 10; ++i)
        trail->markerList.push_back({{0.0f, 2.5f, static_cast<float>(i)}, {1.0f, 0.0f, 0.0f, 0.0f}});
    p.SnakeLikeMovement();
    std::swap(p.crowd().allyChars[1], p.crowd().allyChars[3]);
    trail->markerList.push_back({{0.0f, 2.5f, 20.0f}, {1.0f, 0.0f, 0.0f, 0.0f}});
    p.SnakeLikeMovement();
    EXPECT_EQ(p.crowd().allyChars[1]->transform()->position().z, 8.0f);  // index 11 - 3
    EXPECT_EQ(p.crowd().allyChars[2]->transform()->position().z, 5.0f);
    EXPECT_EQ(p.crowd().allyChars[3]->transform()->position().z, 2.0f);  // k = 9 now fits: index 11 - 9
}

// Past the finish line a follower the trail does not reach glides toward its spot behind the leader,
// its glide and turn started again every step: those two are replaced, nothing else of it is ended.
TEST_F(RunnerTest, PastTheFinishAFollowerBeyondTheTrailRestartsOnlyItsOwnGlide) {
    LoadRunner(RunnerLevel(), RunnerPlayer(100, 3));  // follower 3 would need 301 marks: never on the trail
    auto& p = player();
    for (auto* c : Find("Player/Crowd")->GetComponentsInChildren<game::AllyCharController>())
        if (c != p.crowd().mainChar.Get()) p.crowd().allyChars.push_back(c);
    StartRun();
    RunSeconds(0.5);
    p.motion().finishLineReached = true;
    platform::Transform* last = p.crowd().allyChars[3]->transform();
    const float z0 = last->position().z;
    platform::Tween pulse = platform::Tweens::Scale(last, 1.2f, 2.0f);
    RunSeconds(1.0);
    EXPECT_TRUE(pulse.IsActive());
    EXPECT_GT(last->localScale().x, 1.0f);
    EXPECT_GT(last->position().z, z0 + 1.0f);  // gliding after the leader
    EXPECT_LT(last->position().z, root()->position().z - 3 * 0.6f + 1e-3f);
    EXPECT_EQ(platform::Tweens::Kill(last), 3);  // the pulse, one glide, one turn
}

TEST_F(RunnerTest, ABlockerEnteredOnceStartsOneKnockBackOfFiftyMarksInSeventeenWaits) {
    json blocker = {{"name", "Blocker"},
                    {"tag", "Blocker"},
                    {"position", {0, 3.4, 30}},
                    {"components", {{{"type", "BoxCollider"}, {"size", {4, 2, 0.5}}}}}};
    LoadRunner(RunnerLevel(json::array({blocker})));
    StartRun();
    // 30 units at 0.1 a step: the main character meets the blocker after about 297 steps.
    while (root()->position().z < 29.0f) Frame();
    const float zBefore = root()->position().z + 1.0f;  // about where the contact happens
    while (!player().motion().obstacleFreeze) Frame();
    const long waitsStart = engine->fixedStepCount();
    int knockbacks = 0;
    for (auto& line : traceLines)
        if (line.value("ev", "") == "knockback") {
            ++knockbacks;
            EXPECT_EQ(line.value("n", 0), 50);
            EXPECT_NEAR(line.value("zBack", 0.0), 4.9, 0.01);  // 49 marks of 0.1
        }
    EXPECT_EQ(knockbacks, 1);
    // At 50 frames a second each wait of one step is one frame: 17 waits of rewind (0.34 s), then the
    // pause's 0.05 s and 0.25 s. Two marks a wait instead of three would take 25 waits (0.5 s).
    while (player().motion().stopRecording) engine->Frame(0.02);
    const double held = (engine->fixedStepCount() - waitsStart) * 0.02;
    EXPECT_NEAR(held, 0.34 + 0.05 + 0.25, 0.05);
    EXPECT_LT(root()->position().z, zBefore - 4.0f);
}

// A knock-back takes the crowd back to one of the two faces of the latest switch, the one its trail
// was on a rewind ago; the body, the leader and everything that tracks the face land there together,
// and a switch under way is cancelled. Moving the leader alone left the crowd on one face and the body
// (so the camera, the tracking and the next switch) on the other.
TEST_F(RunnerTest, AKnockBackNearASwitchPutsBodyLeaderAndFaceBackTogether) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, bool>> swipes;  // at which z, up (true) or down
        float blockerZ;
        float y;  // the face the crowd ends on
        bool above;
        const char* platform;
        int pose;
    };
    const Case cases[] = {
        {"a jump up met mid-way", {{20, true}}, 21.5f, 2.5f, true, "StartPlatform", 1},
        {"just after a jump up", {{20, true}}, 24, 2.5f, true, "StartPlatform", 1},
        {"long after a jump up", {{8, true}}, 25, 4.5f, false, "Upper", 2},
        {"just after a drop down", {{8, true}, {20, false}}, 22, 4.5f, false, "Upper", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json blocker = {{"name", "Blocker"},
                        {"tag", "Blocker"},
                        {"position", {0, 3.4, c.blockerZ}},
                        {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {4, 2, 0.5}}}}}};
        LoadRunner(RunnerLevel(json::array({blocker})));
        StartRun();
        size_t next = 0;
        while (!player().motion().stopRecording) {
            if (next < c.swipes.size() && root()->position().z >= c.swipes[next].first) {
                if (c.swipes[next].second)
                    game::SwipeInput::OnSwipeUp.Raise();
                else
                    game::SwipeInput::OnSwipeDown.Raise();
                ++next;
            }
            Frame();
            ASSERT_LT(root()->position().z, c.blockerZ + 5) << "no knock-back";
        }
        ASSERT_EQ(next, c.swipes.size());
        while (player().motion().stopRecording) Frame();
        RunSeconds(0.2);
        // The blocker is in the way again; what is asked is where the crowd stands once thrown back.
        const platform::Transform* lead = player().crowd().mainChar->transform();
        EXPECT_NEAR(body()->position().y, c.y, 1e-4f);
        EXPECT_NEAR(body()->localPosition().x, 0.0f, 1e-4f);
        EXPECT_NEAR(glm::distance(lead->localPosition(), player().leaderRestPlace()), 0.0f, 1e-4f);
        EXPECT_NEAR(lead->position().y, c.y, 1e-4f);
        EXPECT_EQ((lead->rotation() * glm::vec3(0, 1, 0)).y > 0, c.above);
        EXPECT_EQ(player().motion().isAbovePlatform, c.above);
        EXPECT_EQ(player().motion().currentPlatform->name, c.platform);
        EXPECT_FALSE(player().motion().switchingPos);
        EXPECT_EQ(player().motion().currentCharPosIndex, c.pose);
        RunSeconds(1.0);
        EXPECT_EQ(Find("Player/CamRig")->transform()->localPosition(),
                  Find("Player/CamPoses/Pose_" + std::to_string(c.pose))->transform()->localPosition());
    }
}

// Bounced by a blocker it never passes, the crowd's leader keeps its place on the body, and the root
// comes back to the same place every time instead of creeping backwards.
TEST_F(RunnerTest, RepeatedKnockBacksKeepTheLeaderOnItsBody) {
    json blocker = {{"name", "Blocker"},
                    {"tag", "Blocker"},
                    {"position", {0, 3.4, 20}},
                    {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {4, 2, 0.5}}}}}};
    LoadRunner(RunnerLevel(json::array({blocker})));
    StartRun();
    std::vector<float> thrownTo;
    for (int hit = 1; hit < game::ContactTable::kKnockbacksToFail; ++hit) {
        while (!player().motion().stopRecording) Frame();
        while (player().motion().stopRecording) Frame();
        thrownTo.push_back(root()->position().z);
        EXPECT_NEAR(glm::distance(player().crowd().mainChar->transform()->localPosition(), player().leaderRestPlace()),
                    0.0f, 1e-4f);
    }
    for (float z : thrownTo) EXPECT_NEAR(z, thrownTo.front(), 0.15f);
    // The next one ends the run: the crowd falls there and nothing is thrown back any more.
    for (int frame = 0; frame < 600 && player().crowd().GetAllyCount() > 0; ++frame) Frame();
    EXPECT_EQ(player().crowd().GetAllyCount(), 0);
    EXPECT_FALSE(player().motion().stopRecording);
}

TEST_F(RunnerTest, AKnockBackEarlyInTheRunRewindsOverTheMarksThereAre) {
    LoadRunner();
    StartRun();
    Frame(12);  // ten marks
    auto* trail = player().crowd().mainChar->GetComponent<game::MarkerManager>();
    const int marks = trail->markerList.size();
    ASSERT_GT(marks, 2);
    ASSERT_LT(marks, 51);
    const float z = root()->position().z;
    player().StartCoroutine(player().KnockbackPlayer());
    while (player().motion().stopRecording) Frame();
    EXPECT_LT(root()->position().z, z);  // it went back as far as the trail reached, without a crash
    EXPECT_GE(root()->position().z, -0.01f);
}

TEST_F(RunnerTest, SettingsThatBreakTheKnockBackAreContentErrors) {
    struct Case {
        const char* key;
        double value;
        const char* message;
    };
    const Case cases[] = {{"_KnockbackDist", 300, "_KnockbackDist"},
                          {"_ObstacleFreezeTime", 0.01, "_ObstacleFreezeTime"},
                          {"indexCountGap", 0, "indexCountGap"}};
    for (const Case& c : cases) {
        json player = RunnerPlayer();
        player["components"][0][c.key] = c.value;
        json scene = flowtest::SessionScene(json::array({RunnerLevel()}));
        for (auto& o : scene["objects"])
            if (o["name"] == "Player") o = player;
        WriteScene("Broken", scene);
        std::string error;
        EXPECT_FALSE(engine->LoadSceneNow("Broken", &error)) << c.key;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find("/objects/"), std::string::npos) << error;
    }
}

TEST_F(RunnerTest, APoseIndexBeyondTheListsUsesTheNearestPoseAndWarnsOnce) {
    // Four poses for three tiers of faces: the high platform's underside (4) and top (5) have none.
    LoadRunner(RunnerLevel(json::array({Platform("High", 8.5f, 100, 130)})), RunnerPlayer(3, 0, 4));
    StartRun();
    while (root()->position().z < 100.0f) Frame();
    game::SwipeInput::OnSwipeUp.Raise();  // jump up to the high underside
    Settle();
    EXPECT_EQ(player().motion().currentCharPosIndex, 4);
    game::SwipeInput::OnSwipeUp.Raise();  // climb onto its top
    Settle();
    EXPECT_EQ(player().motion().currentCharPosIndex, 5);
    EXPECT_EQ(Find("Player/CamRig")->transform()->localPosition(),
              Find("Player/CamPoses/Pose_3")->transform()->localPosition());
    EXPECT_EQ(log.Count(platform::LogLevel::Warning, "has no camera or label pose"), 1);
}

TEST_F(RunnerTest, ASwipeStartsItsSwitchInTheFrameOfTheTouchThatCompletesIt) {
    LoadRunner();
    StartRun();
    RunSeconds(1.0);
    const glm::vec2 centre(platform::Input::screenWidth() * 0.5f, platform::Input::screenHeight() * 0.5f);
    const float w = static_cast<float>(platform::Input::screenWidth());
    platform::Input::Push({platform::InputEvent::Kind::TouchDown, centre});
    Frame();
    platform::Input::Push({platform::InputEvent::Kind::TouchMove, centre - glm::vec2(0, 0.075f * w)});
    Frame();
    EXPECT_FALSE(player().motion().switchingPos);
    platform::Input::Push({platform::InputEvent::Kind::TouchMove, centre - glm::vec2(0, 0.15f * w)});
    Frame();
    EXPECT_TRUE(player().motion().switchingPos);  // this same frame
    EXPECT_EQ(SwitchKinds(), std::vector<std::string>{"jump_up"});
}

}  // namespace
