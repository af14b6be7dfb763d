// ObstacleCountdown: what a number wall and a boulder share while their number counts down against the
// crowd: the endless pulse of their mesh, the callback for the end, whether they may break, and the
// number they end on. A plain record each obstacle owns.
#pragma once

#include <functional>

#include "platform/tween/tween.h"

namespace game {

struct ObstacleCountdown {
    platform::Sequence sq;
    std::function<void()> act;
    bool destroy = true;
    int finalCount = 0;
};

}  // namespace game
