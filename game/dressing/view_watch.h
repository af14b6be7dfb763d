// ViewWatch: on the camera. Once a second of game time during play, at the end of the frame (after
// every LateUpdate has placed the camera, the count label and the faded platforms) it writes
// the `view` trace line: where the crowd's leader is in the picture and whether it is seen, the
// largest share of the picture one thing takes, whether the track ahead of the leader is in the middle
// of the picture, and whether the count label sits on a number the player compares it with. All of it
// from the scene's geometry and the camera (picture_geometry.h), so headless runs without drawing
// write the same line as a window.
//
// Contract (docs/trace.md has the fields):
// - The leader is the crowd's first member (the runner's body without one); its middle is 0.9 above
//   its feet on whichever side of its face it runs.
// - visible: the middle is inside the picture and no platform drawn opaque stands between it and the
//   camera (one the OccluderFade made see-through does not hide it).
// - covered: over every platform (its solid box), character (its mesh's box), pickup (a coin's mesh)
//   and world label (its text's box, with its background), the share of the picture it takes times
//   how opaque it is drawn (the camera's near fade and the material's or label's alpha).
// - path_inside: the track's centre `_PathSeconds` ahead of the leader at the forward speed, on the
//   face the leader would run on there (its own while its platform lasts, else the top it would fall
//   or drop onto), is inside the middle `_Middle` of the picture both ways.
// - label_overlap: the count label's rectangle overlaps, in the picture, the number of a wall, boulder
//   or gate drawn at least half opaque.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/core/coroutine.h"
#include "platform/scene/component.h"

namespace game {

class ViewWatch : public platform::Component {
public:
    float pathSeconds = 3.0f;
    float middle = 0.7f;

    void OnEnable() override;

    // The line's fields as they stand now; null when there is no camera or runner to measure.
    nlohmann::json Measure() const;

    template <class V>
    void Fields(V& v) {
        v.Field("_PathSeconds", pathSeconds);
        v.Field("_Middle", middle);
    }

private:
    platform::Coroutine Watch();
    double next_ = 0.0;
};

}  // namespace game
