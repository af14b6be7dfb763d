// The game's one way to change the time scale (pauses, the tutorial's still steps, resuming), so the
// trace hears of each change (`timescale` {value}).
#pragma once

namespace game {

void SetTimeScale(float value);

}  // namespace game
