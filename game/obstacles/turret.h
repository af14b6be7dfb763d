// Turret: fires bullets down the track (towards -z) once the runner is within `_ActivateDistance` ahead
// of it along z (or already past it), a pause drawn from `_ShotDelay` between shots, until the runner is
// 10 units past it; then it fires one last bullet and removes itself. Firing ignores the session state.
//
// Lifecycle promises:
// - Update, until activated: the distance test; activation starts StartShooting, whose first shot
//   leaves in that frame.
// - Each shot is a free copy of `_Bullet` (usually an inactive template under the turret) at (turret x,
//   template's world y, turret z) with the template's world rotation, flying along (0, 0, -1), switched
//   on. A template without a Bullet cannot fire: the load warns and the turret fires nothing.
// - Bullets already fired outlive the turret.
#pragma once

#include <string>
#include <vector>

#include "game/util/range_values.h"
#include "platform/core/coroutine.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class Turret : public platform::Component {
public:
    float activateDistance = 20.0f;
    platform::Ref<platform::GameObject> bullet;
    MinMaxFloat shotDelay;
    bool activated = false;

    void Update() override;
    platform::Coroutine StartShooting();

    // Shots fired so far (tests, the trace).
    int shots() const { return shots_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_ActivateDistance", activateDistance);
        v.Field("_Bullet", bullet);
        v.Field("_ShotDelay", shotDelay);
    }
    void Warnings(std::vector<std::string>& out) const;

private:
    void Fire();
    int shots_ = 0;
    bool warned_ = false;
};

}  // namespace game
