#include "game/dressing/label_dodge.h"

#include <algorithm>
#include <cmath>

#include "game/dressing/picture_labels.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "platform/render/camera.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas_layout.h"
#include "platform/ui/rect_transform.h"

namespace game {

namespace {
// Canvas units a picture height is: the interface follows the world at the reference canvas's scale.
float UnitsPerPicture() { return 1920.0f / platform::WorldLabelScale({1080.0f, 1920.0f}); }
}  // namespace

void LabelDodge::Awake() {
    if (const platform::RectTransform* rect = GetComponent<platform::RectTransform>()) base_ = rect->anchoredPosition;
}

void LabelDodge::Place(float offset) {
    offset_ = offset;
    if (platform::RectTransform* rect = GetComponent<platform::RectTransform>())
        rect->anchoredPosition = base_ + glm::vec2(0.0f, -offset * UnitsPerPicture());
}

bool LabelDodge::Clear(const picture::Rect& at, float offset) const {
    const picture::Rect r{{at.min.x, at.min.y + offset - margin}, {at.max.x, at.max.y + offset + margin}};
    return std::none_of(numbers_.begin(), numbers_.end(), [&](const picture::Rect& n) { return n.Overlaps(r); });
}

void LabelDodge::LateUpdate() {
    const platform::Camera* camera = platform::Camera::main();
    if (!camera) return;
    const picture::Picture pic = picture::Picture::Of(*camera);
    // Where the label stands without a dodge.
    Place(offset_);
    picture::Rect home;
    const float was = offset_;
    Place(0.0f);
    const bool seen = picture::FollowerRect(pic, *gameObject(), home);
    Place(was);
    if (!seen) return;
    const GameController* session = GameController::Instance.Get();
    const platform::ObjectHandle level = session ? session->currentLevelInfo.handle() : platform::ObjectHandle{};
    if (!(level == labelsOf_)) {
        labelsOf_ = level;
        picture::NumberLabels(labels_);
        numbers_.reserve(labels_.size());  // room for every one in the picture at once
    }
    picture::NumberRects(pic, *camera, labels_, numbers_);

    float want = offset_;
    if (!Clear(home, want)) {
        // The nearest clear place above or below, from here: past each number in the way, again
        // until nothing is in the way.
        float best = 0.0f;
        bool found = false;
        for (const picture::Rect& n : numbers_)
            for (float candidate : {n.min.y - margin - home.max.y, n.max.y + margin - home.min.y}) {
                float at = candidate;
                for (int pass = 0; pass < 8 && !Clear(home, at); ++pass)
                    for (const picture::Rect& m : numbers_) {
                        const picture::Rect r{{home.min.x, home.min.y + at - margin}, {home.max.x, home.max.y + at + margin}};
                        if (m.Overlaps(r)) at = candidate < 0.0f ? m.min.y - margin - home.max.y : m.max.y + margin - home.min.y;
                    }
                if (!Clear(home, at)) continue;
                if (!found || std::fabs(at - offset_) < std::fabs(best - offset_)) best = at;
                found = true;
            }
        if (found) want = best;
    } else if (offset_ != 0.0f) {
        // Back home, as far as the way is clear.
        const float step = returnSpeed * platform::Time::deltaTime();
        const float next = std::fabs(offset_) <= step ? 0.0f : offset_ - std::copysign(step, offset_);
        if (Clear(home, next)) want = next;
    }
    Place(want);
}

}  // namespace game
