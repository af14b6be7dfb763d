// Coin: a pickup on the track. When a volume tagged "Player" (the runner's coin collector) enters the
// coin's trigger volume, the coin is collected once: the HUD counts it into the stored balance at once
// (UIManager.AnimateCoinInGP, from the coin's world position), the pickup sound plays, the run's score
// rises by one with a "+1" text, and the coin is destroyed at the end of the frame. Volumes of other tags
// pass through it.
#pragma once

#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace game {

class Coin : public platform::Component {
public:
    bool triggered = false;

    void OnTriggerEnter(platform::Collider& other) override;
    void Collect();

    template <class V>
    void Fields(V& v) {
        v.Field("triggered", triggered);
    }
};

}  // namespace game
