// SwipeInput: turns the first finger into up, down, left and right swipes, announced through four
// program-wide events; the arrow keys raise the same events for desk testing. One sits in the level
// scene and looks at the input every frame, in Update, so a swipe is raised in the frame whose input
// completed it.
//
// Distances are in screen widths on both axes (touch pixels divided by the screen width), y growing
// toward the top of the screen. The gesture's start is kept in pixels and the movement divided once, so
// the threshold is the same number of pixels wherever the finger starts (dividing both ends first would
// round 108 pixels on a 1080-wide screen to just under 0.1 for some starts). A gesture restarts when it
// runs out of time while moving and after every swipe raised while moving, so one long drag can raise
// several swipes. Only a touch this detector saw begin makes a gesture: a finger already down when the
// scene loaded (a tap on the loading screen lifted in the game) is no swipe.
#pragma once

#include <glm/vec2.hpp>

#include "game/util/event.h"
#include "platform/input/input.h"
#include "platform/scene/component.h"

namespace game {

class SwipeInput : public platform::Component {
public:
    enum class Direction { Up, Down, Left, Right };

    // Join with Add and keep the token for as long as the handler should be called.
    static Event OnSwipeUp;
    static Event OnSwipeDown;
    static Event OnSwipeLeft;
    static Event OnSwipeRight;

    // Longest gesture that counts, in seconds of game time (which stands still at time scale 0).
    static constexpr float maxSwipeTime = 0.75f;
    // Shortest movement that counts, in screen widths.
    static constexpr float minSwipeDistance = 0.1f;

    bool debugWithArrowKeys = true;

    void Update() override;
    void ResetTouchInput(const platform::Touch& touch);

    // The swipe a movement makes: the longer axis wins, and an exact diagonal is vertical.
    static Direction Classify(glm::vec2 delta);
    static Event& EventFor(Direction direction);
    static const char* DirectionName(Direction direction);

    template <class V>
    void Fields(V& v) {
        v.Field("debugWithArrowKeys", debugWithArrowKeys);
    }

private:
    // The movement since the gesture's start, in screen widths.
    glm::vec2 Moved(const platform::Touch& touch) const;
    // Raises the event when it has a handler; false when nobody listens.
    static bool Raise(Direction direction);

    glm::vec2 startPos{0.0f};  // touch pixels
    float startTime = 0.0f;
    bool tracking = false;  // the touch under way began in this detector's sight
};

}  // namespace game
