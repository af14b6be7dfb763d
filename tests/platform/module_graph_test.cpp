// Every #include of the engine, the game and the app is held to the module graph that CMakeLists.txt
// links: a module may include itself and the modules it names, never one above it. game/'s folders are
// held to their layering (docs/architecture.md): a folder includes only folders of lower layers. A wrong
// include would still compile (every target sees the source root), so this is where it is caught.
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

// game/'s folders from the bottom up. A folder may include the folders of the layers below its own,
// never one of its own layer or above: the ports the upper folders implement (game/flow's LevelScreens,
// RunnerPort and characters, game/crowd's KnockbackListener) are what the lower ones call instead.
const std::vector<std::set<std::string>>& GameLayers() {
    static const std::vector<std::set<std::string>> layers = {
        {"game/util"},
        {"game/audio", "game/input"},
        {"game/flow"},
        {"game/runner"},
        {"game/obstacles", "game/finish"},
        {"game/crowd"},
        {"game/ui", "game/dressing"},
        {"game/check"},
    };
    return layers;
}

// The layer of a game/ folder, or -1 for one the layering does not name.
int GameLayerOf(const std::string& module) {
    const auto& layers = GameLayers();
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].count(module)) return static_cast<int>(i);
    return -1;
}

// The module a file under the source root belongs to: its folder for platform modules and game/'s
// folders, "platform" and "game" for the top-level registration files, "app" for that tree.
std::string ModuleOf(const std::string& relative) {
    for (const auto& [module, uses] : Graph())
        if (relative.rfind(module + "/", 0) == 0) return module;
    if (relative.rfind("platform/", 0) == 0) return "platform";
    if (relative.rfind("game/", 0) == 0) {
        size_t slash = relative.find('/', 5);
        return slash == std::string::npos ? "game" : relative.substr(0, slash);
    }
    if (relative.rfind("app/", 0) == 0) return "app";
    return "";
}

bool IsGameFolder(const std::string& module) { return module.rfind("game/", 0) == 0; }

bool Allowed(const std::string& from, const std::string& to) {
    if (from == to || to.empty()) return true;
    if (from == "app") return to != "tests";
    if (from == "game") return to != "app";  // the registration file sees every folder
    if (IsGameFolder(from)) {
        if (to.rfind("platform/", 0) == 0) return true;
        if (!IsGameFolder(to)) return false;  // the app, the registration file, the tests
        const int own = GameLayerOf(from), used = GameLayerOf(to);
        return own >= 0 && used >= 0 && used < own;
    }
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
    EXPECT_TRUE(Allowed("game/crowd", "platform/runtime"));
    EXPECT_FALSE(Allowed("game/crowd", "app"));
    EXPECT_FALSE(Allowed("game/crowd", "game"));
}

TEST(ModuleGraph, GameFoldersIncludeOnlyLowerLayers) {
    // Down the layering, as the session and the runner's parts use the folders below them.
    EXPECT_TRUE(Allowed("game/crowd", "game/flow"));
    EXPECT_TRUE(Allowed("game/crowd", "game/obstacles"));
    EXPECT_TRUE(Allowed("game/ui", "game/crowd"));
    EXPECT_TRUE(Allowed("game/check", "game/ui"));
    EXPECT_TRUE(Allowed("game/flow", "game/util"));
    // Up: the arrows the ports replace.
    EXPECT_FALSE(Allowed("game/flow", "game/crowd"));
    EXPECT_FALSE(Allowed("game/flow", "game/ui"));
    EXPECT_FALSE(Allowed("game/crowd", "game/ui"));
    EXPECT_FALSE(Allowed("game/obstacles", "game/crowd"));
    EXPECT_FALSE(Allowed("game/runner", "game/crowd"));
    EXPECT_FALSE(Allowed("game/util", "game/audio"));
    // Within a layer neither side sees the other.
    EXPECT_FALSE(Allowed("game/obstacles", "game/finish"));
    EXPECT_FALSE(Allowed("game/finish", "game/obstacles"));
    EXPECT_FALSE(Allowed("game/ui", "game/dressing"));
    // A folder the layering does not name has no place yet.
    EXPECT_FALSE(Allowed("game/newfolder", "game/util"));
    EXPECT_FALSE(Allowed("game/crowd", "game/newfolder"));
    // The file-to-module step: a file in a folder is that folder, a file at game/'s top is the
    // registration's "game".
    EXPECT_EQ(ModuleOf("game/crowd/player_controller.h"), "game/crowd");
    EXPECT_EQ(ModuleOf("game/register_components.cpp"), "game");
}

TEST(ModuleGraph, EveryGameFolderHasALayer) {
    const fs::path root = FLIPCROWD_SOURCE_DIR;
    for (const auto& entry : fs::directory_iterator(root / "game")) {
        if (!entry.is_directory()) continue;
        const std::string module = "game/" + entry.path().filename().generic_string();
        EXPECT_GE(GameLayerOf(module), 0) << module << " has no layer: add it to GameLayers()";
    }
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
