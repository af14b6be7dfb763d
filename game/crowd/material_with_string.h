// MaterialWithString: the colour table. Parallel lists of colour names, their body materials and their
// plain colours; a name is looked up with its white space removed and must then match an entry exactly,
// letter case counting.
//
// A name the table does not hold has no material and no colour: the lookups return null / nothing and
// the caller keeps what it has. Such a name is logged once per name (a warning) the first time it is
// looked up in play; scene loads report the names in files with their place (see Warnings in the
// components that carry colour names).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace game {

class MaterialWithString : public platform::Component {
public:
    std::vector<std::string> colorNames;
    std::vector<platform::MaterialPtr> mats;
    std::vector<platform::Color> colors;

    // The material for a name, or null when the table does not hold it.
    platform::MaterialPtr GetMaterialForName(const std::string& input) const;
    // The colour for a name, or nothing when the table does not hold it.
    std::optional<platform::Color> GetColorForName(const std::string& input) const;
    // Position of the name's entry, or -1.
    int IndexOf(const std::string& input) const;
    // True when the name (white space removed) is an entry.
    bool Holds(const std::string& input) const { return IndexOf(input) >= 0; }

    template <class V>
    void Fields(V& v) {
        v.Field("_ColorNames", colorNames);
        v.Field("_Mats", mats);
        v.Field("_Colors", colors);
    }
    // Every name needs its material and colour beside it.
    bool Validate(std::string& error) const;

private:
    // Logs an unknown name the first time it is asked for.
    void ReportUnknown(const std::string& input) const;
    mutable std::vector<std::string> reported_;
};

// The scene's colour table (through the session), or null.
MaterialWithString* ColorTable();

// Finds the colour table of the scene `component` lives in and, when the table does not hold `name`,
// adds a load warning "<key>: no colour \"<name>\" in the colour table" for a component's Warnings.
// Empty names are no colour and pass.
void CheckColorName(const platform::Component& component, const char* key, const std::string& name,
                    std::vector<std::string>& warnings);

}  // namespace game
