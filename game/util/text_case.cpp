#include "game/util/text_case.h"

#include <algorithm>
#include <iterator>

namespace game {

namespace {

struct FoldRun {
    uint32_t first, last, stride;
    int32_t offset;
};

constexpr FoldRun kFolds[] = {
#include "game/util/case_fold_table.inc"
};

// The next code point of `s` from `i`, moving `i` past it. A byte that starts no valid sequence is
// taken alone, as a value above every code point, so it only ever equals the same byte.
uint32_t Next(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0x110000u + lead;
    }
    uint32_t code = len == 1 ? lead : len == 2 ? lead & 0x1Fu : len == 3 ? lead & 0x0Fu : lead & 0x07u;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) {
            ++i;
            return 0x110000u + lead;
        }
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    i += len;
    return code;
}

}  // namespace

uint32_t SimpleCaseFold(uint32_t codePoint) {
    const auto* after = std::upper_bound(std::begin(kFolds), std::end(kFolds), codePoint,
                                         [](uint32_t cp, const FoldRun& run) { return cp < run.first; });
    if (after == std::begin(kFolds)) return codePoint;
    const FoldRun& run = *(after - 1);
    if (codePoint > run.last || (codePoint - run.first) % run.stride != 0) return codePoint;
    return static_cast<uint32_t>(static_cast<int32_t>(codePoint) + run.offset);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (SimpleCaseFold(Next(a, i)) != SimpleCaseFold(Next(b, j))) return false;
    return i == a.size() && j == b.size();
}

}  // namespace game
