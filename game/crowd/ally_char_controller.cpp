#include "game/crowd/ally_char_controller.h"

namespace game {

void AllyCharController::SetColor(const std::string& newColor) {
    if (!newColor.empty()) color = newColor;
}

void AllyCharController::OnLevelFailed() { frozen_ = true; }

}  // namespace game
