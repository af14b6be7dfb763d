// MarkerManager: records a character's trail, one mark per physics step while the run goes on.
// The runner places followers on the main character's trail; the knock-back walks every character
// back along its own. Recording stops while the session is not in play and while the runner is held by
// a wall or knocked back.
#pragma once

#include "game/runner/marker_trail.h"
#include "platform/scene/component.h"

namespace game {

class MarkerManager : public platform::Component {
public:
    bool dontRecord = false;
    MarkerTrail markerList;

    void FixedUpdate() override;

    // Appends the character's current world pose.
    void UpdateMarkerList();
    // Drops the newest `count` marks (all of them when there are fewer).
    void ClearFrontItems(int count) { markerList.PopNewest(count); }
    // Empties the trail and starts it again from the current pose.
    void ClearMarkerList();

    template <class V>
    void Fields(V& v) {
        v.Field("dontRecord", dontRecord);
    }

private:
    // An object keeps its transform for life; holding it saves a hop through the object every step.
    platform::Transform* transform_ = nullptr;
};

}  // namespace game
