// The animation controller: controller files and their faults, and the state machine on the virtual
// clock: default state, triggers taken, consumed and reset, Play at a normalized time, looping and
// not, exit times, fades, and a switched-off controller holding still. Scene files name controllers.
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/anim/animator_system.h"
#include "platform/core/log.h"
#include "platform/engine_components.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scenefile/scene_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The fixed step that `Run` feeds to the engine. Half a second is 30 of these frames.
constexpr double kFrame = 1.0 / 60.0;

// Idle (2 s, loops) is the default; Run (0.4 s, loops); Hit (0.5 s, once) leads on to Idle at its end.
constexpr const char* kController = R"({
  "parameters": [{ "name": "Run" }, { "name": "Hit", "type": "Trigger" }, { "name": "Again" }],
  "defaultState": "Idle",
  "states": [
    { "name": "Run", "length": 0.4, "motion": "Run" },
    { "name": "Idle", "length": 2.0, "motion": "Idle" },
    { "name": "Hit", "length": 0.5, "loop": false, "motion": "Fall" }
  ],
  "transitions": [
    { "from": "Any", "to": "Run", "trigger": "Run", "duration": 0.1 },
    { "from": "Idle", "to": "Hit", "trigger": "Hit", "duration": 0 },
    { "from": "Run", "to": "Hit", "trigger": "Hit", "duration": 0, "offset": 0.5 },
    { "from": "Any", "to": "Hit", "trigger": "Again", "duration": 0, "toSelf": true },
    { "from": "Hit", "to": "Idle", "exitTime": 1, "duration": 0 }
  ]
})";

// Uses EXPECT because ASSERT needs a function that returns void. A broken text therefore still
// returns null, and the caller has to check for it, as `SetUp` does.
std::shared_ptr<AnimatorController> Parse(const char* text) {
    std::string error;
    auto c = AnimatorController::FromJson(text, "test.json", error);
    EXPECT_TRUE(c) << error;
    return c;
}

// Each test gets its own engine with one animated character in it. The controller is handed over
// directly, without a scene file, and time passes only through `Run`. The scene object owns the
// animator, so `anim` is a plain pointer into the engine's scene.
class AnimatorTest : public ::testing::Test {
protected:
    Engine engine;
    std::shared_ptr<AnimatorController> controller = Parse(kController);
    Animator* anim = nullptr;

    void SetUp() override {
        // A fatal failure here keeps the test body from running with a null controller.
        ASSERT_TRUE(controller);
        GameObject* o = engine.ActiveScene().CreateObject("Character");
        anim = o->AddComponent<Animator>();
        anim->controller = controller;
    }
    // Rounds to the nearest whole number of frames, since a quotient such as 0.1 / kFrame may land
    // just below 6 and would lose a frame if cut off. `Run(kFrame)` is exactly one frame and
    // `Run(0.75)` is 45.
    void Run(double seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kFrame)); i < n; ++i) engine.Frame(kFrame);
    }
    // Both helpers read layer 0. Without a controller the name comes back empty.
    std::string State() const { return anim->GetCurrentAnimatorStateInfo(0).name; }
    float Time() const { return anim->GetCurrentAnimatorStateInfo(0).normalizedTime; }
};

TEST_F(AnimatorTest, StartsInTheDefaultStateAndRunsOnTheGameClock) {
    Run(kFrame);  // the frame that joins it to the system
    EXPECT_EQ(State(), "Idle");
    EXPECT_NE(engine.System<AnimatorSystem>(), nullptr) << "an engine gets the system on first use";
    // Measured from here, so whatever the joining frame added to the time does not matter.
    const float start = Time();
    Run(0.5);
    EXPECT_NEAR(Time() - start, 0.25f, 1e-3f) << "0.5 s into a 2 s state";
    // A looping state keeps counting past 1; the pose's phase wraps.
    Run(2.0);
    // 0.5 s and 2 s make 2.5 s, which is 1.25 cycles of the 2 s state.
    EXPECT_NEAR(Time() - start, 1.25f, 1e-3f);
    EXPECT_NEAR(anim->pose().phase, std::fmod(Time(), 1.0f), 1e-4f);
    EXPECT_EQ(anim->pose().motion, BodyMotion::Idle);

    // Speeds multiply; time scale 0 holds every character.
    anim->speed = 2.0f;
    float t = Time();
    Run(0.5);
    // 0.5 s at speed 2 is 1 s of animation, half of the 2 s state.
    EXPECT_NEAR(Time() - t, 0.5f, 1e-3f);
    // Frames still run at scale 0, but they add no time, so the value can be compared without a
    // wide tolerance.
    engine.SetTimeScale(0.0f);
    t = Time();
    Run(0.5);
    EXPECT_FLOAT_EQ(Time(), t);
}

// Setting a trigger only marks it. The next animation step takes it if a transition out of the
// current state fits, and otherwise it stays set until a later step takes it or a reset clears it.
TEST_F(AnimatorTest, TriggersAreTakenOnceResetTriggersAreNot) {
    Run(kFrame);
    anim->SetTrigger("Run");
    EXPECT_TRUE(anim->IsTriggerSet("Run"));
    EXPECT_EQ(State(), "Idle") << "taken at the frame's animation step, not at once";
    Run(kFrame);
    EXPECT_EQ(State(), "Run");
    EXPECT_FALSE(anim->IsTriggerSet("Run")) << "consumed";

    // From Any state into the state already playing: skipped, and the trigger waits.
    Run(0.2);
    const float t = Time();
    // The Any transition to Run has no "toSelf", so it does not apply while Run itself is playing.
    anim->SetTrigger("Run");
    Run(kFrame);
    EXPECT_GT(Time(), t) << "not restarted";
    EXPECT_TRUE(anim->IsTriggerSet("Run"));
    // Left set, the trigger could still be taken from Any as soon as another state plays, and
    // would pull the character out of Hit further down.
    anim->ResetTrigger("Run");
    EXPECT_FALSE(anim->IsTriggerSet("Run"));

    // Reset before the step: nothing happens.
    anim->SetTrigger("Hit");
    anim->ResetTrigger("Hit");
    Run(kFrame);
    EXPECT_EQ(State(), "Run");

    // A state's own transition, with its offset; toSelf restarts a state from Any.
    anim->SetTrigger("Hit");
    Run(kFrame);
    EXPECT_EQ(State(), "Hit");
    // The transition is taken first and the same frame then advances the new state: the offset 0.5
    // plus 1/60 s of a 0.5 s state gives about 0.533.
    EXPECT_NEAR(Time(), 0.5f + kFrame / 0.5, 1e-3f);
    anim->SetTrigger("Again");
    Run(kFrame);
    EXPECT_EQ(State(), "Hit");
    // The restart goes back to 0 and one frame follows, about 0.033. Without "toSelf" the time
    // would have run on to about 0.567.
    EXPECT_NEAR(Time(), kFrame / 0.5, 1e-3f);

    // Names that are no parameter: a warning, nothing else.
    LogCapture log;
    anim->SetTrigger("Jump");
    anim->ResetTrigger("Jump");
    EXPECT_FALSE(anim->IsTriggerSet("Jump"));
    // One warning comes from setting and one from resetting; asking whether the trigger is set
    // adds none.
    EXPECT_EQ(log.Count(LogLevel::Warning, "no parameter \"Jump\""), 2);
    // The unknown name was not added as a parameter, and the list keeps the order of the file,
    // with Hit second.
    EXPECT_EQ(anim->parameterCount(), 3);
    EXPECT_EQ(anim->parameters()[1].name, "Hit");
}

// Unlike a trigger, `Play` acts inside the call, so state and time can be read before another
// frame has run.
TEST_F(AnimatorTest, PlayJumpsToAStateAtANormalizedTime) {
    Run(kFrame);
    anim->Play("Run", 0, 0.25f);
    EXPECT_EQ(State(), "Run") << "at once";
    EXPECT_FLOAT_EQ(Time(), 0.25f);
    EXPECT_FALSE(anim->IsInTransition(0)) << "no fade";
    Run(0.1);
    // 0.25 plus 0.1 / 0.4 gives 0.5.
    EXPECT_NEAR(Time(), 0.5f, 1e-3f) << "0.1 s of a 0.4 s state";
    EXPECT_NEAR(anim->pose().phase, 0.5f, 1e-3f);

    // Without a time: the playing state keeps its time, another starts from 0.
    anim->Play("Run");
    EXPECT_NEAR(Time(), 0.5f, 1e-3f);
    // A negative time counts as none given, and since Idle was not playing it starts at 0.
    anim->Play("Idle", -1);
    EXPECT_EQ(State(), "Idle");
    EXPECT_FLOAT_EQ(Time(), 0.0f);
    // Past 1 for a looping state: the phase is the fraction of the cycle, as a joining member reads it.
    anim->Play("Run", 0, 2.75f);
    // The reported time keeps its whole cycles, while the pose gets the fraction alone.
    EXPECT_FLOAT_EQ(Time(), 2.75f);
    EXPECT_NEAR(anim->pose().phase, 0.75f, 1e-5f);

    LogCapture log;
    // An unknown state and a layer other than 0 are both refused with a warning, and the playing
    // state keeps its time.
    anim->Play("Swim", 0, 0.5f);
    anim->Play("Idle", 1, 0.5f);
    EXPECT_EQ(State(), "Run");
    EXPECT_FLOAT_EQ(Time(), 2.75f);
    EXPECT_EQ(log.Count(LogLevel::Warning, "no state \"Swim\""), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "no layer 1"), 1);
    // Asking about a layer that does not exist gives an empty description.
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo(1).name.empty());
}

TEST_F(AnimatorTest, AStateThatDoesNotLoopHoldsItsLastPoseAndLeavesAtItsExitTime) {
    // Hit without its exit: a controller of the same states, no transition back.
    auto once = Parse(R"({"states": [{ "name": "Fall", "length": 0.5, "loop": false, "motion": "Fall" }]})");
    anim->controller = once;
    // 0.75 s of a 0.5 s state brings the time to about 1.5, well past the end.
    Run(0.75);
    EXPECT_EQ(State(), "Fall") << "a replaced controller starts in its own default (first) state";
    EXPECT_GT(Time(), 1.0f) << "normalized time keeps counting";
    EXPECT_FLOAT_EQ(anim->pose().phase, 1.0f) << "but the pose stops at the end";
    EXPECT_FALSE(anim->GetCurrentAnimatorStateInfo(0).loop);

    anim->controller = controller;
    // The swapped-in controller gets one frame before `Play` puts Hit at its start.
    Run(kFrame);
    anim->Play("Hit", 0, 0.0f);
    // 0.4 s is 0.8 of the state, still short of the exit time 1. The next 0.2 s carries it to 1.2,
    // so the exit is crossed on the way and no trigger is needed.
    Run(0.4);
    EXPECT_EQ(State(), "Hit");
    Run(0.2);
    EXPECT_EQ(State(), "Idle") << "exit time 1 of a 0.5 s state";
}

TEST_F(AnimatorTest, ATransitionFadesFromTheOldMotion) {
    Run(kFrame);
    anim->SetTrigger("Run");
    Run(kFrame);
    EXPECT_TRUE(anim->IsInTransition(0));
    // The new state is current from the first frame of the fade. The pose carries both motions,
    // and `weight` is the share of the new one: one frame of 1/60 s in a 0.1 s fade is about 0.17.
    const AnimPose& p = anim->pose();
    EXPECT_EQ(p.motion, BodyMotion::Run);
    EXPECT_EQ(p.fromMotion, BodyMotion::Idle);
    EXPECT_GT(p.weight, 0.1f);
    EXPECT_LT(p.weight, 0.3f) << "one frame of a 0.1 s fade";
    // Six more frames make seven since the trigger was taken, which is longer than the fade, so
    // the weight rests at 1.
    Run(0.1);
    EXPECT_FALSE(anim->IsInTransition(0));
    EXPECT_FLOAT_EQ(anim->pose().weight, 1.0f);
}

TEST_F(AnimatorTest, ASwitchedOffControllerHoldsAndKeepsItsTriggers) {
    Run(kFrame);
    anim->Play("Run", 0, 0.3f);
    anim->SetEnabled(false);
    // A trigger can be set while the animator is off. It is stored, but no step runs to take it.
    anim->SetTrigger("Hit");
    Run(0.5);
    EXPECT_FLOAT_EQ(Time(), 0.3f) << "held";
    EXPECT_EQ(State(), "Run") << "no transition while off";
    EXPECT_TRUE(anim->IsTriggerSet("Hit"));
    // Play works while off: the new state shows and holds.
    anim->Play("Idle", 0, 0.5f);
    Run(0.5);
    EXPECT_FLOAT_EQ(Time(), 0.5f);
    EXPECT_FLOAT_EQ(anim->pose().phase, 0.5f);
    // On again: the waiting trigger is taken, time runs.
    anim->SetEnabled(true);
    // `Play` left the stored trigger alone, so the first step after switching on finds it and
    // takes Idle's own transition to Hit.
    Run(kFrame);
    EXPECT_EQ(State(), "Hit");
    // An inactive object holds the same way.
    anim->gameObject()->SetActive(false);
    const float t = Time();
    Run(0.2);
    EXPECT_FLOAT_EQ(Time(), t);
    // `Animator::All` leaves out an animator whose object is inactive, and this scene has no
    // other.
    EXPECT_TRUE(Animator::All().empty());
}

// With no controller there are no states or parameters to look up, so the calls change nothing and
// the queries give empty, zero or false.
TEST_F(AnimatorTest, WithoutAControllerEveryCallIsHarmless) {
    anim->controller = nullptr;
    anim->SetTrigger("Run");
    anim->Play("Run", 0, 0.5f);
    Run(0.1);
    EXPECT_TRUE(State().empty());
    EXPECT_EQ(anim->parameterCount(), 0);
    EXPECT_FALSE(anim->IsTriggerSet("Run"));
}

TEST(AnimatorController, BrokenFilesSayWhereAndLoadNothing) {
    struct Case {
        const char* text;
        const char* says;
    };
    // Each text is paired with words its error must contain, mostly the JSON path of the fault.
    // They also fix some rules of the format: an unknown key such as "lenght" is an error, "Any"
    // cannot name a state, and a transition without "from" starts from Any and so needs a trigger.
    // Where the target state and the trigger are both unknown, the target is the one expected in
    // the message.
    const Case cases[] = {
        {"{", "test.json: not valid JSON"},
        {R"({"states": []})", "/states: a controller needs at least one state"},
        {R"({"states": [{"name": "A", "length": 0}]})", "/states/0/length: must be above 0"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "/states/1/name: a second state named \"A\""},
        {R"({"states": [{"name": "Any"}]})", "/states/0/name: \"Any\" names every state"},
        {R"({"states": [{"name": "A", "motion": "Swim"}]})", "/states/0/motion"},
        {R"({"states": [{"name": "A", "lenght": 1}]})", "lenght"},
        {R"({"states": [{"name": "A"}], "defaultState": "B"})", "/defaultState: no state \"B\""},
        {R"({"parameters": [{"name": "T", "type": "Float"}], "states": [{"name": "A"}]})", "/parameters/0/type"},
        {R"({"parameters": [{"name": "T"}, {"name": "T"}], "states": [{"name": "A"}]})",
         "/parameters/1/name: a second parameter named \"T\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "B", "trigger": "T"}]})",
         "/transitions/0/to: no state \"B\" (states: A)"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "C", "to": "A", "exitTime": 1}]})",
         "/transitions/0/from: no state \"C\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "trigger": "T"}]})",
         "/transitions/0/trigger: no parameter \"T\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
         "/transitions/0: a transition needs a trigger or an exitTime"},
        {R"({"states": [{"name": "A"}], "transitions": [{"to": "A", "exitTime": 1}]})",
         "/transitions/0/exitTime: a transition from Any state needs a trigger"},
        {R"({"parameters": [{"name": "T"}], "states": [{"name": "A"}], "transitions": [{"to": "A", "trigger": "T", "duration": -1}]})",
         "/transitions/0/duration"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left from an earlier one cannot satisfy the
        // checks.
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson(c.text, "test.json", error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << "\n  said: " << error;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the file name.
        EXPECT_EQ(error.rfind("test.json", 0), 0u) << error;
    }
}

TEST(AnimatorController, TheCharacterControllersInContentFitTheGame) {
    std::string error;
    AnimatorControllerPtr character = AnimatorControllers::Load("animators/Character.json", error);
    ASSERT_TRUE(character) << error;
    // Loading the same path again must give the same object, so characters can share one
    // controller.
    EXPECT_EQ(AnimatorControllers::Load("animators/Character.json", error), character) << "read once";
    // Every trigger the crowd fires, and a run state named as its trigger (joiners play it by name).
    for (const char* trigger : {"Idle", "Walk", "Run", "Death", "Dance"})
        EXPECT_GE(character->FindParameter(trigger), 0) << trigger;
    // A failed lookup gives a number below 0, which the cast in the next line would turn into a
    // huge index, so the test has to stop here.
    ASSERT_GE(character->FindState("Run"), 0);
    EXPECT_EQ(character->states[static_cast<size_t>(character->FindState("Run"))].motion, BodyMotion::Run);
    AnimatorControllerPtr enemy = AnimatorControllers::Load("animators/Enemy.json", error);
    ASSERT_TRUE(enemy) << error;
    EXPECT_GE(enemy->FindParameter("Idle"), 0);
    EXPECT_GE(enemy->FindParameter("Walk"), 0);
    // The path starts in the right folder but climbs out of it. It is refused for its form, as the
    // words "not a valid" show, and not as a missing file.
    EXPECT_FALSE(AnimatorControllers::Load("animators/../scenes/Game.json", error));
    EXPECT_NE(error.find("not a valid"), std::string::npos) << error;
}

TEST(AnimatorController, ScenesNameControllersByPathAndBadOnesAreLoadErrors) {
    // A content folder of its own: a good and a broken controller file on disk.
    const fs::path root = fs::temp_directory_path() / "flipcrowd_anim_content";
    fs::create_directories(root / "animators");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the engine reads it.
    std::ofstream(root / "animators/Good.json") << kController;
    std::ofstream(root / "animators/Broken.json") << R"({"states": [{"name": "A", "length": -2}]})";

    // The scene below names its component by type, so the types must be registered before it
    // loads.
    RegisterEngineComponents();
    Engine engine;
    // Controller files come from the folder on disk, while the scenes are added as text under the
    // path that their name leads to.
    auto source = std::make_shared<FileSceneSource>(root.string());
    engine.SetSceneSource(source);
    source->AddText("scenes/Ok.json", R"({"objects": [{"name": "Hero", "components": [
        {"type": "Animator", "controller": "animators/Good.json", "speed": 1.5}]}]})");
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("Ok", &error)) << error;
    auto* anim = engine.ActiveScene().Find("Hero")->GetComponent<Animator>();
    ASSERT_TRUE(anim && anim->controller);
    EXPECT_EQ(anim->speed, 1.5f);
    // No frame has run yet: the default state is already in place after loading. Idle is second in
    // the file's list, so this comes from "defaultState" and not from the order.
    EXPECT_EQ(anim->GetCurrentAnimatorStateInfo(0).name, "Idle");
    // Writing the object gives back the controller's path, not its contents, so a saved scene
    // keeps pointing at the file.
    EXPECT_EQ(WriteObject(*engine.ActiveScene().Find("Hero"))["components"][0]["controller"], "animators/Good.json");

    struct Bad {
        const char* controller;
        const char* says;
    };
    // `controller` is raw JSON that goes into the scene text as it stands. Path names therefore
    // carry their own quotes, and the last case can be a bare number.
    const Bad cases[] = {
        {R"("animators/Missing.json")", "no animator controller \"animators/Missing.json\""},
        {R"("animators/Broken.json")", "Broken.json: /states/0/length: must be above 0"},
        {R"("../outside.json")", "is not a valid animator controller path name"},
        {"7", "expected the path of a animator controller file"},
    };
    for (const Bad& c : cases) {
        // Adding the same name again replaces the text, so each turn loads its own faulty scene.
        source->AddText(
            "scenes/Bad.json",
            std::string(R"({"objects": [{"name": "X", "components": [{"type": "Animator", "controller": )") +
                c.controller + "}]}]}");
        std::string why;
        EXPECT_FALSE(engine.LoadSceneNow("Bad", &why)) << c.controller;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        // The message names the scene as well as the fault, so a bad controller can be traced to
        // the scene that uses it.
        EXPECT_NE(why.find("Bad.json"), std::string::npos) << why;
        // A failed load leaves the scene that was running in place.
        EXPECT_EQ(engine.ActiveScene().name(), "Ok");
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace platform
