#include "platform/ui/button.h"

#include "platform/core/log.h"
#include "platform/runtime/engine.h"
#include "platform/scene/component_type.h"
#include "platform/services/trace.h"

namespace platform {

bool Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    if (Trace::Enabled()) Trace::Emit("button", {{"object", gameObject()->name}});
    // Copy: a call may reload the scene or change this list.
    std::vector<ButtonCall> calls = onClick;
    for (const ButtonCall& call : calls) {
        GameObject* target = call.target.Get();
        if (!target) {
            Log::WarningF("Button '{}': its call to {}.{} has no target", gameObject()->name, call.component,
                          call.method);
            continue;
        }
        Component* found = nullptr;
        const ComponentAction* action = nullptr;
        for (auto& c : target->components()) {
            if (c->type() && c->type()->name == call.component) {
                found = c.get();
                action = c->type()->FindAction(call.method);
                break;
            }
        }
        if (!found || !action) {
            Log::ErrorF("Button '{}': '{}' has no operation {}.{}", gameObject()->name, target->name, call.component,
                        call.method);
            continue;
        }
        (found->*(action->method))();
    }
    return true;
}

bool Button::Contains(glm::vec2 p) const {
    return p.x >= area.x && p.y >= area.y && p.x <= area.x + area.z && p.y <= area.y + area.w;
}

Button* Button::HitTest(glm::vec2 p) {
    Button* hit = nullptr;
    for (Button* b : Engine::Current().activeScene().FindObjectsOfType<Button>())
        if (b->interactable && b->isActiveAndEnabled() && b->Contains(p)) hit = b;
    return hit;
}

Button* Button::FindByObjectName(std::string_view objectName) {
    for (Button* b : Engine::Current().activeScene().FindObjectsOfType<Button>())
        if (b->gameObject()->name == objectName) return b;
    return nullptr;
}

}  // namespace platform
