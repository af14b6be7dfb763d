// The swipe detector fed through the real input queue: each test pushes window-pixel events the way a
// finger, the mouse or the headless script would, runs frames on the virtual clock, and looks at which
// swipe events were raised and in which frame.
#include "game/input/swipe_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/input_script.h"
#include "game/register_components.h"
#include "platform/input/input.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/services/trace.h"

namespace {

using game::SwipeInput;
using platform::InputEvent;
using platform::Key;

struct Raised {
    std::string dir;
    long frame;
};

class SwipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::RegisterComponents();
        engine = std::make_unique<platform::Engine>();
        engine->AddSystem(std::make_unique<platform::Input>(), platform::SystemOrder::Input);
        platform::Input::SetScreenSize(540, 960);
        detector = engine->ActiveScene().CreateObject("SwipeInput")->AddComponent<SwipeInput>();
        Listen();
        Frame();  // Start
    }
    void TearDown() override {
        subs.clear();
        platform::Trace::SetSink({});
        engine.reset();
    }

    void Listen() {
        subs.clear();
        const char* names[] = {"up", "down", "left", "right"};
        game::Event* events[] = {&SwipeInput::OnSwipeUp, &SwipeInput::OnSwipeDown, &SwipeInput::OnSwipeLeft,
                                 &SwipeInput::OnSwipeRight};
        for (int i = 0; i < 4; ++i)
            subs.push_back(events[i]->Add([this, name = names[i]] { raised.push_back({name, engine->frameCount()}); }));
    }
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) engine->Frame(1.0 / 60.0);
    }
    // Pushes the event and runs the frame it lands in.
    void Step(InputEvent::Kind kind, glm::vec2 windowPixels) {
        platform::Input::Push({kind, windowPixels});
        Frame();
    }
    void PressKey(platform::Key key) {
        InputEvent down{InputEvent::Kind::KeyDown};
        down.key = key;
        platform::Input::Push(down);
    }
    // Plays a script line's gesture, each event in the frame it is laid out for, then a few more frames.
    void Play(const std::string& line) {
        std::string error;
        auto commands = app::ParseInputScript("0 " + line + "\n", "test", error);
        ASSERT_TRUE(commands) << error;
        auto inputs =
            app::InputEventsFor(commands->front(), platform::Input::screenWidth(), platform::Input::screenHeight());
        int frame = 0;
        for (const app::ScriptInput& in : inputs) {
            for (; frame < in.frame; ++frame) Frame();
            platform::Input::Push(in.event);
        }
        Frame(5);
    }
    std::vector<std::string> Seen() const {
        std::vector<std::string> out;
        for (auto& r : raised) out.push_back(r.dir);
        return out;
    }

    std::unique_ptr<platform::Engine> engine;
    SwipeInput* detector = nullptr;
    std::vector<game::Event::Subscription> subs;
    std::vector<Raised> raised;
};

using Dirs = std::vector<std::string>;

TEST_F(SwipeTest, EachScriptedFlickRaisesExactlyOneSwipeOfItsDirection) {
    for (const char* dir : {"up", "down", "left", "right"}) {
        raised.clear();
        Play(std::string("swipe ") + dir);
        EXPECT_EQ(Seen(), Dirs{dir}) << dir;
    }
}

TEST_F(SwipeTest, AFlickIsRaisedInTheFrameOfTheMoveThatCompletesItAndTheLiftAddsNothing) {
    const glm::vec2 centre(270, 480);
    Step(InputEvent::Kind::TouchDown, centre);
    Step(InputEvent::Kind::TouchMove, centre - glm::vec2(0, 40));  // 0.074 screen widths: not yet
    EXPECT_TRUE(raised.empty());
    // Toward the top of the screen: window y falls, the swipe is up.
    platform::Input::Push({InputEvent::Kind::TouchMove, centre - glm::vec2(0, 81)});
    const long completing = engine->frameCount() + 1;
    Frame();
    ASSERT_EQ(Seen(), Dirs{"up"});
    EXPECT_EQ(raised[0].frame, completing) << "raised in the frame of the event that completed it";
    Step(InputEvent::Kind::TouchUp, centre - glm::vec2(0, 81));
    Frame(3);
    EXPECT_EQ(Seen(), Dirs{"up"});
}

TEST_F(SwipeTest, ASwipeCompletedByTheLiftIsRaisedInTheLiftsFrame) {
    const glm::vec2 centre(270, 480);
    Step(InputEvent::Kind::TouchDown, centre);
    // The last move and the lift arrive together: the touch reads Ended, 0.15 widths from its start.
    platform::Input::Push({InputEvent::Kind::TouchMove, centre + glm::vec2(0, 81)});
    platform::Input::Push({InputEvent::Kind::TouchUp, centre + glm::vec2(0, 81)});
    const long completing = engine->frameCount() + 1;
    Frame();
    ASSERT_EQ(Seen(), Dirs{"down"});
    EXPECT_EQ(raised[0].frame, completing);
}

TEST_F(SwipeTest, ATapRaisesNothing) {
    Play("tap");
    EXPECT_TRUE(raised.empty());
}

// A finger that went down before the detector was there (on the loading screen, before the game scene
// arrived) makes no gesture when it moves or lifts in the game; the next touch swipes as ever.
TEST_F(SwipeTest, ATouchBegunBeforeTheDetectorCameIsNoGesture) {
    const glm::vec2 centre(270, 480);
    struct Case {
        const char* name;
        std::vector<glm::vec2> moves;  // after the detector came, then the lift at the last place
    };
    for (const Case& c : {Case{"a tap lifted where it went down", {}},
                          Case{"a flick finished after", {centre + glm::vec2(0, 40), centre + glm::vec2(0, 81)}},
                          Case{"a long drag after", {centre + glm::vec2(200, 0), centre + glm::vec2(400, 0)}}}) {
        SCOPED_TRACE(c.name);
        raised.clear();
        Step(InputEvent::Kind::TouchDown, centre);
        platform::Destroy(detector->gameObject());
        Frame();
        detector = engine->ActiveScene().CreateObject("SwipeInput")->AddComponent<SwipeInput>();
        glm::vec2 at = centre;
        for (glm::vec2 m : c.moves) Step(InputEvent::Kind::TouchMove, at = m);
        Step(InputEvent::Kind::TouchUp, at);
        Frame(3);
        EXPECT_TRUE(raised.empty()) << Seen().size() << " raised";
        Play("swipe left");
        EXPECT_EQ(Seen(), Dirs{"left"});
    }
}

TEST_F(SwipeTest, DirectionsFollowTheLongerAxisAndAnExactDiagonalIsVertical) {
    struct Case {
        glm::vec2 d;
        SwipeInput::Direction expected;
    } cases[] = {
        {{0.1f, 0.1f}, SwipeInput::Direction::Up},      {{-0.1f, 0.1f}, SwipeInput::Direction::Up},
        {{0.1f, -0.1f}, SwipeInput::Direction::Down},   {{-0.1f, -0.1f}, SwipeInput::Direction::Down},
        {{0.2f, 0.1f}, SwipeInput::Direction::Right},   {{-0.2f, -0.1f}, SwipeInput::Direction::Left},
        {{0.0f, 0.0f}, SwipeInput::Direction::Down},    {{-0.1f, 0.0f}, SwipeInput::Direction::Left},
        {{0.11f, -0.1f}, SwipeInput::Direction::Right}, {{0.0f, 0.12f}, SwipeInput::Direction::Up},
    };
    for (const Case& c : cases) EXPECT_EQ(SwipeInput::Classify(c.d), c.expected) << c.d.x << ", " << c.d.y;

    // The same through a real gesture: from touch pixels (300, 300) to (381, 381), the window's y being
    // the screen height minus the touch's.
    Step(InputEvent::Kind::TouchDown, {300, 960 - 300});
    Step(InputEvent::Kind::TouchMove, {381, 960 - 381});
    EXPECT_EQ(Seen(), Dirs{"up"});
}

TEST_F(SwipeTest, OnA1080PixelWideScreen108PixelsIsTheThresholdWhateverTheHeight) {
    for (int height : {1920, 2340}) {
        platform::Input::SetScreenSize(1080, height);
        for (int pixels : {107, 108}) {
            raised.clear();
            const glm::vec2 start(540, height / 2.0f);
            Step(InputEvent::Kind::TouchDown, start);
            Step(InputEvent::Kind::TouchMove, start - glm::vec2(0, pixels));
            Step(InputEvent::Kind::TouchUp, start - glm::vec2(0, pixels));
            Frame(2);
            EXPECT_EQ(raised.size(), pixels >= 108 ? 1u : 0u) << height << " high, " << pixels << " pixels";
        }
    }
}

TEST_F(SwipeTest, AFastLongDragRaisesOneSwipePerThresholdTravelledSinceTheLast) {
    const glm::vec2 start(100, 480);
    Step(InputEvent::Kind::TouchDown, start);
    // 0.25 screen widths to the right in 5 frames: swipes at 0.1 and 0.2, then 0.05 left over.
    for (int i = 1; i <= 5; ++i) Step(InputEvent::Kind::TouchMove, start + glm::vec2(27.0f * i, 0));
    Step(InputEvent::Kind::TouchUp, start + glm::vec2(135, 0));
    EXPECT_EQ(Seen(), (Dirs{"right", "right"}));
}

TEST_F(SwipeTest, ADragSlowerThanTheThresholdPerGestureTimeNeverSwipesHoweverFar) {
    const glm::vec2 start(50, 480);
    Step(InputEvent::Kind::TouchDown, start);
    // 0.1 screen widths a second: 0.075 per 0.75 s, 0.4 in all.
    for (int i = 1; i <= 240; ++i) Step(InputEvent::Kind::TouchMove, start + glm::vec2(54.0f * i / 60.0f, 0));
    Step(InputEvent::Kind::TouchUp, start + glm::vec2(216, 0));
    EXPECT_TRUE(raised.empty()) << raised.size();
}

TEST_F(SwipeTest, AGestureThatRanOutOfTimeRestartsFromWhereTheFingerThenIs) {
    const glm::vec2 start(270, 480);
    Step(InputEvent::Kind::TouchDown, start);
    Frame(48);                                                    // 0.8 s held still
    Step(InputEvent::Kind::TouchMove, start + glm::vec2(0, 81));  // late: restarts here
    EXPECT_TRUE(raised.empty());
    Step(InputEvent::Kind::TouchMove, start + glm::vec2(0, 81 + 60));  // 0.11 from the restart
    EXPECT_EQ(Seen(), Dirs{"down"});

    // A lift after the gesture's time is over raises nothing, however far the finger went.
    raised.clear();
    Frame(48);
    Step(InputEvent::Kind::TouchUp, start + glm::vec2(0, 400));
    EXPECT_TRUE(raised.empty());
}

TEST_F(SwipeTest, NoGestureRunsOutOfTimeWhileTheGameIsPaused) {
    const glm::vec2 start(270, 480);
    Step(InputEvent::Kind::TouchDown, start);
    platform::Time::SetTimeScale(0.0f);
    Frame(120);  // two seconds of real time, no game time
    Step(InputEvent::Kind::TouchMove, start - glm::vec2(0, 81));
    EXPECT_EQ(Seen(), Dirs{"up"});
    platform::Time::SetTimeScale(1.0f);
}

TEST_F(SwipeTest, ArrowKeysRaiseTheirSwipesInAFixedOrderUnlessSwitchedOff) {
    PressKey(Key::Left);
    PressKey(Key::Up);
    PressKey(Key::Right);
    PressKey(Key::Down);
    Frame();
    EXPECT_EQ(Seen(), (Dirs{"down", "up", "right", "left"}));
    Frame(2);
    EXPECT_EQ(raised.size(), 4u) << "a held key raises once";

    raised.clear();
    detector->debugWithArrowKeys = false;
    PressKey(Key::Space);
    PressKey(Key::Up);
    Frame();
    EXPECT_TRUE(raised.empty());
}

TEST_F(SwipeTest, ASwipeNobodyListensToIsNeitherRaisedNorTracedAndDoesNotRestartTheGesture) {
    std::vector<std::string> lines;
    platform::Trace::SetSink([&](const platform::Trace::Line& l) { lines.push_back(l.dump()); });
    subs.erase(subs.begin());  // nobody listens to up any more
    const glm::vec2 start(270, 480);
    Step(InputEvent::Kind::TouchDown, start);
    Step(InputEvent::Kind::TouchMove, start - glm::vec2(0, 60));     // up: unheard, the start stays
    Step(InputEvent::Kind::TouchMove, start - glm::vec2(-100, 60));  // now 0.19 right of the same start
    ASSERT_EQ(Seen(), Dirs{"right"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(R"("ev":"swipe","dir":"right")"), std::string::npos) << lines[0];
}

TEST_F(SwipeTest, ASubscriberThatIsGoneIsNotCalled) {
    {
        auto extra = SwipeInput::OnSwipeUp.Add([this] { raised.push_back({"extra", 0}); });
    }
    // A listener that leaves while the event is being raised is skipped from then on.
    auto leaver = std::make_unique<game::Event::Subscription>();
    auto first = SwipeInput::OnSwipeUp.Add([&] { leaver.reset(); });
    *leaver = SwipeInput::OnSwipeUp.Add([this] { raised.push_back({"leaver", 0}); });
    PressKey(Key::Up);
    Frame();
    EXPECT_EQ(Seen(), Dirs{"up"});
}

}  // namespace
