// NumberWall: an obstacle across the track showing a number. The runner's contact (tag "NumberWall",
// on the wall or a child) holds the runner and calls ReduceCountInTime: the number counts down against
// the crowd for `time` seconds while members drop in batches, one batch a physics step; then `act` runs
// and a wall whose number reached 0 breaks.
#pragma once

#include <functional>

#include "game/obstacles/obstacle_countdown.h"
#include "platform/core/coroutine.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/component.h"
#include "platform/ui/text.h"

namespace game {

class NumberWall : public platform::Component {
public:
    platform::Ref<platform::Text> text;
    int count = 0;
    platform::Ref<platform::MeshRenderer> mesh;

    void Start() override;

    void ReduceCountInTime(float time, std::function<void()> act = {}, bool destroy = true);

    const ObstacleCountdown& countdown() const { return countdown_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_Text", text);
        v.Field("_Count", count);
    }

private:
    platform::Coroutine RemoveAllies(float time, int amount);
    void ShowCount();
    ObstacleCountdown countdown_;
};

}  // namespace game
