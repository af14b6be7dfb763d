// ContentLibrary: where every content file the scenes name is read from. One root for every kind
// (materials, sounds, animator controllers, fonts, textures; the scene files' own source is given the
// same root by the session) and one name rule, the scene files' (ValidContentName, content_path.h).
// The files stay in their folders under the root: materials/<name>.json, sounds/..., animators/...,
// fonts/..., textures/....
//
// Contract:
// - Root() is the build's content folder until SetRoot. SetRoot always starts a new generation, even with
//   the same root: the kinds that keep what they read per root (materials) forget it then. Thread-safe.
// - CheckName(kind, name, error): true for a valid content name; else false with error the one message
//   for a refused name (BadContentNameMessage), so no name from content reaches outside the root.
// - File(name) is "<root>/<name>", for a name checked already or made by the code.
// - The libraries of each kind (Materials, Clips, AnimatorControllers, Fonts) find their files through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class ContentLibrary {
public:
    static void SetRoot(std::string root);
    static std::string Root();
    // Raised by every SetRoot.
    static uint64_t Generation();

    static bool CheckName(std::string_view kind, std::string_view name, std::string& error);
    static std::string File(std::string_view name);
};

}  // namespace platform
