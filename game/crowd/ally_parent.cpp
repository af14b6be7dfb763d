#include "game/crowd/ally_parent.h"

#include <algorithm>

#include "game/crowd/ally_char_controller.h"
#include "game/flow/game_controller.h"
#include "game/ui/ui_manager.h"
#include "platform/scene/game_object.h"

namespace game {

void AllyParent::Awake() {
    allies.clear();
    for (AllyCharController* ally : GetComponentsInChildren<AllyCharController>(false)) allies.emplace_back(ally);
}

void AllyParent::OnAllyAdded(AllyCharController* ally) {
    auto it = std::find_if(allies.begin(), allies.end(),
                           [ally](const platform::Ref<AllyCharController>& a) { return a.Get() == ally; });
    if (it != allies.end()) allies.erase(it);
    if (!allies.empty()) return;
    GameController* session = GameController::Instance.Get();
    if (UIManager* ui = session ? session->uiManager.Get() : nullptr) ui->AllyCollectFeedback("Perfect!");
}

}  // namespace game
