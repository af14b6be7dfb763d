#include "game/crowd/ally_parent.h"

#include <algorithm>

#include "game/crowd/ally_char_controller.h"
#include "game/flow/game_controller.h"
#include "platform/scene/game_object.h"

namespace game {

namespace {

// The group's characters on objects switched on below the holder. Read by the own flags, since the
// group may wake before the objects under it are marked active.
void Collect(platform::Transform* t, std::vector<platform::Ref<AllyCharController>>& out) {
    if (AllyCharController* ally = t->gameObject()->GetComponent<AllyCharController>()) out.emplace_back(ally);
    for (platform::Transform* child : t->children())
        if (child->gameObject()->activeSelf()) Collect(child, out);
}

}  // namespace

void AllyParent::Awake() {
    allies.clear();
    Collect(transform(), allies);
}

void AllyParent::OnAllyAdded(AllyCharController* ally) {
    auto it = std::find_if(allies.begin(), allies.end(),
                           [ally](const platform::Ref<AllyCharController>& a) { return a.Get() == ally; });
    if (it != allies.end()) allies.erase(it);
    if (!allies.empty()) return;
    GameController* session = GameController::Instance.Get();
    if (LevelScreens* ui = session ? session->uiManager.Get() : nullptr) ui->AllyCollectFeedback("Perfect!");
}

}  // namespace game
