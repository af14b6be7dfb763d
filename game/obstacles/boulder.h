// Boulder: a numbered obstacle that rolls toward the runner once it is within `_ActivateDistance` along
// z, and stops for good when the runner reaches it (tag "Boulder"). Its count-down against the crowd is
// the number wall's, with the removals spread evenly over the count-down time.
#pragma once

#include <functional>
#include <glm/vec3.hpp>

#include "game/obstacles/obstacle_countdown.h"
#include "platform/core/coroutine.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/component.h"
#include "platform/ui/text.h"

namespace game {

class Boulder : public platform::Component {
public:
    float activateDistance = 20.0f;
    glm::vec3 dir{0.0f};
    float speed = 10.0f;
    platform::Ref<platform::Text> text;
    int count = 0;
    platform::Ref<platform::MeshRenderer> mesh;
    bool move = false;
    bool activated = false;

    void Start() override;
    void Update() override;

    void ReduceCountInTime(float time, std::function<void()> act = {}, bool destroy = true);

    const ObstacleCountdown& countdown() const { return countdown_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_ActivateDistance", activateDistance);
        v.Field("_Dir", dir);
        v.Field("speed", speed);
        v.Field("_Text", text);
        v.Field("_Count", count);
        v.Field("move", move);
    }

private:
    platform::Coroutine RemoveAllies(float time, int amount);
    platform::Coroutine PlaySound(float time, int count = 5);
    void ShowCount();
    ObstacleCountdown countdown_;
};

}  // namespace game
