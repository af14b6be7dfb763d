// KnockbackListener: what hears of every knock-back a blocker starts, above the crowd whose contact
// table starts them: the screens' BlockerHint (game/ui/blocker_hint.h) is the one. Instance is set together
// with BlockerHint::Instance and null once that hint is gone.
#pragma once

#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace game {

class KnockbackListener : public platform::Component {
public:
    inline static platform::Ref<KnockbackListener> Instance;

    // A blocker with this volume started a knock-back of the runner.
    virtual void OnKnockback(platform::Collider& blocker) = 0;
};

}  // namespace game
