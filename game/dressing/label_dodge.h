// LabelDodge: on the crowd-count label. The label goes where its holder's pose puts it (the runner's
// _ScorePoses); while that place would put it over the number of a wall, boulder or gate in the
// picture, the label steps aside (up or down in the picture, whichever is the shorter way clear) at
// once, and comes back as soon as the way back is clear, at `_ReturnSpeed` (picture heights a second).
// So the number the player compares the crowd with is never hidden by the count it is compared with.
//
// The offset is the label's anchored position on top of where the file put it; `_Margin` (a share of
// the picture's height) is kept clear between them, which also covers a frame's motion.
#pragma once

#include <glm/vec2.hpp>
#include <vector>

#include "game/dressing/picture_geometry.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace platform {
class TextMesh;
}

namespace game {

class LabelDodge : public platform::Component {
public:
    float margin = 0.012f;
    float returnSpeed = 0.6f;

    void Awake() override;
    void LateUpdate() override;

    // The offset now, in picture heights (negative: up).
    float offset() const { return offset_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_Margin", margin);
        v.Field("_ReturnSpeed", returnSpeed);
    }

private:
    void Place(float offset);
    bool Clear(const picture::Rect& at, float offset) const;
    glm::vec2 base_{0.0f};
    float offset_ = 0.0f;
    // The level's number labels, gathered again when the level changes; their rectangles this frame.
    platform::ObjectHandle labelsOf_{};
    std::vector<platform::Ref<platform::TextMesh>> labels_;
    std::vector<picture::Rect> numbers_;
};

}  // namespace game
