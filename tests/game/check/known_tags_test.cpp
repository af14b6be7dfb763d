// The check's table of known tags against the game's code: every tag a component compares is in it, so a
// new reader of a tag cannot leave the check reporting its volumes as unknown.
#include "game/check/known_tags.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The string literals compared as tags on this line: `tag == "X"` and `CompareTag("X")`.
std::vector<std::string> ComparedTags(const std::string& line) {
    std::vector<std::string> out;
    for (const char* lead : {"tag == \"", "CompareTag(\""}) {
        for (size_t at = line.find(lead); at != std::string::npos; at = line.find(lead, at + 1)) {
            const size_t open = at + std::string(lead).size();
            const size_t close = line.find('"', open);
            if (close != std::string::npos) out.push_back(line.substr(open, close - open));
        }
    }
    return out;
}

TEST(KnownTags, EveryTagTheGameComparesIsKnown) {
    const fs::path game = fs::path(FLIPCROWD_SOURCE_DIR) / "game";
    std::set<std::string> compared;
    for (const auto& entry : fs::recursive_directory_iterator(game)) {
        if (!entry.is_regular_file() || entry.path().parent_path().filename() == "check") continue;
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            for (const std::string& tag : ComparedTags(line)) {
                compared.insert(tag);
                EXPECT_NE(game::FindKnownTag(tag), nullptr)
                    << fs::relative(entry.path(), game).string() << ":" << n << " compares tag \"" << tag
                    << "\", which game/check/known_tags.h does not list";
            }
        }
    }
    // The characters' own comparisons at least: a scan that finds nothing has lost its way. The runner's
    // dispatch compares through its contact table, whose rows are the known tags themselves.
    EXPECT_TRUE(compared.count("Ally") && compared.count("Player"));
    for (const char* row : {"SawBlade", "Blocker", "Bonus", "ColorPlatform"}) {
        const game::KnownTag* known = game::FindKnownTag(row);
        ASSERT_NE(known, nullptr) << row;
        EXPECT_NE(known->readBy.find("the runner's contact"), std::string_view::npos) << row;
    }
}

}  // namespace
