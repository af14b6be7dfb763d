// BlockerHint: a blocker that throws the runner back a second time in a row gets a hint, the slide
// tutorial's hand and arrow for the swipe that gets past it, shown while the run goes on until the
// runner is beyond that blocker. One per level scene, on the screens' canvas, published through
// Instance (and as KnockbackListener::Instance to the crowd below); the runner's blocker contact tells
// it of every knock-back it starts (OnKnockback).
//
// "In a row": a knock-back by another blocker starts the count again. The swipe is worked out from the
// level at the blocker the way the runner's own switches go (WayPast). The hint follows the runner: a
// swipe onto a face that clears the blocker hides it, one onto a face that does not shows that face's
// way; while a switch is under way or a knock-back holds the swipes it keeps what it shows (so the
// prompt comes once the knock-back lets the runner swipe again), and while a slide tutorial step waits
// for its swipe it stays hidden. It never touches time or input: a tap or swipe goes where it would anyway.
//
// Each showing is traced (`hint` {object, dir}); the two prompts are switched through game/util/show.h.
#pragma once

#include "game/crowd/knockback_listener.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class PlayerController;

enum class HintSwipe { None, Up, Down };
const char* HintSwipeName(HintSwipe swipe);

// The first swipe of the shortest way past a blocker with these bounds, from the face the runner's
// body is on now. A way is a face one or two swipes off whose platform runs under or over the whole
// blocker and on which the runner's volume (its main character's box, upright on a top face, upside
// down under a platform) clears it; each swipe goes where the runner's switch would: up from a top
// face to the underside of the nearest platform above, down to the underside of its own; up from an
// underside onto its own top, down onto the nearest platform below. Of two ways as short, up wins: a
// platform above drops the runner back onto its own track where it ends, while under its own platform
// it stays until it climbs back. None when there is no way, or the face it is on clears the blocker.
HintSwipe WayPast(const PlayerController& runner, const platform::Bounds& blocker);

class BlockerHint : public KnockbackListener {
public:
    static platform::Ref<BlockerHint> Instance;

    platform::Ref<platform::GameObject> up;    // the prompt of a swipe up
    platform::Ref<platform::GameObject> down;  // and of a swipe down

    void Awake() override;
    void Start() override;
    void Update() override;

    // A blocker started a knock-back: the second in a row by the same one shows the hint.
    void OnKnockback(platform::Collider& blocker) override;
    // The prompt on the screen (None while hidden).
    HintSwipe showing() const { return showing_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_Up", up);
        v.Field("_Down", down);
    }

private:
    void Refresh();
    void Show(HintSwipe swipe);
    void Forget();

    platform::Ref<platform::Collider> blocker_;
    int inARow_ = 0;
    HintSwipe showing_ = HintSwipe::None;
};

}  // namespace game
