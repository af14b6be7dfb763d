// Letter case in names the player never sees written the same way twice (a crowd's colour against a
// waiting ally's): compared after Unicode's simple case folding, one code point to one, so "Grün" and
// "GRÜN" match in any language while "ß" stays itself rather than becoming "ss", and no locale is read.
#pragma once

#include <cstdint>
#include <string_view>

namespace game {

// The code point's simple case folding (itself when it has none).
uint32_t SimpleCaseFold(uint32_t codePoint);
// Whether two UTF-8 texts are the same after folding each code point. Bytes that are no valid UTF-8
// compare as themselves.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace game
