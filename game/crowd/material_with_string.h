// MaterialWithString: the colour table. Parallel lists of colour names and their plain colours; a name
// is looked up with its white space removed and must then match an entry exactly, letter case counting.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/scene/component.h"

namespace game {

class MaterialWithString : public platform::Component {
public:
    std::vector<std::string> colorNames;
    std::vector<platform::Color> colors;

    // The colour for a name, or nothing when the table does not hold it.
    std::optional<platform::Color> GetColorForName(const std::string& input) const;
    // Position of the name's entry, or -1.
    int IndexOf(const std::string& input) const;

    template <class V>
    void Fields(V& v) {
        v.Field("_ColorNames", colorNames);
        v.Field("_Colors", colors);
    }
};

}  // namespace game
