/*
 * Follows touch 0 through its phases and raises one of four shared events when its movement is
 * long and quick enough. Update drives it all: Began sets the start, Moved and Ended measure from
 * it with Moved(), and Classify picks the direction that Raise announces. startPos and startTime
 * change together through ResetTouchInput, so distance and time cover the same stretch.
 */
#include "game/input/swipe_input.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "platform/runtime/time.h"
#include "platform/services/trace.h"

namespace game {

using platform::Input;
using platform::Key;
using platform::Time;
using platform::Touch;
using platform::TouchPhase;

Event SwipeInput::OnSwipeUp;
Event SwipeInput::OnSwipeDown;
Event SwipeInput::OnSwipeLeft;
Event SwipeInput::OnSwipeRight;

glm::vec2 SwipeInput::Moved(const Touch& touch) const {
    return (touch.position - startPos) / static_cast<float>(Input::screenWidth());
}

void SwipeInput::ResetTouchInput(const Touch& touch) {
    startPos = touch.position;
    startTime = Time::time();
}

SwipeInput::Direction SwipeInput::Classify(glm::vec2 d) {
    // The sign of y settles the vertical case: (0.12, -0.05) is Right, while (-0.1, -0.1) is a tie
    // and so Down. A zero movement would also be Down, but Update drops it by the minimum
    // distance.
    if (std::abs(d.x) > std::abs(d.y)) return d.x > 0.0f ? Direction::Right : Direction::Left;
    return d.y > 0.0f ? Direction::Up : Direction::Down;
}

Event& SwipeInput::EventFor(Direction direction) {
    switch (direction) {
        case Direction::Up:
            return OnSwipeUp;
        case Direction::Down:
            return OnSwipeDown;
        case Direction::Left:
            return OnSwipeLeft;
        // Right leaves the switch and shares the final return, so the function returns an event
        // for any value.
        case Direction::Right:
            break;
    }
    return OnSwipeRight;
}

const char* SwipeInput::DirectionName(Direction direction) {
    switch (direction) {
        case Direction::Up:
            return "up";
        case Direction::Down:
            return "down";
        case Direction::Left:
            return "left";
        case Direction::Right:
            break;
    }
    return "right";
}

bool SwipeInput::Raise(Direction direction) {
    Event& event = EventFor(direction);
    if (!event.hasHandlers()) return false;
    // Traced before the handlers run, so the swipe comes ahead of anything they trace themselves.
    if (platform::Trace::Enabled()) platform::Trace::Emit("swipe", {{"dir", DirectionName(direction)}});
    event.Raise();
    return true;
}

void SwipeInput::Update() {
    if (Input::touchCount() > 0) {
        const Touch touch = Input::GetTouch(0);
        switch (touch.phase) {
            case TouchPhase::Began:
                ResetTouchInput(touch);
                tracking = true;
                break;
            case TouchPhase::Moved: {
                // Without a Began seen here, startPos and startTime belong to no current gesture.
                if (!tracking) break;
                if (Time::time() - startTime > maxSwipeTime) {
                    ResetTouchInput(touch);  // too slow: the gesture starts again from here
                    break;
                }
                const glm::vec2 d = Moved(touch);
                if (glm::length(d) < minSwipeDistance) break;
                const Direction direction = Classify(d);
                // With no listener the start stays where it is, so the same drag can still grow
                // into a direction that has one.
                if (!EventFor(direction).hasHandlers()) break;
                // Restarted before the handlers run, so the next swipe is measured from this
                // point. On a 1080-pixel screen each further swipe needs another 108 pixels.
                ResetTouchInput(touch);
                Raise(direction);
                break;
            }
            case TouchPhase::Ended: {
                if (!tracking) break;
                tracking = false;
                // A slow gesture is dropped here rather than restarted, as the finger is gone.
                if (Time::time() - startTime > maxSwipeTime) break;
                const glm::vec2 d = Moved(touch);
                if (glm::length(d) < minSwipeDistance) break;
                Raise(Classify(d));
                break;
            }
            case TouchPhase::Canceled:
                tracking = false;
                break;
            // Nothing is checked while the finger rests, but the clock runs on: after a long rest
            // the next Moved restarts the gesture.
            case TouchPhase::Stationary:
                break;
        }
    }
    // Keys skip the distance and time limits, and two pressed in the same frame raise two swipes.
    if (debugWithArrowKeys) {
        if (Input::GetKeyDown(Key::Down)) Raise(Direction::Down);
        if (Input::GetKeyDown(Key::Up)) Raise(Direction::Up);
        if (Input::GetKeyDown(Key::Right)) Raise(Direction::Right);
        if (Input::GetKeyDown(Key::Left)) Raise(Direction::Left);
    }
}

}  // namespace game
