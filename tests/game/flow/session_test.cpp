/*
 * Runs a game session from set-up through start, pause, failure, completion and restart, and
 * checks what the player and the services would notice. Each test loads a scene, calls the session
 * or pushes input, then advances frames where needed, because waking allies, timed screens and
 * reloads happen only as frames pass. Results are read back from the session state, the screens'
 * active flags and the recorded analytics and haptics. Tests that need a stored level or vibration
 * setting write it before Load.
 */
#include "game/crowd/enemy_char_controller.h"
#include "platform/input/input.h"
#include "platform/runtime/time.h"
#include "platform/ui/button.h"
#include "tests/game/flow/flow_fixture.h"

namespace flowtest {
namespace {

using game::GameState;

void MoveRunnerTo(float z) {
    auto* t = game::PlayerController::Instance->transform();
    t->SetPosition({0, 0, z});
}

TEST_F(FlowTest, SetUpSwitchesOffAlliesAtOrBeyondTheActivationDistance) {
    // Level 1 allies stand at z 50, 199, 200 and 350; the default distance is 200.
    Load(SessionScene(ThreeLevels()));
    EXPECT_TRUE(AllyInLevel(0)->activeSelf());
    EXPECT_TRUE(AllyInLevel(1)->activeSelf());
    EXPECT_FALSE(AllyInLevel(2)->activeSelf());
    EXPECT_FALSE(AllyInLevel(3)->activeSelf());
    // The two left waiting are those at 200 and 350: 199 is below the limit and stays on, while
    // exactly 200 counts as too far.
    EXPECT_EQ(session().waitingCount(), 2u);
}

TEST_F(FlowTest, WaitingAlliesWakeOnlyDuringGameplayOnceCloserThanTheDistance) {
    json templates = ThreeLevels();
    // A fifth ally that the scene itself has switched off: never collected, never woken.
    templates[0]["children"][1]["children"].push_back({{"name", "Sleeper"},
                                                       {"active", false},
                                                       {"position", {0, 0, 10}},
                                                       {"components", {{{"type", "AllyCharController"}}}}});
    Load(SessionScene(templates));
    platform::GameObject* at200 = AllyInLevel(2);
    platform::GameObject* at350 = AllyInLevel(3);

    // From 300 the ally at 350 is only 50 away and the one at 200 already lies behind, so the
    // state alone keeps them asleep.
    MoveRunnerTo(300);  // however close while Idle, nothing wakes
    Frame(3);
    EXPECT_FALSE(at200->activeSelf());
    EXPECT_FALSE(at350->activeSelf());

    // Back to the start before the game begins; from 300 the first frame of gameplay would wake
    // both at once.
    MoveRunnerTo(0);
    session().StartGame();
    player().motion().move = false;  // hold the runner still so the test places it exactly
    Frame();
    EXPECT_FALSE(at200->activeSelf()) << "200 - 0 is not below 200";
    MoveRunnerTo(0.5f);
    Frame();
    EXPECT_TRUE(at200->activeSelf());
    EXPECT_FALSE(at350->activeSelf());
    MoveRunnerTo(400);  // far past it: characters behind the runner are switched on too
    Frame();
    EXPECT_TRUE(at350->activeSelf());
    EXPECT_EQ(session().waitingCount(), 0u);
    EXPECT_FALSE(activeLevel()->transform()->Find("Allies/Sleeper")->gameObject()->activeSelf());
}

TEST_F(FlowTest, TappingTheStartScreenStartsTheRunOnceAndHidesTheScreenASecondLater) {
    settings.SetInt("Level", 5);
    Load(SessionScene(ThreeLevels()));
    platform::Input::Push({platform::InputEvent::Kind::TouchDown, {270, 480}});
    platform::Input::Push({platform::InputEvent::Kind::TouchUp, {270, 480}});
    Frame(2);
    EXPECT_EQ(session().state, GameState::Gameplay);
    EXPECT_TRUE(player().motion().move);
    EXPECT_EQ(player().motion().currentPlatform.Get(), activeLevel()->transform()->Find("StartPlatform")->gameObject());
    EXPECT_EQ(Progressions(), (std::vector<std::string>{"start:5"}));

    // Pressed again while playing: nothing.
    platform::Button::FindByObjectName("StartScreen")->Press();
    // The start screen is still up for this second press. StartGame itself sends another event
    // when called again, as the next test shows, so the repeat has to be stopped on the button's
    // side.
    EXPECT_EQ(Progressions().size(), 1u);

    // 0.9 s and then 1.1 s bracket the one-second delay. At about 5 units a second the runner
    // covers some 5.5 units by then, so the check for 4 leaves room for frame rounding.
    RunSeconds(0.9);
    EXPECT_TRUE(Find("UI/StartScreen")->activeSelf());
    RunSeconds(0.2);
    EXPECT_FALSE(Find("UI/StartScreen")->activeSelf());
    // The runner has been moving along +z at its forward speed.
    EXPECT_GT(player().transform()->position().z, 4.0f);
}

TEST_F(FlowTest, EachStartSendsOneEventAndAllEventsCarryTheSameLevelText) {
    settings.SetInt("Level", 12);
    Load(SessionScene(ThreeLevels()));
    session().StartGame();
    session().StartGame();
    session().OnLevelFailed();
    EXPECT_EQ(Progressions(), (std::vector<std::string>{"start:12", "start:12", "fail:12"}));
}

TEST_F(FlowTest, CompletionRoutineRunsItsStepsOnGameTime) {
    Load(SessionScene(ThreeLevels()));
    session().StartGame();
    // The routine runs on the player. Its first step is done inside StartCoroutine, up to the
    // first wait, so state and event can be checked before any frame runs.
    player().StartCoroutine(session().OnLevelComplete(2.5f));
    EXPECT_EQ(session().state, GameState::Completed);
    EXPECT_EQ(Progressions().back(), "complete:1");
    // The checks close in on two moments from both sides: 0.45 s and 0.55 s around the particles
    // at 0.5 s, then 1.45 s and 1.55 s around the complete screen at 1.5 s.
    RunSeconds(0.45);
    EXPECT_FALSE(Find("FinishParticles")->activeSelf());
    RunSeconds(0.1);
    EXPECT_TRUE(Find("FinishParticles")->activeSelf());
    RunSeconds(0.9);
    EXPECT_FALSE(Find("UI/LevelComplete")->activeSelf());
    EXPECT_EQ(HapticsOf(game::HapticTypes::Success), 0);
    RunSeconds(0.1);
    EXPECT_TRUE(Find("UI/LevelComplete")->activeSelf());
    EXPECT_EQ(HapticsOf(game::HapticTypes::Success), 1);
    EXPECT_FLOAT_EQ(ui().lastMultiplier(), 2.5f);

    // A second completion ends at its first step.
    player().StartCoroutine(session().OnLevelComplete(9));
    RunSeconds(2);
    EXPECT_EQ(HapticsOf(game::HapticTypes::Success), 1);
    EXPECT_FLOAT_EQ(ui().lastMultiplier(), 2.5f);
}

// A level ends once: a failure after the win (even during the completion routine's 1.5 s) is ignored,
// and a level lost is not won after all. One state, one screen, one end event.
TEST_F(FlowTest, TheFirstEndHoldsAgainstTheOther) {
    struct Case {
        const char* name;
        bool failFirst;
        double between;  // seconds from the first end to the second
    };
    // The three gaps after a win fall before the particles (0), between particles and screen (0.7)
    // and after the screen (2.0), so a failure is tried in each phase of the routine.
    for (Case c : {Case{"a failure at once after the win", false, 0.0},
                   Case{"a failure during the completion routine", false, 0.7},
                   Case{"a failure after the complete screen", false, 2.0},
                   Case{"a win after the failure", true, 0.3}}) {
        SCOPED_TRACE(c.name);
        Load(SessionScene(ThreeLevels()));
        // All four cases run in one fixture, and the lists compared below are exact; records left
        // from the case before would make them too long.
        analytics.clear();
        platform::Haptics::ClearPlayed();
        session().StartGame();
        auto complete = [&] { player().StartCoroutine(session().OnLevelComplete(4)); };
        if (c.failFirst)
            session().OnLevelFailed();
        else
            complete();
        RunSeconds(c.between);
        if (c.failFirst)
            complete();
        else
            session().OnLevelFailed();
        RunSeconds(2.0);
        const GameState won = c.failFirst ? GameState::Failed : GameState::Completed;
        EXPECT_EQ(session().state, won);
        EXPECT_EQ(Find("UI/LevelComplete")->activeSelf(), !c.failFirst);
        EXPECT_EQ(Find("UI/LevelFail")->activeSelf(), c.failFirst);
        EXPECT_EQ(Progressions(), (std::vector<std::string>{"start:1", c.failFirst ? "fail:1" : "complete:1"}));
        EXPECT_EQ(HapticsOf(game::HapticTypes::Success), c.failFirst ? 0 : 1);
        EXPECT_EQ(HapticsOf(game::HapticTypes::Failure), c.failFirst ? 1 : 0);
    }
}

TEST_F(FlowTest, OnlyTheFirstFailureCountsAndItFreezesCrowdAndEnemies) {
    json scene = SessionScene(ThreeLevels());
    const json enemy = {
        {{"type", "EnemyCharController"}}, {{"type", "Rigidbody"}, {"useGravity", false}}, {{"type", "NavMeshAgent"}}};
    scene["objects"].push_back({{"name", "Enemy"}, {"components", enemy}});
    scene["objects"].push_back({{"name", "SleepingEnemy"}, {"active", false}, {"components", enemy}});
    // The first child of the Player's first child is the crowd's main character. It gets a
    // Rigidbody here so that the freeze can be read from it.
    for (auto& o : scene["objects"])
        if (o["name"] == "Player")
            o["children"][0]["children"][0]["components"].push_back({{"type", "Rigidbody"}, {"useGravity", false}});
    Load(scene);
    RunSeconds(0.1);  // enemies find their pieces a step after they wake
    session().StartGame();
    session().OnLevelFailed();
    session().OnLevelFailed();
    EXPECT_EQ(session().state, GameState::Failed);
    EXPECT_EQ(Progressions(), (std::vector<std::string>{"start:1", "fail:1"}));
    EXPECT_EQ(HapticsOf(game::HapticTypes::Failure), 1);
    EXPECT_TRUE(player().crowd().allyChars.at(0)->rb->isKinematic);
    EXPECT_TRUE(Find("Enemy")->GetComponent<platform::Rigidbody>()->isKinematic);
    EXPECT_FALSE(Find("Enemy")->GetComponent<platform::NavMeshAgent>()->enabled());
    // Failing reaches only enemies that are switched on; the sleeping one keeps its body as it
    // was.
    EXPECT_FALSE(Find("SleepingEnemy")->GetComponent<platform::Rigidbody>()->isKinematic);
}

TEST_F(FlowTest, VibrationSwitchedOffSilencesTheSessionsHaptics) {
    settings.SetInt("Vibrations", 0);
    Load(SessionScene(ThreeLevels()));
    session().StartGame();
    session().OnLevelFailed();
    EXPECT_EQ(HapticsOf(game::HapticTypes::Failure), 0);
}

TEST_F(FlowTest, RestartFromAPausedGameReloadsAtFullSpeedWithTheSameLevel) {
    settings.SetInt("Level", 2);
    Load(SessionScene(ThreeLevels()));
    session().StartGame();
    session().OnGamePaused();
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 0.01f);
    platform::GameObject* oldLevel = activeLevel();
    // A Ref reads as false once its object is destroyed, whereas the raw pointer would dangle
    // after the reload and could not be tested.
    platform::Ref<platform::GameObject> oldRef(oldLevel);
    session().Restart();
    // Full speed comes back inside Restart itself, before any frame, so the new scene does not
    // start at a hundredth of the speed.
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 1.0f);
    Frame(2);
    EXPECT_FALSE(oldRef) << "nothing of the old scene survives the reload";
    EXPECT_EQ(session().state, GameState::Idle);
    EXPECT_EQ(levels().externalLevel, 2);
    EXPECT_EQ(settings.GetInt("Level", 1), 2);
}

TEST_F(FlowTest, PauseCreepsAtOneHundredthAndResumeRestoresFullSpeed) {
    Load(SessionScene(ThreeLevels()));
    session().StartGame();
    player().motion().move = true;
    float z0 = player().transform()->position().z;
    session().OnGamePaused();
    RunSeconds(2.0);
    float crept = player().transform()->position().z - z0;
    // RunSeconds counts unscaled time: 5 units a second for 2 s at scale 0.01 gives 0.1 units.
    EXPECT_NEAR(crept, 5.0f * 2.0f * 0.01f, 0.05f);
    session().OnGameResumed();
    RunSeconds(1.0);
    EXPECT_NEAR(player().transform()->position().z - z0 - crept, 5.0f, 0.15f);
}

TEST_F(FlowTest, FreshInstallReadsEveryDefaultAndEraseBringsThemBack) {
    Load(SessionScene(ThreeLevels()));
    EXPECT_EQ(levels().externalLevel, 1);
    EXPECT_EQ(settings.GetInt("SlideTutorialCount", 0), 1) << "the HUD starts the tutorial at step 1";
    // Both values differ from their defaults of 1, so reading 1 again shows that the stored ones
    // are gone.
    settings.SetInt("Level", 12);
    settings.SetInt("MusicVolume", 0);
    settings.DeleteAll();
    EXPECT_EQ(platform::Settings::GetInt(game::DataStrings::level, game::DataDefaults::Level), 1);
    EXPECT_EQ(platform::Settings::GetInt(game::DataStrings::musicVolume, game::DataDefaults::MusicVolume), 1);
    EXPECT_EQ(platform::Settings::GetInt(game::DataStrings::money, game::DataDefaults::Money), 0);
    EXPECT_EQ(platform::Settings::GetInt(game::DataStrings::speedLevel, game::DataDefaults::SpeedLevel), 0);
}

TEST_F(FlowTest, SettingsSurviveASceneReload) {
    Load(SessionScene(ThreeLevels()));
    platform::Settings::SetInt(game::DataStrings::musicVolume, 0);
    session().Restart();
    Frame(2);
    EXPECT_EQ(platform::Settings::GetInt(game::DataStrings::musicVolume, 1), 0);
    // The 0 was written to settings, not to the SoundManager, so seeing it here shows that set-up
    // after the reload read it from there.
    EXPECT_EQ(game::SoundManager::Instance->musicVolume, 0);
}

}  // namespace
}  // namespace flowtest
