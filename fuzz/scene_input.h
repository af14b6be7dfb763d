// The input both scene targets read: a scene file, then optionally a line "---" and a prefab file. They
// stand in for scenes/Fuzz.json and prefabs/Fuzz.json in a source over the shipped content folder, so
// instances of shipped prefabs and asset paths resolve as they do in the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scenefile/scene_file.h"

namespace fuzz {

struct SceneInput {
    platform::FileSceneSource source{FLIPCROWD_CONTENT_DIR};
    bool hasPrefab = false;
};

inline void ReadSceneInput(const uint8_t* data, size_t size, SceneInput& out) {
    constexpr std::string_view kSeparator = "\n---\n";
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view sceneText = input, prefabText;
    if (size_t at = input.find(kSeparator); at != std::string_view::npos) {
        sceneText = input.substr(0, at);
        prefabText = input.substr(at + kSeparator.size());
        out.hasPrefab = true;
    }
    out.source.AddText("scenes/Fuzz.json", std::string(sceneText));
    if (out.hasPrefab) out.source.AddText("prefabs/Fuzz.json", std::string(prefabText));
}

}  // namespace fuzz
