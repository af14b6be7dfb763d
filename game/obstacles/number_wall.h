// NumberWall: an obstacle across the track showing a number. The runner's contact (tag "NumberWall",
// on the wall or a child) holds the runner and calls ReduceCountInTime, once per wall.
//
// Lifecycle promises:
// - Start: the label shows _Count and `mesh` is the first active MeshRenderer on the wall or below it
//   (the wall itself first). A standing wall has no per-frame work.
// - ReduceCountInTime(time, act, destroy), all in the calling frame: the mesh pulses, the number it will
//   end on is fixed from the crowd size now, the mesh's own material fades to the session's fade colour,
//   the number counts down to it over `time` (label and HUD flash every frame), and members drop in
//   batches once a physics step (at most ceil(time / step) resumes, `_Count` members in all). When the
//   count ends: the pulse stops where it is, `act` runs, and a wall whose number reached 0 (with
//   `destroy`) breaks, which ends its removals too. A wall left standing keeps removing until done.
// - The wall does not guard against a second call; the runner's dispatch calls it once.
#pragma once

#include <functional>

#include "game/obstacles/obstacle_countdown.h"
#include "platform/core/coroutine.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/component.h"

namespace game {

class NumberWall : public platform::Component {
public:
    platform::Ref<platform::TextMesh> text;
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
    void Warnings(std::vector<std::string>& out) const { CheckCountdownMesh(*this, out); }

private:
    platform::Coroutine RemoveAllies(float time, int amount);
    ObstacleCountdown countdown_;
};

}  // namespace game
