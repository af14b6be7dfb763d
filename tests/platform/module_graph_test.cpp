// Every #include of the engine, the game and the app is held to the module graph that CMakeLists.txt
// links: a module may include itself and the modules it names, never one above it. A wrong include
// would still compile (every target sees the source root), so this is where it is caught.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Keep in step with the flipcrowd_module(...) lines of CMakeLists.txt.
const std::map<std::string, std::set<std::string>>& Graph() {
    static const std::map<std::string, std::set<std::string>> graph = {
        {"platform/core", {}},
        {"platform/scene", {"platform/core"}},
        {"platform/reflect", {"platform/scene", "platform/core"}},
        {"platform/runtime", {"platform/scene", "platform/core"}},
        {"platform/services", {"platform/runtime", "platform/scene", "platform/core"}},
        {"platform/scenefile", {"platform/reflect", "platform/runtime", "platform/scene", "platform/core"}},
        {"platform/input", {"platform/runtime", "platform/scene", "platform/core"}},
        {"platform/ui",
         {"platform/input", "platform/tween", "platform/runtime", "platform/reflect", "platform/scene",
          "platform/services", "platform/core"}},
        {"platform/tween", {"platform/runtime", "platform/scene", "platform/core"}},
        {"platform/physics", {"platform/runtime", "platform/reflect", "platform/scene", "platform/core"}},
        {"platform/anim", {"platform/runtime", "platform/reflect", "platform/scene", "platform/core"}},
        {"platform/render",
         {"platform/ui", "platform/anim", "platform/runtime", "platform/reflect", "platform/scene", "platform/core"}},
        {"platform/pool", {"platform/reflect", "platform/scene", "platform/core"}},
        {"platform/audio", {"platform/runtime", "platform/reflect", "platform/scene", "platform/core"}},
        {"platform/backend/headless", {"platform/runtime", "platform/scene", "platform/core"}},
        {"platform/backend/sdl",
         {"platform/audio", "platform/input", "platform/services", "platform/runtime", "platform/scene",
          "platform/core"}},
        {"platform/backend/web",
         {"platform/backend/headless", "platform/audio", "platform/input", "platform/services", "platform/runtime",
          "platform/scene", "platform/core"}},
    };
    return graph;
}

// The module a file under the source root belongs to: its folder for platform modules, "platform" for
// the top-level registration file, "game" or "app" for those trees.
std::string ModuleOf(const std::string& relative) {
    for (const auto& [module, uses] : Graph())
        if (relative.rfind(module + "/", 0) == 0) return module;
    if (relative.rfind("platform/", 0) == 0) return "platform";
    if (relative.rfind("game/", 0) == 0) return "game";
    if (relative.rfind("app/", 0) == 0) return "app";
    return "";
}

bool Allowed(const std::string& from, const std::string& to) {
    if (from == to || to.empty()) return true;
    if (from == "app") return to != "tests";
    if (from == "game") return to != "app";
    if (from == "platform") return to.rfind("platform/", 0) == 0;  // the registration file sees every module
    auto it = Graph().find(from);
    if (it == Graph().end()) return false;
    return it->second.count(to) > 0;
}

struct Include {
    std::string file;
    int line;
    std::string target;
};

// The target of a quoted include on this line, or "" (hand-parsed: GCC 12's <regex> trips its own
// uninitialised-use warning under the sanitizers).
std::string QuotedInclude(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return "";
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return "";
    size_t open = line.find('"', i + 7);
    if (open == std::string::npos || line.find_first_not_of(" \t", i + 7) != open) return "";
    size_t close = line.find('"', open + 1);
    return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

std::vector<Include> ProjectIncludes(const fs::path& root) {
    std::vector<Include> out;
    for (const char* tree : {"platform", "game", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / tree)) {
            if (!entry.is_regular_file()) continue;
            auto ext = entry.path().extension();
            if (ext != ".h" && ext != ".cpp") continue;
            std::ifstream in(entry.path());
            std::string text;
            int n = 0;
            while (std::getline(in, text)) {
                ++n;
                std::string target = QuotedInclude(text);
                if (!target.empty()) out.push_back({fs::relative(entry.path(), root).generic_string(), n, target});
            }
        }
    }
    return out;
}

TEST(ModuleGraph, EveryIncludeFollowsTheGraph) {
    const fs::path root = FLIPCROWD_SOURCE_DIR;
    auto includes = ProjectIncludes(root);
    ASSERT_GT(includes.size(), 50u) << "no sources found under " << root;
    for (const Include& inc : includes) {
        std::string from = ModuleOf(inc.file);
        std::string to = ModuleOf(inc.target);
        EXPECT_FALSE(to.empty() && inc.target.find('/') != std::string::npos && !fs::exists(root / inc.target))
            << inc.file << ":" << inc.line << " includes \"" << inc.target << "\", which is not in the tree";
        EXPECT_TRUE(Allowed(from, to)) << inc.file << ":" << inc.line << " (" << from << ") includes \"" << inc.target
                                       << "\" (" << to << "), which " << from << " may not use";
    }
}

TEST(ModuleGraph, TheCheckRefusesWhatTheGraphForbids) {
    // A few edges that must stay closed, so a slip in the table above cannot open everything.
    EXPECT_FALSE(Allowed("platform/core", "platform/scene"));
    EXPECT_FALSE(Allowed("platform/scene", "platform/runtime"));
    EXPECT_FALSE(Allowed("platform/runtime", "platform/scenefile"));
    EXPECT_FALSE(Allowed("platform/scene", "game"));
    EXPECT_FALSE(Allowed("platform", "game"));
    EXPECT_FALSE(Allowed("game", "app"));
    EXPECT_TRUE(Allowed("game", "platform/runtime"));
}

TEST(ModuleGraph, OnlyTheBackendsTouchSdlOrTheBrowser) {
    // An SDL call or type (SDL_...) as much as an include: code in app/ may not reach around the backend.
    auto touchesDevice = [](const std::string& line) {
        if (line.find("__EMSCRIPTEN__") != std::string::npos || line.find("SDL_") != std::string::npos) return true;
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] != '#' || line.find("include") == std::string::npos) return false;
        return line.find("<SDL") != std::string::npos || line.find("<emscripten") != std::string::npos;
    };
    const fs::path root = FLIPCROWD_SOURCE_DIR;
    for (const char* tree : {"platform", "game", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / tree)) {
            if (!entry.is_regular_file()) continue;
            std::string relative = fs::relative(entry.path(), root).generic_string();
            if (relative.rfind("platform/backend/", 0) == 0) continue;
            std::ifstream in(entry.path());
            std::string text;
            int n = 0;
            while (std::getline(in, text)) {
                ++n;
                EXPECT_FALSE(touchesDevice(text)) << relative << ":" << n << ": " << text;
            }
        }
    }
}

}  // namespace
