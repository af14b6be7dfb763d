// The scene and prefab loader on arbitrary files: a scene file, then optionally a prefab file after a line
// "---". The scene goes through the content check (read, built for the report, held to the level rules) as
// `flipcrowd check` does; the prefab is read on its own and built the way the game builds one, switched
// off, so no game code wakes. The content folder is the shipped one, so instances of shipped prefabs and
// asset paths resolve as they do in the game; the input stands in as scenes/Fuzz.json and
// prefabs/Fuzz.json, which the scene may place as {"prefab": "Fuzz"}.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/scene_input.h"
#include "game/check/content_check.h"
#include "game/register_components.h"
#include "platform/core/log.h"
#include "platform/runtime/engine.h"
#include "platform/scene/scene.h"
#include "platform/scenefile/scene_file.h"

namespace {

[[noreturn]] void Broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// A fault the loader reports must say which file it is in; an empty or placeless message is one the user
// cannot act on.
void CheckMessage(const std::string& line, const platform::FileSceneSource& source) {
    if (line.empty()) Broken("an empty error message", "");
    if (!line.starts_with(source.root() + "/") && !line.starts_with("no ") && line.find(".json") == std::string::npos)
        Broken("an error message that names no file", line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game::RegisterComponents();
    platform::Log::SetConsoleEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SceneInput in;
    fuzz::ReadSceneInput(data, size, in);
    platform::FileSceneSource& source = in.source;
    const bool hasPrefab = in.hasPrefab;

    const game::ContentReport report = game::CheckContent(source, "Fuzz");
    if (!report.sceneFound)
        Broken("the scene held in memory was not found", report.errors.empty() ? "" : report.errors[0]);
    for (const std::string& line : report.errors) CheckMessage(line, source);

    if (hasPrefab) {
        platform::Engine engine;
        std::string error;
        auto parsed = source.ParsePrefab("Fuzz", error);
        if (!parsed) {
            CheckMessage(error, source);
        } else {
            platform::Scene scene("Fuzz");
            if (!source.Build(*parsed, scene, error)) CheckMessage(error, source);
            scene.Clear();
        }
    }
    return 0;
}
