#include "game/crowd/floating_text.h"

#include "platform/render/text_mesh.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween.h"

namespace game {

void FloatingText::Place() {
    platform::Transform* t = transform();
    glm::vec3 p = t->position();
    p.y = baseY_ + risen_ + stacked_;
    t->SetPosition(p);
}

void FloatingText::OnEnable() {
    using platform::Tweens;
    rise_.Kill();
    fade_.Kill();
    stack_.Kill();
    baseY_ = transform()->position().y;
    risen_ = stacked_ = 0.0f;
    slots_ = 0;
    rise_ = Tweens::Value(
                0.0f, rise, time,
                [this](float y) {
                    risen_ = y;
                    Place();
                },
                this)
                .SetEase(platform::Ease::OutQuad);
    platform::TextMesh* label = GetComponentInChildren<platform::TextMesh>(true);
    if (!label) return;
    label->color.a = 1.0f;
    platform::Ref<platform::TextMesh> ref = label;
    fade_ = Tweens::Value(
        1.0f, 0.0f, time,
        [ref](float alpha) {
            if (platform::TextMesh* l = ref.Get()) l->color.a = alpha;
        },
        this)
        .SetEase(platform::Ease::InQuad);
}

bool FloatingText::rising() const { return gameObject()->activeInHierarchy() && rise_.IsActive(); }

void FloatingText::StackUnder() {
    using platform::Tweens;
    ++slots_;
    stack_.Kill();
    stack_ = Tweens::Value(
        stacked_, static_cast<float>(slots_) * line, stackTime,
        [this](float y) {
            stacked_ = y;
            Place();
        },
        this);
    if (slots_ < maxStack) return;
    // Pushed to the top of the column: gone early, so a burst never grows into a tower.
    platform::TextMesh* label = GetComponentInChildren<platform::TextMesh>(true);
    if (!label) return;
    fade_.Kill();
    platform::Ref<platform::TextMesh> ref = label;
    fade_ = Tweens::Value(
        label->color.a, 0.0f, stackTime,
        [ref](float alpha) {
            if (platform::TextMesh* l = ref.Get()) l->color.a = alpha;
        },
        this);
}

}  // namespace game
