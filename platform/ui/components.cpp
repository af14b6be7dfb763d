// The interface components' bookkeeping and checks: the list of enabled canvases, and the field checks
// a scene file gets for canvases and images.
#include <fmt/format.h>

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_image.h"

namespace platform {

namespace {
// The list is a function-local static, so it is built on first use and exists whenever the first
// component enables itself.
ObjectList<Canvas*>& Canvases() {
    static ObjectList<Canvas*> list;
    return list;
}
ObjectList<RectTransform*>& Rects() {
    static ObjectList<RectTransform*> list;
    return list;
}
}  // namespace

// listIndex_ is this rectangle's slot in the list, or -1 while it is not listed; the guard keeps a
// repeated enable from adding it twice.
void RectTransform::OnEnable() {
    if (listIndex_ >= 0) return;
    listIndex_ = static_cast<int>(Rects().size());
    Rects().push_back(this);
}

void RectTransform::OnDisable() {
    if (listIndex_ < 0) return;
    auto& list = Rects();
    RectTransform* last = list.back();
    // Filling the gap with the last entry removes in constant time, without a search. Disabling A
    // in [A, B, C] leaves [C, B], and C's index goes from 2 to 0.
    list[static_cast<size_t>(listIndex_)] = last;
    last->listIndex_ = listIndex_;
    list.pop_back();
    // Has to follow the write to last->listIndex_: when this rectangle is itself the last entry,
    // that write hits its own index.
    listIndex_ = -1;
}

const ObjectList<RectTransform*>& RectTransform::All() { return Rects(); }

void Canvas::OnEnable() {
    auto& list = Canvases();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Canvas::OnDisable() {
    auto& list = Canvases();
    // Keeps the order of the remaining canvases, so when the front one goes, Main() passes to the
    // next in the list.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Canvas* Canvas::Main() { return Canvases().empty() ? nullptr : Canvases().front(); }
const ObjectList<Canvas*>& Canvas::All() { return Canvases(); }

bool Canvas::Validate(std::string& error) const {
    // Written as a negated test so that NaN, which fails every comparison, is rejected along with
    // zero and negative sizes.
    if (!(referenceResolution.x > 0.0f && referenceResolution.y > 0.0f)) {
        error = fmt::format("/referenceResolution: needs a positive width and height, not [{}, {}]",
                            referenceResolution.x, referenceResolution.y);
        return false;
    }
    if (!(matchWidthOrHeight >= 0.0f && matchWidthOrHeight <= 1.0f)) {
        error = fmt::format("/matchWidthOrHeight: {} is outside 0..1 (0 matches the width, 1 the height)",
                            matchWidthOrHeight);
        return false;
    }
    return true;
}

bool UIImage::Validate(std::string& error) const {
    if (!(fillAmount >= 0.0f && fillAmount <= 1.0f)) {
        error = fmt::format("/fillAmount: {} is outside 0..1", fillAmount);
        return false;
    }
    // A pie can start from four sides, a straight fill from two ends: origin 2 passes for
    // Radial360 but fails for Horizontal, whose message gives the range 0..1.
    const int origins = fillMethod == FillMethod::Radial360 ? 4 : 2;
    if (fillOrigin < 0 || fillOrigin >= origins) {
        error = fmt::format("/fillOrigin: {} is not an origin of {} fills (0..{})", fillOrigin, EnumNameOf(fillMethod),
                            origins - 1);
        return false;
    }
    if (cornerRadius < 0.0f) {
        error = fmt::format("/cornerRadius: {} is negative", cornerRadius);
        return false;
    }
    return true;
}

}  // namespace platform
