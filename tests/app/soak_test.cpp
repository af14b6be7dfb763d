// The soak: its checker catches each broken invariant on a small world, a short soak over the shipped
// levels is clean, and a run saved from the middle of a soak replays in a fresh process to the trace it
// had inside the soak (so nothing one run leaves behind reaches the next).
#include "app/invariants.h"
#include "app/soak.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/replay.h"
#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/dressing/occluder_fade.h"
#include "game/finish/bonus_tile.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/register_components.h"
#include "game/runner/marker_manager.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/runtime/engine.h"
#include "platform/services/settings.h"
#include "platform/tween/tween.h"
#include "platform/ui/text.h"
#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;
using app::InvariantChecker;
using nlohmann::ordered_json;

// A runner with a crowd of three and its count label, in a bare engine with a memory-only store.
class CheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::RegisterComponents();
        platform::Settings::Install(&settings);
        engine = std::make_unique<platform::Engine>();
        platform::Scene& scene = engine->ActiveScene();
        player = scene.CreateObject("Runner")->AddComponent<game::PlayerController>();
        for (const char* name : {"MainChar", "Ally_1", "Ally_2"}) {
            platform::GameObject* o = scene.CreateObject(name);
            o->AddComponent<game::MarkerManager>();
            members.push_back(o->AddComponent<game::AllyCharController>());
        }
        label = scene.CreateObject("Count")->AddComponent<platform::Text>();
        player->crowd().playerCount = label;
        player->crowd().allyChars.assign(members.begin(), members.end());
        label->text = "3";
    }
    void TearDown() override {
        engine.reset();
        platform::Settings::Install(nullptr);
    }
    static ordered_json Line(const std::string& ev, ordered_json fields = ordered_json::object()) {
        fields["ev"] = ev;
        return fields;
    }

    platform::SettingsStore settings;
    std::unique_ptr<platform::Engine> engine;
    game::PlayerController* player = nullptr;
    std::vector<game::AllyCharController*> members;
    platform::Text* label = nullptr;
};

TEST_F(CheckerTest, ACleanCrowdPassesAndEachFaultIsNamed) {
    InvariantChecker checker;
    EXPECT_EQ(checker.AfterFrame(), "");

    // A member listed twice.
    player->crowd().allyChars.emplace_back(members[1]);
    EXPECT_NE(InvariantChecker::CheckRoster(*player).find("roster: Ally_1 is in the crowd twice"), std::string::npos)
        << InvariantChecker::CheckRoster(*player);
    EXPECT_NE(checker.AfterFrame().find("roster"), std::string::npos);
    // The first fault stays the run's fault.
    settings.SetInt("Money", -1);
    EXPECT_NE(checker.AfterFrame().find("roster"), std::string::npos);
    settings.SetInt("Money", 0);
    player->crowd().allyChars.pop_back();

    // The count label: off by one, or not a number, is a fault; while it counts, or with no crowd, it is not.
    for (const std::string text : {"2", "4", "", "3 "}) {
        SCOPED_TRACE(text);
        label->text = text;
        EXPECT_NE(InvariantChecker::CheckCountLabel(*player).find("count label"), std::string::npos);
    }
    label->text = "2";
    platform::Tweens::Count(
        2, 3, 0.2f, [](int) {}, label);
    EXPECT_EQ(InvariantChecker::CheckCountLabel(*player), "");
    platform::Tweens::Kill(label);
    EXPECT_NE(InvariantChecker::CheckCountLabel(*player), "");
    player->crowd().allyChars.clear();
    EXPECT_EQ(InvariantChecker::CheckCountLabel(*player), "");

    // The balance.
    EXPECT_EQ(InvariantChecker::CheckBalance(), "");
    settings.SetInt("Money", -1);
    EXPECT_EQ(InvariantChecker::CheckBalance(), "balance: the stored Money is -1");

    // The trails, full ones included.
    game::MarkerManager* trail = members[0]->GetComponent<game::MarkerManager>();
    for (int i = 0; i < 1000; ++i) trail->UpdateMarkerList();
    EXPECT_EQ(InvariantChecker::CheckTrails(engine->ActiveScene()), "");
}

TEST_F(CheckerTest, SessionStateMovesOnlyAlongTheSessionsTransitions) {
    struct Case {
        std::vector<std::string> moves;  // state names; "scene" for a scene load
        std::string fault;               // empty: allowed
    };
    const Case cases[] = {
        {{"Gameplay", "Completed"}, ""},
        {{"Gameplay", "Failed"}, ""},
        {{"Gameplay", "Completed", "Failed", "Completed"}, ""},  // failing during the completion routine and after
        {{"Gameplay", "Failed", "scene", "Gameplay"}, ""},       // a reload starts again at Idle
        {{"Gameplay", "Idle"}, "moved from Gameplay to Idle"},
        {{"Gameplay", "Completed", "Gameplay"}, "moved from Completed to Gameplay"},
        {{"Gameplay", "Gameplay"}, "moved from Gameplay to Gameplay"},
        {{"Completed"}, "moved from Idle to Completed"},
        {{"Gameplay", "Failed", "scene", "Failed"}, "moved from Idle to Failed"},
        {{"Paused"}, "unknown state 'Paused'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.moves));
        InvariantChecker checker;
        for (const std::string& move : c.moves)
            checker.OnTrace(move == "scene" ? Line("scene", {{"name", "Game"}}) : Line("state", {{"state", move}}));
        EXPECT_EQ(checker.fault().empty(), c.fault.empty()) << checker.fault();
        EXPECT_NE(checker.fault().find(c.fault), std::string::npos) << checker.fault();
    }

    // The session's own field, set past its setter.
    game::GameController* session = engine->ActiveScene().CreateObject("Session")->AddComponent<game::GameController>();
    InvariantChecker checker;
    EXPECT_EQ(checker.AfterFrame(), "");
    session->state = game::GameState::Failed;
    EXPECT_EQ(checker.AfterFrame(), "session state: the session holds Failed but its last move was to Idle");
}

TEST_F(CheckerTest, AnErrorInTheLogIsAFaultAndAWarningIsNot) {
    InvariantChecker checker;
    checker.OnTrace(Line("log", {{"level", "warning"}, {"msg", "a pose"}}));
    EXPECT_EQ(checker.fault(), "");
    checker.OnTrace(Line("log", {{"level", "error"}, {"msg", "no finish line"}}));
    EXPECT_EQ(checker.fault(), "error logged: no finish line");
}

// The runner of CheckerTest on a small level: the main character on the body, a ground from z 0 to 100
// (faces 0 and -1), a raised platform over its middle from z 40 to 60 (faces 3.5 and 2.5), both drawn
// opaque on the platform layer, and the camera on the runner behind and above it as the shipped rig
// has it.
class RunnerOnLevelTest : public CheckerTest {
protected:
    void SetUp() override {
        CheckerTest::SetUp();
        platform::Scene& scene = engine->ActiveScene();
        body = scene.CreateObject("Crowd", player->transform());
        members[0]->transform()->SetParent(body->transform(), false);
        player->motion().character = body;
        player->crowd().mainChar = members[0];
        player->motion().platformLayer = platform::LayerMaskOf(8);
        ground = Platform("Ground", {0, -0.5f, 50}, {4, 1, 100});
        raised = Platform("Raised", {0, 3, 50}, {4, 1, 20});
        platform::GameObject* rig = scene.CreateObject("Camera", player->transform());
        rig->transform()->SetLocalPosition({0, 6, -9});
        rig->transform()->SetLocalEulerAngles({22, 0, 0});
        camera = rig->AddComponent<platform::Camera>();
    }
    platform::MeshRenderer* Platform(const char* name, glm::vec3 at, glm::vec3 size) {
        platform::GameObject* o = engine->ActiveScene().CreateObject(name);
        o->SetLayer(8);
        o->transform()->SetPosition(at);
        o->AddComponent<platform::BoxCollider>()->SetSize(size);
        auto* r = o->AddComponent<platform::MeshRenderer>();
        auto m = std::make_shared<platform::Material>();
        m->mainColor = platform::Color{0.5f, 0.5f, 0.5f, 1.0f};
        r->SetSharedMaterial(m);
        return r;
    }
    // The root at z, the body at (x, y) on it, upright or upside down.
    void RunAt(float x, float y, float z, bool upsideDown = false) {
        player->transform()->SetPosition({0, 0, z});
        body->transform()->SetLocalPosition({x, y, 0});
        body->transform()->SetLocalEulerAngles({0, 0, upsideDown ? 180.0f : 0.0f});
        player->motion().isAbovePlatform = !upsideDown;
    }
    platform::Transform* main() { return members[0]->transform(); }
    std::string Picture() { return InvariantChecker::CheckLeaderInPicture(*player, *camera, {540, 960}); }

    platform::GameObject* body = nullptr;
    platform::MeshRenderer* ground = nullptr;
    platform::MeshRenderer* raised = nullptr;
    platform::Camera* camera = nullptr;
};

TEST_F(RunnerOnLevelTest, TheLeaderStaysOnItsPlaceOnTheBodyOnceNothingMovesIt) {
    struct Case {
        const char* what;
        glm::vec3 place;  // the main character's, on the body
        bool bodyUpsideDown, leaderTurned;
        double settledFor;
        std::string fault;  // empty: it holds
    };
    const Case cases[] = {
        {"at rest", {0, 0, 0}, false, false, 1.0, ""},
        {"a trail mark ahead after a knock-back", {0, 0, 0.1f}, false, false, 1.0, "0.10 from its place (0.00"},
        {"left on the ground under a body on a raised face", {0, 2.5f, 0.1f}, true, false, 1.0, "from its place"},
        {"within the slack", {0, 0, 0.04f}, false, false, 1.0, ""},
        {"while a switch may still move it", {0, 0, 0.1f}, false, false, 0.05, ""},
        {"upside down with the body", {0, 0, 0}, true, false, 1.0, ""},
        {"upright under the body turned upside down", {0, 0, 0}, true, true, 1.0, "runs upright"},
        {"upside down on a body that runs upright", {0, 0, 0}, false, true, 1.0, "runs upside down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunAt(0, 0, 10, c.bodyUpsideDown);
        main()->SetLocalPosition(c.place);
        main()->SetLocalEulerAngles({0, 0, c.leaderTurned ? 180.0f : 0.0f});
        const std::string fault = InvariantChecker::CheckLeaderOnBody(*player, {0, 0, 0}, c.settledFor);
        EXPECT_EQ(fault.empty(), c.fault.empty()) << fault;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        EXPECT_TRUE(fault.empty() || fault.rfind("leader on body: MainChar ", 0) == 0) << fault;
    }
    // Its resting place is where it stood when the run began, wherever the content put it.
    main()->SetLocalPosition({0.3f, 0, 0});
    main()->SetLocalEulerAngles({0, 0, 0});
    RunAt(0, 0, 10);
    EXPECT_EQ(InvariantChecker::CheckLeaderOnBody(*player, {0.3f, 0, 0}, 1.0), "");
    // A roster led by someone else says nothing about the main character.
    player->crowd().allyChars[0] = members[1];
    EXPECT_EQ(InvariantChecker::CheckLeaderOnBody(*player, {0, 0, 0}, 1.0), "");
}

TEST_F(RunnerOnLevelTest, TheLeaderRunsOnAFaceOfThePlatformsUnderOrOverIt) {
    struct Case {
        const char* what;
        glm::vec3 at;  // the leader's, in the world (root z, body x and y)
        double settledFor;
        std::string fault;
    };
    const Case cases[] = {
        {"on the ground", {0, 0, 10}, 1.0, ""},
        {"under the ground", {0, -1, 10}, 1.0, ""},
        {"on the raised platform", {0, 3.5f, 50}, 1.0, ""},
        {"under the raised platform", {0, 2.5f, 50}, 1.0, ""},
        {"at the edge a climb goes around", {2.05f, 0, 10}, 1.0, ""},
        {"off the side", {2.5f, 0, 10}, 1.0, "off the side of the track"},
        {"at a face's height where its platform has ended",
         {0, 2.5f, 20},
         1.0,
         "is at no face of the platforms there (Ground"},
        {"between faces once settled", {0, 1.2f, 50}, 1.0, "is at no face"},
        {"between faces during a switch", {0, 1.2f, 50}, 0.0, ""},
        {"above every face during a switch", {0, 5, 50}, 0.0, "outside the level's faces (-1.00 to 3.50)"},
        {"off the side during a switch", {-2.5f, 1, 50}, 0.0, "off the side"},
        {"past the end of the track", {0, 0, 130}, 1.0, "has no platform above or below it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunAt(c.at.x, c.at.y, c.at.z);
        const std::string fault = InvariantChecker::CheckOnTrack(*player, c.settledFor);
        EXPECT_EQ(fault.empty(), c.fault.empty()) << fault;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        EXPECT_TRUE(fault.empty() || fault.rfind("on the track: MainChar ", 0) == 0) << fault;
    }
}

TEST_F(RunnerOnLevelTest, TheLeaderIsInThePictureUnlessAnOpaquePlatformHidesIt) {
    RunAt(0, 0, 10);
    EXPECT_EQ(Picture(), "");

    // Out of the view: high above it, and behind the camera.
    RunAt(0, 20, 10);
    EXPECT_NE(
        Picture().find("the leader is in the picture: MainChar at (0.00, 20.00, 10.00) falls outside Camera's view"),
        std::string::npos)
        << Picture();
    RunAt(0, 0, 10);
    main()->SetLocalPosition({0, 0, -12});
    EXPECT_NE(Picture().find("falls outside"), std::string::npos) << Picture();
    main()->SetLocalPosition({0, 0, 0});
    // Turned on its side near the picture's edge, its middle out of it and its feet in, it still shows.
    RunAt(3, 0, 10);
    body->transform()->SetLocalEulerAngles({0, 0, -90});
    EXPECT_EQ(Picture(), "");
    RunAt(3.6f, 0, 10);
    body->transform()->SetLocalEulerAngles({0, 0, -90});
    EXPECT_NE(Picture().find("falls outside"), std::string::npos) << Picture();
    // Upside down at the top edge, its feet out of the picture and its middle in.
    RunAt(0, 7.6f, 10, true);
    EXPECT_EQ(Picture(), "");
    // Lying on its side as a drop lands, its middle on the face it lands on.
    RunAt(0, 0, 10);
    body->transform()->SetLocalEulerAngles({0, 0, 90});
    EXPECT_EQ(Picture(), "");

    // On the ground under the raised platform, the camera above it looks at the platform's top.
    RunAt(0, 0, 50);
    EXPECT_EQ(Picture(),
              "the leader is in the picture: Raised stands opaque between Camera at (0.00, 6.00, 41.00) and MainChar's "
              "middle (0.00, 0.90, 50.00)");
    // Upside down under it, the camera under it too, the crowd is seen.
    RunAt(0, 2.5f, 50, true);
    camera->transform()->SetLocalPosition({0, 2.2f, -7});
    EXPECT_EQ(Picture(), "");
    // From inside the platform nothing of it is drawn.
    RunAt(0, 0, 50);
    camera->transform()->SetLocalPosition({0, 3, -5});
    EXPECT_EQ(Picture(), "");

    // What the camera's occluder fade has made see-through hides nothing.
    camera->transform()->SetLocalPosition({0, 6, -9});
    player->motion().currentPlatform = ground->gameObject();
    camera->gameObject()->AddComponent<game::OccluderFade>();
    engine->Frame(1.0 / 60);
    EXPECT_TRUE(raised->sharedMaterial()->transparent());
    EXPECT_EQ(Picture(), "");
    // Nor what has no mesh switched on to draw.
    camera->gameObject()->SetActive(false);
    ASSERT_FALSE(raised->sharedMaterial()->transparent());
    camera->gameObject()->SetActive(true);
    camera->gameObject()->GetComponent<game::OccluderFade>()->SetEnabled(false);
    raised->SetEnabled(false);
    EXPECT_EQ(Picture(), "");
}

TEST_F(RunnerOnLevelTest, EveryLevelEndsPastItsTilesAndInTimeUnlessABlockerHoldsItBack) {
    InvariantChecker::LevelEnd end;
    end.lastTileZ = 200;
    end.longestSeconds = 90;
    end.playedSeconds = 30;
    struct Case {
        const char* what;
        float z;
        game::GameState state;
        double played, sinceKnockback;
        std::string fault;
    };
    const Case cases[] = {
        {"on the tiles", 205, game::GameState::Gameplay, 30, 100, ""},
        {"run on past the tiles", 211, game::GameState::Gameplay, 30, 100, "z 211.00, 11.00 past the last bonus tile"},
        {"past them, completed", 260, game::GameState::Completed, 30, 100, ""},
        {"past them, failed", 260, game::GameState::Failed, 30, 100, ""},
        {"out of time", 100, game::GameState::Gameplay, 90, 100, "played 90.0 s (a run takes at most 90.0)"},
        {"out of time, bounced off a blocker just now", 100, game::GameState::Gameplay, 95, 4.9, ""},
        {"out of time, the last bounce long ago", 100, game::GameState::Gameplay, 95, 5, "played 95.0 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunAt(0, 0, c.z);
        end.playedSeconds = c.played;
        end.sinceKnockback = c.sinceKnockback;
        const std::string fault = InvariantChecker::CheckLevelEnds(*player, c.state, end);
        EXPECT_EQ(fault.empty(), c.fault.empty()) << fault;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
        EXPECT_TRUE(fault.empty() || fault.rfind("every level ends: ", 0) == 0) << fault;
    }
}

// The checker measures the run from the session's move to Gameplay: the leader's resting place then,
// the level's finish line, last tile and the speed at the start, and the time played since, unpaused.
TEST_F(RunnerOnLevelTest, TheCheckerMeasuresTheRunFromItsStart) {
    platform::Scene& scene = engine->ActiveScene();
    game::GameController* session = scene.CreateObject("Session")->AddComponent<game::GameController>();
    platform::GameObject* levelObject = scene.CreateObject("Level");
    levelObject->SetActive(false);  // woken once it has its finish line
    auto* level = levelObject->AddComponent<game::LevelDetailScript>();
    level->finishLine = scene.CreateObject("FinishLine", levelObject->transform());
    level->finishLine->transform()->SetPosition({0, 0, 100});
    level->endSystem = scene.CreateObject("EndSystem", levelObject->transform());
    levelObject->SetActive(true);  // the end system goes to the finish line; the tiles, out of order, follow
    for (float z : {110.0f, 140.0f, 120.0f})
        scene.CreateObject("Bonus", level->endSystem->transform())
            ->AddComponent<game::BonusTile>()
            ->transform()
            ->SetPosition({0, 0, z});
    session->currentLevelInfo = level;
    player->motion().forwardSpeed = 10;  // a run takes at most 3 x 100 / 10 s
    main()->SetLocalPosition({0.3f, 0, 0});
    RunAt(0, 0, 0);

    InvariantChecker checker;
    auto play = [&](double seconds, float timeScale) {
        engine->SetTimeScale(timeScale);
        for (double t = 0; t < seconds - 1e-9 && checker.AfterFrame().empty(); t += 0.25) engine->Frame(0.25);
    };
    // Before the run, nothing holds the main character to a place.
    main()->SetLocalPosition({1, 0, 0});
    EXPECT_EQ(checker.AfterFrame(), "");
    main()->SetLocalPosition({0.3f, 0, 0});
    session->state = game::GameState::Gameplay;
    checker.OnTrace(Line("state", {{"state", "Gameplay"}}));
    play(10, 1.0f);
    EXPECT_EQ(checker.fault(), "");
    // Paused by the HUD (10 minutes: 6 s of game time) or stopped for a tutorial step, the run does not
    // count as played.
    play(600, 0.01f);
    play(1, 0.0f);
    play(19, 1.0f);
    EXPECT_EQ(checker.fault(), "");
    // A knock-back just before the run is out of time holds the fault back for 5 s.
    player->motion().stopRecording = true;
    play(0.25, 1.0f);
    player->motion().stopRecording = false;
    play(4.5, 1.0f);
    EXPECT_EQ(checker.fault(), "");
    play(1, 1.0f);
    EXPECT_NE(checker.fault().find("every level ends: the run has played 3"), std::string::npos) << checker.fault();

    // A run past the last tile of the three, and a leader off the place it started on, in a fresh run.
    for (const auto& [z, place, fault] :
         {std::tuple{149.0f, glm::vec3(0.3f, 0, 0), ""},
          std::tuple{151.0f, glm::vec3(0.3f, 0, 0), "past the last bonus tile"},
          std::tuple{10.0f, glm::vec3(0, 0, 0), "leader on body: MainChar stands at (0.00, 0.00, 0.00)"}}) {
        SCOPED_TRACE(z);
        checker = InvariantChecker();
        main()->SetLocalPosition({0.3f, 0, 0});
        checker.OnTrace(Line("state", {{"state", "Gameplay"}}));
        RunAt(0, 0, z);
        main()->SetLocalPosition(place);
        const std::string got = checker.AfterFrame();
        EXPECT_EQ(got.empty(), std::string(fault).empty()) << got;
        EXPECT_NE(got.find(fault), std::string::npos) << got;
    }
}

class SoakRun : public ::testing::Test {
protected:
    // Runs the binary; stdout and stderr (where the soak reports) are kept in `log`.
    int Flipcrowd(const std::vector<std::string>& args) {
        const testsupport::Exit exit = run.Run(args);
        log = exit.Output();
        return exit.code;
    }
    std::string Path(const std::string& name) const { return (run / name).string(); }
    testsupport::RunFolder run{"soak"};
    std::string log;
};

TEST_F(SoakRun, AShortSoakIsCleanAndItsLastRunReplaysAloneToTheSameTrace) {
    // Sanitizer builds run slower; fifteen runs still play every shipped level once, six of them guided.
    const int runs = 15;
    const int last = runs - 1;
    ASSERT_EQ(Flipcrowd({"soak", "--runs", std::to_string(runs), "--seed", "3", "--keep-run", std::to_string(last),
                         "--out", Path("out")}),
              0)
        << log;
    EXPECT_NE(log.find("soak: all 15 runs clean"), std::string::npos) << log;
    EXPECT_NE(log.find("soak: 15/15 runs"), std::string::npos) << log;
    EXPECT_NE(log.find("levels 1:1 2:1 3:1 4:1 5:1 6:1 7:1 8:1 9:1 10:1 11:1 12:1 13:1 14:1 15:1,"), std::string::npos)
        << log;

    const fs::path kept = run / "out" / ("soak-3-run-" + std::to_string(last));
    ASSERT_EQ(Flipcrowd({"--headless", "--replay", kept.string() + ".replay", "--trace", Path("replayed")}), 0) << log;
    const std::string inSoak = testsupport::ReadFile(kept.string() + ".trace");
    EXPECT_FALSE(inSoak.empty());
    EXPECT_TRUE(inSoak == run.Read("replayed")) << "the run replays differently on its own";
}

TEST_F(SoakRun, ASavedRunReplaysWithItsChecksAndStopsAtTheBrokenFrame) {
    // What the soak saves when a run breaks something: a replay with checks on. Started from a stored
    // balance below zero, it breaks at the first frame.
    app::Replay r;
    r.seed = 1;
    r.seconds = 2;
    r.frames = 120;
    r.settings = {{"Level", 1}, {"Money", -5}};
    r.checks = true;
    std::string error;
    ASSERT_TRUE(app::SaveReplay(Path("broken.replay"), r, error)) << error;
    EXPECT_EQ(Flipcrowd({"--headless", "--replay", Path("broken.replay"), "--trace", Path("t")}), 1);
    EXPECT_NE(log.find("frame 1: balance: the stored Money is -5"), std::string::npos) << log;
}

TEST_F(SoakRun, BadFlagsAreUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--runs", "0"}, {"--level", "16"}, {"--max-seconds", "0"}, {"--runs"}, {"--color", "blue"}};
    for (std::vector<std::string> args : cases) {
        SCOPED_TRACE(args.front());
        args.insert(args.begin(), "soak");
        args.insert(args.end(), {"--out", Path("out")});
        EXPECT_EQ(Flipcrowd(args), 2);
        EXPECT_NE(log.find("flipcrowd soak:"), std::string::npos) << log;
    }
}

}  // namespace
