#include "game/util/time_scale.h"

#include <cmath>

#include "platform/runtime/time.h"
#include "platform/services/trace.h"

namespace game {

void SetTimeScale(float value) {
    const bool changed = platform::Time::timeScale() != value;
    platform::Time::SetTimeScale(value);
    if (!changed || !platform::Trace::Enabled()) return;
    // 0.01 as written, not as the float holds it (0.0099999998).
    platform::Trace::Emit("timescale", {{"value", std::round(static_cast<double>(value) * 1e6) / 1e6}});
}

}  // namespace game
