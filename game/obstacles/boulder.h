// Boulder: a numbered obstacle that waits until the runner is within `_ActivateDistance` ahead along z
// (or already past it), then rolls along `_Dir` x `speed` every frame, whatever the session state,
// until the runner reaches it (tag "Boulder", on the boulder or a child). Then it stops for good and
// counts its number down against the crowd as a number wall does, with ten wall-hit sounds 0.05 s apart
// and one member dropping per wait of time / number seconds (at most one a frame).
//
// Lifecycle promises:
// - Start: the label shows _Count and `mesh` is the first active MeshRenderer on the boulder or below it.
// - Update: activation, then the roll (plain motion, outside physics); the mesh turns as it rolls.
// - ReduceCountInTime: as NumberWall's, with the boulder stopped first. A boulder whose number reached 0
//   breaks when the count ends, and its sound and removal routines end with it.
#pragma once

#include <functional>
#include <glm/vec3.hpp>

#include "game/obstacles/obstacle_countdown.h"
#include "platform/core/coroutine.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/component.h"

namespace game {

class Boulder : public platform::Component {
public:
    float activateDistance = 20.0f;
    glm::vec3 dir{0.0f};
    float speed = 10.0f;
    platform::Ref<platform::TextMesh> text;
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
    void Warnings(std::vector<std::string>& out) const { CheckCountdownMesh(*this, out); }

private:
    platform::Coroutine RemoveAllies(float time, int amount);
    platform::Coroutine PlaySound(float time, int count = 5);
    ObstacleCountdown countdown_;
};

}  // namespace game
