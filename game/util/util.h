// Util: small helpers shared by the game's components.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <string_view>

namespace game {

enum class HapticTypes : int;

struct Util {
    // Turns the pair (v.x, v.z) by `angle` radians and returns it in x and y; z is 0 and v.y is not read.
    // It is a turn in the plane, written into the screen's axes, not a turn of v in space.
    static glm::vec3 Rotate(glm::vec3 v, float angle);
    // The text without its white-space characters (Unicode spaces, tabs, line breaks and separators).
    static std::string RemoveWhitespace(std::string_view input);
    // Plays a haptic kind now. Callers check the vibration switch themselves.
    static void Vibrate(HapticTypes kind);
};

}  // namespace game
