/*
 * Strips white space from UTF-8 text, turns a vector's x and z in their plane, and passes haptic
 * kinds to the platform as plain integers.
 */
#include "game/util/util.h"

#include <cmath>
#include <cstdint>

#include "game/util/haptic_types.h"
#include "platform/services/haptics.h"

namespace game {

namespace {
bool IsWhiteSpace(uint32_t c) {
    // Unicode White_Space: the ASCII controls, NEL, NBSP and the space separators.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
}  // namespace

std::string Util::RemoveWhitespace(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    size_t i = 0;
    while (i < input.size()) {
        unsigned char lead = static_cast<unsigned char>(input[i]);
        size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off by the end of the text is taken as one byte, which keeps the reads of
        // input[i + 1] to input[i + 3] in bounds.
        if (i + len > input.size()) len = 1;
        uint32_t code = lead;
        if (len == 2) code = ((lead & 0x1Fu) << 6) | (input[i + 1] & 0x3Fu);
        if (len == 3) code = ((lead & 0x0Fu) << 12) | ((input[i + 1] & 0x3Fu) << 6) | (input[i + 2] & 0x3Fu);
        if (len == 4)
            code = ((lead & 0x07u) << 18) | ((input[i + 1] & 0x3Fu) << 12) | ((input[i + 2] & 0x3Fu) << 6) |
                   (input[i + 3] & 0x3Fu);
        // The original bytes are copied, not re-encoded from `code`. E3 80 80 decodes to 0x3000
        // and is dropped whole.
        if (!IsWhiteSpace(code)) out.append(input.substr(i, len));
        i += len;
    }
    return out;
}

// A quarter turn takes (1, 5, 0) to about (0, 1, 0).
glm::vec3 Util::Rotate(glm::vec3 v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.z * s, v.x * s + v.z * c, 0.0f};
}

void Util::Vibrate(HapticTypes kind) { platform::Haptics::Play(static_cast<int>(kind)); }

}  // namespace game
