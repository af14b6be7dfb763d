// Util: small helpers shared by the game's components.
#pragma once

#include <string>
#include <string_view>

namespace game {

enum class HapticTypes : int;

struct Util {
    // The text without its white-space characters (Unicode spaces, tabs, line breaks and separators).
    static std::string RemoveWhitespace(std::string_view input);
    // Plays a haptic kind now. Callers check the vibration switch themselves.
    static void Vibrate(HapticTypes kind);
};

}  // namespace game
