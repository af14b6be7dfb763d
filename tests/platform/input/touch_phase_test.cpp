// The touch's phase from frame to frame: one table of event sequences and what each frame reads.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace platform {
namespace {

using Kind = InputEvent::Kind;

// These helpers build the events of the table below, in window pixels with y down. Each Case is a
// list of Steps, and the test loop pushes one step's events, runs one engine frame and compares
// the touch it reads with what the step expects. Steps within a case share one Engine, so a touch
// or a held-back event carries on from step to step, but not into the next case.
InputEvent Down(float x, float y) { return {Kind::TouchDown, {x, y}}; }
InputEvent MoveTo(float x, float y) { return {Kind::TouchMove, {x, y}}; }
InputEvent Up(float x, float y) { return {Kind::TouchUp, {x, y}}; }

// Gives an absent touch a name too, so the test can compare "no touch" with a phase as plain text
// and a failure prints words instead of numbers.
const char* Name(std::optional<TouchPhase> phase) {
    if (!phase) return "no touch";
    switch (*phase) {
        case TouchPhase::Began:
            return "Began";
        case TouchPhase::Moved:
            return "Moved";
        case TouchPhase::Stationary:
            return "Stationary";
        case TouchPhase::Ended:
            return "Ended";
        case TouchPhase::Canceled:
            return "Canceled";
    }
    // Reached only for a value outside the enum. Without a default label, a compiler can warn when
    // a new phase is not handled above.
    return "?";
}

// A step that leaves out delta expects no movement at all, since the zero default is compared like
// any other value. With no phase, position and delta are not looked at.
struct Step {
    std::vector<InputEvent> events;   // pushed before the frame
    std::optional<TouchPhase> phase;  // what the frame reads; none: no touch
    glm::vec2 position{0.0f};         // window pixels, like the events; the touch reads them y up
    glm::vec2 delta{0.0f};
};

struct Case {
    const char* what;
    std::vector<Step> steps;
};

TEST(TouchPhases, EachFrameReadsOnePhaseOfTheTouch) {
    constexpr auto B = TouchPhase::Began, M = TouchPhase::Moved, S = TouchPhase::Stationary, E = TouchPhase::Ended;
    // Deltas are measured from the previous frame's position, not from the previous event: in the
    // first case the drag goes from (10, 20) through (15, 20) to (18, 24), which gives (8, 4).
    const std::vector<Case> cases = {
        {"held, dragged, held, lifted",
         {{{Down(10, 20)}, B, {10, 20}},
          {{}, S, {10, 20}},
          {{MoveTo(15, 20), MoveTo(18, 24)}, M, {18, 24}, {8, 4}},
          {{}, S, {18, 24}},
          {{Up(18, 24)}, E, {18, 24}},
          {{}, std::nullopt}}},
        {"down and up in one frame: Began now, Ended next frame",
         {{{Down(5, 5), Up(5, 5)}, B, {5, 5}}, {{}, E, {5, 5}}, {{}, std::nullopt}}},
        {"down and up elsewhere in one frame: Began where it went down, the lift next frame",
         {{{Down(5, 5), Up(7, 5)}, B, {5, 5}}, {{}, E, {7, 5}, {2, 0}}, {{}, std::nullopt}}},
        {"a move in the frame it began waits for the next frame",
         {{{Down(0, 0), MoveTo(3, 4)}, B, {0, 0}}, {{}, M, {3, 4}, {3, 4}}, {{}, S, {3, 4}}}},
        {"a flick held whole by one slow frame keeps all of its movement",
         {{{Down(0, 0), MoveTo(5, 0), MoveTo(9, 0), Up(12, 0)}, B, {0, 0}},
          {{}, E, {12, 0}, {12, 0}},
          {{}, std::nullopt}}},
        {"a move and the lift in one frame read Ended",
         {{{Down(0, 0)}, B, {0, 0}}, {{MoveTo(9, 0), Up(10, 0)}, E, {10, 0}, {10, 0}}, {{}, std::nullopt}}},
        {"a new touch in the frame the last one ends waits a frame",
         {{{Down(1, 1)}, B, {1, 1}}, {{Up(1, 1), Down(50, 50)}, E, {1, 1}}, {{}, B, {50, 50}}, {{}, S, {50, 50}}}},
        {"a new touch after a same-frame tap waits for its Ended",
         {{{Down(1, 1), Up(1, 1), Down(2, 2)}, B, {1, 1}}, {{}, E, {1, 1}}, {{}, B, {2, 2}}}},
        {"moves and lifts without a touch are ignored",
         {{{MoveTo(4, 4), Up(4, 4)}, std::nullopt}, {{Down(6, 6)}, B, {6, 6}}}},
        {"moves after the lift are ignored",
         {{{Down(0, 0)}, B, {0, 0}}, {{Up(2, 0), MoveTo(9, 9)}, E, {2, 0}, {2, 0}}, {{}, std::nullopt}}},
    };
    for (const Case& c : cases) {
        Engine engine;
        engine.AddSystem(std::make_unique<Input>(), SystemOrder::Input);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // The whole step is queued before the frame runs, so these events count as having
            // arrived within one frame.
            for (const InputEvent& e : step.events) Input::Push(e);
            engine.Frame(1.0 / 60);
            std::string where = std::string(c.what) + ", frame " + std::to_string(i + 1);
            // Stays empty when there is no touch, which matches a step written with nullopt.
            std::optional<TouchPhase> phase;
            if (Input::touchCount() == 1) phase = Input::GetTouch(0).phase;
            ASSERT_EQ(Input::touchCount() > 1, false) << where;
            EXPECT_STREQ(Name(phase), Name(step.phase)) << where;
            // If only one side has a touch, the name check has already failed, and there is no
            // position to compare.
            if (!phase || !step.phase) continue;
            Touch t = Input::GetTouch(0);
            // Converted by Input itself, so the table holds for whatever screen height is set.
            EXPECT_EQ(t.position, Input::ToTouchPixels(step.position)) << where;
            // A delta is a difference, so the screen height cancels out and only the sign of y
            // turns: (8, 4) in the table is read as (8, -4).
            EXPECT_EQ(t.deltaPosition, glm::vec2(step.delta.x, -step.delta.y)) << where;
        }
    }
}

}  // namespace
}  // namespace platform
