/*
 * Reads the par table from the content folder and grades a reward against it. Of calls Load first,
 * so callers need no set order; Load fills one table shared by the whole program through Parse and
 * reads again only when the content generation changes.
 */
#include "game/flow/level_par.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"
#include "platform/reflect/content_library.h"

namespace game {

bool LevelPar::Parse(const std::string& text, std::map<int, int>& out, std::string& error) {
    out.clear();
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, which
    // the next check refuses.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || doc.value("format", "") != "flipcrowd-par") {
        error = "not a par file (a JSON object with \"format\": \"flipcrowd-par\")";
        return false;
    }
    if (!doc.contains("levels") || !doc["levels"].is_object()) {
        error = "\"levels\" must be an object of level template numbers and their par";
        return false;
    }
    for (auto it = doc["levels"].begin(); it != doc["levels"].end(); ++it) {
        int level = 0;
        const std::string& key = it.key();
        // At most nine digits keeps std::stoi in range, since 999999999 fits an int. A key that
        // fails leaves level at 0 and is refused below.
        const bool number = !key.empty() && key.size() < 10 && key.find_first_not_of("0123456789") == std::string::npos;
        if (number) level = std::stoi(key);
        // The type is tested before the value is read, and the range is checked as long long
        // before the narrowing to int. A par of 0 is accepted here, but StarsFor gives no stars
        // for it.
        if (level < 1 || !it.value().is_number_integer() || it.value().get<long long>() < 0 ||
            it.value().get<long long>() > std::numeric_limits<int>::max()) {
            error = fmt::format("levels/{}: a par is a whole number of coins for a level template 1 and up", key);
            return false;
        }
        out[level] = it.value().get<int>();
    }
    return true;
}

namespace {
std::map<int, int>& Pars() {
    static std::map<int, int> pars;
    return pars;
}
}  // namespace

void LevelPar::Load() {
    // Read once per content root: a scene reload (every level) does not read it again.
    static uint64_t readFor = 0;
    std::map<int, int>& pars = Pars();
    // The added 1 keeps a generation of 0 from matching the initial readFor, so the first call
    // does read.
    const uint64_t generation = platform::ContentLibrary::Generation() + 1;
    if (readFor != generation) {
        // Marked before the file is opened, so a missing or refused file is not tried again on
        // each call.
        readFor = generation;
        pars.clear();
        std::ifstream in(platform::ContentLibrary::File(kFile), std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            std::string error;
            if (!Parse(text.str(), pars, error))
                platform::Log::WarningF("{}: {}; the level-complete screen shows no stars", kFile, error);
        }
    }
}

std::optional<int> LevelPar::Of(int templateNumber) {
    Load();
    const std::map<int, int>& pars = Pars();
    auto it = pars.find(templateNumber);
    if (it == pars.end()) return std::nullopt;
    return it->second;
}

int LevelPar::StarsFor(int reward, std::optional<int> par) {
    if (!par || *par < 1) return 0;
    // Whole-number products avoid rounding at the limits, and long long keeps 5 * r from
    // overflowing. For a par of 482, 386 earns two stars (1930 >= 1928), 385 earns one, 241 still
    // earns one (482 >= 482) and 240 none.
    const long long r = reward, p = *par;
    if (r >= p) return 3;
    if (5 * r >= 4 * p) return 2;
    if (2 * r >= p) return 1;
    return 0;
}

}  // namespace game
