// Paths, split in one place: names of content files ("prefabs/levels/Forest"), asset paths
// ("meshes/Runner.glb") and object paths in references and overrides ("Level_1/FinishLine").
//
// Contract:
// - ForEachPathPart(path, f) calls f(part) for each '/'-separated part, in order, empty parts included
//   (a leading, trailing or doubled '/'), and stops at the first f that returns false (then false).
// - SplitFirst("A/B/C") is {"A", "B/C"}; without a '/', {path, ""}.
// - ValidContentName(name): one or more parts of letters, digits, '_', '-', '.' and ' ', none empty,
//   "." or "..", so no valid name reaches outside the folder it is looked up in.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace platform {

template <class F>
bool ForEachPathPart(std::string_view path, F&& f) {
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        if (!f(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start)))
            return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

inline std::pair<std::string_view, std::string_view> SplitFirst(std::string_view path) {
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) return {path, {}};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

bool ValidContentName(std::string_view name);
// "\"x\" is not a valid <kind> name (letters, digits, ...)": the one message for a refused name.
std::string BadContentNameMessage(std::string_view kind, std::string_view name);

}  // namespace platform
