// The input step: window-pixel events in, this frame's first touch out, in touch pixels (y up).
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

// Events are queued through the static Input::Push, and nothing is read until Frame runs the
// engine, whose Input system turns the queue into that frame's touch and keys. Each test therefore
// pushes first, runs one frame, then checks. SetUp gives every test a new Engine and Input, and a
// 540 by 960 screen against which y is flipped.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        engine->AddSystem(std::make_unique<Input>(), SystemOrder::Input);
        Input::SetScreenSize(540, 960);
    }
    void Frame() { engine->Frame(1.0 / 60.0); }
    void Push(InputEvent::Kind kind, glm::vec2 at) { Input::Push({kind, at}); }
    std::unique_ptr<Engine> engine;
};

TEST_F(InputTest, TouchesReadFromTheBottomLeftSoMovingTowardTheTopIsPositiveY) {
    // 960 - 900 = 60.
    EXPECT_EQ(Input::ToTouchPixels({100, 900}), glm::vec2(100, 60));
    Push(InputEvent::Kind::TouchDown, {100, 900});  // near the bottom of the window
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 60));

    Push(InputEvent::Kind::TouchMove, {120, 500});  // toward the top
    Push(InputEvent::Kind::TouchMove, {130, 400});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(130, 560));
    // The delta runs from the last frame's (100, 60) to (130, 960 - 400 = 560); the stop at y 500
    // in between does not show.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(30, 500)) << "both moves of the frame";

    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0));

    // The lift carries its own position, and the touch takes it: 960 - 300 = 660.
    Push(InputEvent::Kind::TouchUp, {130, 300});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(130, 660));
    // Ended is read for one frame only, then the touch is gone.
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TheFlipFollowsTheScreenHeight) {
    Input::SetScreenSize(1080, 2340);
    EXPECT_EQ(Input::ToTouchPixels({0, 0}), glm::vec2(0, 2340));
    EXPECT_EQ(Input::ToTouchPixels({1080, 2340}), glm::vec2(1080, 0));
}

TEST_F(InputTest, ATapWithinOneFrameStillShowsBothPhases) {
    Push(InputEvent::Kind::TouchDown, {270, 480});
    Push(InputEvent::Kind::TouchUp, {270, 480});
    // Both events are already queued, but this frame reads only the press; the lift is kept for
    // the next one, so code that looks once a frame misses neither.
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, KeysAreDownForOneFrameAndHeldUntilReleased) {
    InputEvent down{InputEvent::Kind::KeyDown};
    down.key = Key::Left;
    Input::Push(down);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(Key::Left));
    EXPECT_FALSE(Input::GetKeyDown(Key::Right));
    // With no new event the press is over for GetKeyDown, while GetKey stays true until the KeyUp.
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(Key::Left));
    EXPECT_TRUE(Input::GetKey(Key::Left));
    InputEvent up{InputEvent::Kind::KeyUp};
    up.key = Key::Left;
    Input::Push(up);
    Frame();
    EXPECT_FALSE(Input::GetKey(Key::Left));
}

}  // namespace
}  // namespace platform
