/*
 * Turns world labels and a world-following interface element into shapes that can be compared in
 * the camera's picture. LabelCorners gives a label's quad in world space; the opacity code takes
 * its fade distance from that quad, and NumberRects projects it to a rectangle. FollowerRect goes
 * through the canvas's pixel layout instead, but ends in the same 0..1 coordinates, so the two
 * kinds of rectangle can be tested for overlap. NumberLabels gathers the candidates and
 * NumberRects filters them, so gathering comes first.
 */
#include "game/dressing/picture_labels.h"

#include <algorithm>

#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/obstacles/boulder.h"
#include "game/obstacles/multiplier.h"
#include "game/obstacles/number_wall.h"
#include "platform/render/camera.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas_layout.h"
#include "platform/ui/rect_transform.h"

namespace game::picture {

namespace {

// The columns' lengths are the scales along the object's axes: a scale of (1, 2, 1) gives 2,
// however the object is turned.
float MaxScale(const glm::mat4& m) {
    return std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
}

// The reference canvas the interface is laid out for; the picture is its shape.
constexpr glm::vec2 kScreen(1080.0f, 1920.0f);

}  // namespace

bool LabelCorners(const platform::TextMesh& t, const Picture& pic, std::array<glm::vec3, 4>& out) {
    // Written as a negated comparison so that a NaN size is refused along with zero and negative
    // ones.
    if (t.text.empty() || !(t.size > 0.0f)) return false;
    const platform::TextBlock* block = t.Layout();
    if (!block || block->quads.empty()) return false;
    const glm::mat4 model = t.transform()->localToWorldMatrix();
    glm::vec2 lo = block->min, hi = block->max;
    // The padding is added before the size is applied, so it grows with the text: padding 0.2 at
    // size 0.5 and unit scale adds 0.1 on each side.
    if (t.backgroundColor.a > 0.0f) {
        lo -= glm::vec2(t.backgroundPadding);
        hi += glm::vec2(t.backgroundPadding);
    }
    const glm::vec3 anchor(model[3]);
    glm::vec3 right, up;
    // A label facing the camera takes the picture's axes and drops its own turn, keeping only its
    // position and largest scale.
    if (t.faceCamera) {
        const float scale = MaxScale(model) * t.size;
        right = pic.right() * scale;
        up = pic.up() * scale;
    } else {
        right = glm::vec3(model[0]) * t.size;
        up = glm::vec3(model[1]) * t.size;
    }
    // The corners run round the outline, as QuadShare needs them in order.
    out = {anchor + right * lo.x + up * lo.y, anchor + right * hi.x + up * lo.y, anchor + right * hi.x + up * hi.y,
           anchor + right * lo.x + up * hi.y};
    return true;
}

namespace {
float OpacityAt(const platform::TextMesh& t, const std::array<glm::vec3, 4>& c, const Picture& pic,
                const platform::Camera& camera) {
    // The distance is measured from the picture's eye, which a caller may have moved away from the
    // camera's own position, as ViewWatch does during a shake.
    const glm::vec3 middle = 0.25f * (c[0] + c[1] + c[2] + c[3]);
    return (t.fadeNearCamera ? camera.NearFade(glm::length(middle - pic.eye)) : 1.0f) * t.color.a;
}
}  // namespace

float LabelOpacity(const platform::TextMesh& t, const Picture& pic, const platform::Camera& camera) {
    std::array<glm::vec3, 4> c;
    if (!LabelCorners(t, pic, c)) return 0.0f;
    return OpacityAt(t, c, pic, camera);
}

bool FollowerRect(const Picture& pic, const platform::GameObject& element, Rect& out) {
    glm::vec2 at;
    if (!pic.ToPicture(element.transform()->position(), at)) return false;
    // The interface's pixels run from the bottom left; the picture's from the top left.
    const glm::vec2 pixel(at.x * kScreen.x, (1.0f - at.y) * kScreen.y);
    const platform::UIRect r =
        platform::WorldFollowingFrame(pixel, platform::WorldLabelScale(kScreen),
                                      platform::RectLayout::Of(element.GetComponent<platform::RectTransform>()),
                                      glm::vec2(element.transform()->localScale()))
            .ScreenRect();
    // Flipping y swaps the edges: pixel heights 960 to 1440 become 0.5 to 0.25, so the upper edge
    // gives the minimum. The result is not clipped to the picture.
    out = {{r.min.x / kScreen.x, 1.0f - r.max().y / kScreen.y}, {r.max().x / kScreen.x, 1.0f - r.min.y / kScreen.y}};
    return true;
}

void NumberLabels(std::vector<platform::Ref<platform::TextMesh>>& out) {
    out.clear();
    const GameController* session = GameController::Instance.Get();
    const LevelDetailScript* level = session ? session->currentLevelInfo.Get() : nullptr;
    if (!level) return;
    const platform::GameObject* root = level->gameObject();
    for (const NumberWall* w : root->GetComponentsInChildren<NumberWall>(true)) out.emplace_back(w->text);
    for (const Boulder* b : root->GetComponentsInChildren<Boulder>(true)) out.emplace_back(b->text);
    for (const Multiplier* g : root->GetComponentsInChildren<Multiplier>(true)) out.emplace_back(g->multiText);
}

// Null, disabled and inactive labels are passed over here, so the list may hold them. LabelCorners
// must come before the opacity and rectangle tests, which read the corners it fills.
void NumberRects(const Picture& pic, const platform::Camera& camera,
                 const std::vector<platform::Ref<platform::TextMesh>>& labels, std::vector<Rect>& out) {
    out.clear();
    std::array<glm::vec3, 4> corners;
    Rect r;
    for (const platform::Ref<platform::TextMesh>& label : labels) {
        const platform::TextMesh* t = label.Get();
        // The corners once, for the opacity and the rectangle both (LabelOpacity works out the same).
        if (t && t->enabled() && t->gameObject()->activeInHierarchy() && LabelCorners(*t, pic, corners) &&
            OpacityAt(*t, corners, pic, camera) >= 0.5f && BoundingRect(pic, corners, r))
            out.push_back(r);
    }
}

}  // namespace game::picture
