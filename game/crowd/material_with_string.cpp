/*
 * Turns colour names into materials and plain colours through one index shared by three parallel
 * lists. The lookups go through IndexOf and then check their own list's length, so a short list
 * yields no value instead of a read past its end. Failures in play pass through ReportUnknown,
 * which remembers what it has logged; the load check uses Holds and leaves that memory alone.
 */
#include "game/crowd/material_with_string.h"

#include <fmt/format.h>

#include <algorithm>

#include "game/flow/game_controller.h"
#include "game/util/util.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace game {

int MaterialWithString::IndexOf(const std::string& input) const {
    // Only the input is stripped, not the entries: "Dark Blue" finds "DarkBlue". With duplicate
    // entries the first one wins.
    std::string name = Util::RemoveWhitespace(input);
    for (size_t i = 0; i < colorNames.size(); ++i)
        if (colorNames[i] == name) return static_cast<int>(i);
    return -1;
}

void MaterialWithString::ReportUnknown(const std::string& input) const {
    if (Util::RemoveWhitespace(input).empty()) return;  // no colour at all, not an unknown one
    // The spelling is compared as given, so "Teal" and "Te al" are logged separately although both
    // are looked up as "Teal".
    if (std::find(reported_.begin(), reported_.end(), input) != reported_.end()) return;
    reported_.push_back(input);
    platform::Log::WarningF("No colour \"{}\" in the colour table; keeping the material there is", input);
}

platform::MaterialPtr MaterialWithString::GetMaterialForName(const std::string& input) const {
    int i = IndexOf(input);
    // A negative index is ruled out before the cast to an unsigned one. A listed name whose
    // material is null also counts as a miss and is reported.
    if (i < 0 || i >= static_cast<int>(mats.size()) || !mats[static_cast<size_t>(i)]) {
        ReportUnknown(input);
        return nullptr;
    }
    return mats[static_cast<size_t>(i)];
}

std::optional<platform::Color> MaterialWithString::GetColorForName(const std::string& input) const {
    int i = IndexOf(input);
    if (i < 0 || i >= static_cast<int>(colors.size())) {
        ReportUnknown(input);
        return std::nullopt;
    }
    return colors[static_cast<size_t>(i)];
}

bool MaterialWithString::Validate(std::string& error) const {
    // Compares lengths only: 3 names, 3 materials and 2 colours fail, while a null material among
    // equal lists passes and is handled at lookup.
    if (mats.size() != colorNames.size() || colors.size() != colorNames.size()) {
        error = fmt::format("/_ColorNames: {} names, {} materials and {} colours: give each name one of each",
                            colorNames.size(), mats.size(), colors.size());
        return false;
    }
    return true;
}

MaterialWithString* ColorTable() {
    GameController* session = GameController::Instance.Get();
    // Null without a session or when the session has no table set, so callers test the result.
    return session ? session->matStrings.Get() : nullptr;
}

void CheckColorName(const platform::Component& component, const char* key, const std::string& name,
                    std::vector<std::string>& warnings) {
    if (Util::RemoveWhitespace(name).empty()) return;
    platform::Scene* scene = component.gameObject()->scene();
    if (!scene) return;
    // While a file is built nothing has woken yet, so the session's reference is not set: the table
    // is whichever the scene holds.
    const MaterialWithString* table = scene->FindObjectOfType<MaterialWithString>(true);
    // A scene without a table gives no warning, since there is nothing to compare the name with.
    if (!table || table->Holds(name)) return;
    warnings.push_back(fmt::format("/{}: no colour \"{}\" in the colour table", key, name));
}

}  // namespace game
