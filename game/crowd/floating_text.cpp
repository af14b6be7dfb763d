#include "game/crowd/floating_text.h"

#include "platform/render/text_mesh.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween.h"

namespace game {

void FloatingText::OnEnable() {
    using platform::Tweens;
    platform::Transform* t = transform();
    rise_.Kill();
    fade_.Kill();
    rise_ = Tweens::MoveY(t, t->position().y + rise, time).SetEase(platform::Ease::OutQuad);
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

}  // namespace game
