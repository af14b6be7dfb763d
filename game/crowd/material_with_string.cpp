#include "game/crowd/material_with_string.h"

#include "game/util/util.h"

namespace game {

int MaterialWithString::IndexOf(const std::string& input) const {
    std::string name = Util::RemoveWhitespace(input);
    for (size_t i = 0; i < colorNames.size(); ++i)
        if (colorNames[i] == name) return static_cast<int>(i);
    return -1;
}

std::optional<platform::Color> MaterialWithString::GetColorForName(const std::string& input) const {
    int i = IndexOf(input);
    if (i < 0 || i >= static_cast<int>(colors.size())) return std::nullopt;
    return colors[static_cast<size_t>(i)];
}

}  // namespace game
