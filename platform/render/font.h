// FontAtlas: a TrueType font baked once into a signed-distance-field atlas, so one small texture draws
// sharp text at any size; and the layout of a string in it.
//
// Contract:
// - Bake(ttf bytes) renders every printable ASCII character plus a few signs the game shows (×, ·, …, •,
//   the colour shapes ● ▲ ■ ◆ ★ ✖ ✚)
//   into one single-channel atlas: 0.5 (128) on the outline, more inside, less outside, falling by
//   kDistancePerPixel per baked pixel over kPadding pixels. False with `error` on a font it cannot read.
// - Metrics are in ems: 1 is the font's ascent to descent; advances include kerning pairs.
// - Fonts::Default() is the bold sans the game uses, for world labels and the interface alike, looked
//   for at <content>/fonts/DejaVuSans-Bold.ttf, then in the system's font folder; baked on first use
//   (main thread). Null, with the reason logged once, when neither can be read.
// - LayoutText lays a UTF-8 string out on lines broken at '\n', each line placed by the alignment's
//   column (left, centre, right edge at x = 0) and the block by its row: upper puts the first line's
//   top (ascent) at y = 0, middle centres the capitals of the block on 0, lower puts the last line's
//   baseline at 0. y goes up. A character the atlas lacks is drawn as '?'. Spaces make no quad.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/text_anchor.h"

namespace platform {

struct Glyph {
    uint32_t codepoint = 0;
    float advance = 0.0f;            // ems
    glm::vec2 min{0.0f}, max{0.0f};  // the quad about the pen position, ems, y up
    glm::vec4 uv{0.0f};              // u0, v0 (at min), u1, v1 (at max)
    int index = 0;                   // the font's glyph index, for kerning
};

struct GlyphQuad {
    glm::vec2 min, max;  // ems, y up
    glm::vec4 uv;
};

struct TextBlock {
    std::vector<GlyphQuad> quads;
    glm::vec2 min{0.0f}, max{0.0f};  // the text's box: line extents, capitals' top to the last baseline
    int lines = 0;
};

class FontAtlas {
public:
    static constexpr int kBakeHeight = 48;  // pixels per em in the atlas
    static constexpr int kPadding = 8;      // pixels of distance kept around each glyph
    static constexpr float kDistancePerPixel = 16.0f / 255.0f;

    bool Bake(const std::vector<uint8_t>& ttf, std::string& error);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative
    float lineGap() const { return lineGap_; }
    float capHeight() const { return capHeight_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }

    // The glyph of a codepoint, or null when the atlas lacks it.
    const Glyph* Find(uint32_t codepoint) const;
    float Kerning(const Glyph& left, const Glyph& right) const;
    // The width of one line (no '\n' inside), in ems.
    float LineWidth(std::string_view line) const;

    // Moves every time the atlas is baked again, so a texture made from it knows it is stale.
    uint64_t version() const { return version_; }

private:
    std::vector<uint8_t> ttf_;
    std::vector<uint8_t> pixels_;
    std::vector<Glyph> glyphs_;           // sorted by codepoint
    mutable std::vector<float> kerning_;  // pairs by place in glyphs_, NaN until asked (main thread)
    int width_ = 0, height_ = 0;
    float ascent_ = 0.8f, descent_ = -0.2f, lineGap_ = 0.0f, capHeight_ = 0.7f;
    float scale_ = 0.0f;  // font units -> ems
    uint64_t version_ = 0;
    struct Face;
    std::shared_ptr<Face> face_;  // the font file and stb's view of it, for kerning
};

// Lays `text` out (see the contract above). lineSpacing scales the distance between lines.
void LayoutText(const FontAtlas& font, std::string_view text, TextAnchor alignment, float lineSpacing, TextBlock& out);

// Decodes the next UTF-8 character of `text` from `i` (moving i past it); a broken sequence gives U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

class Fonts {
public:
    static const FontAtlas* Default();
    // Where the default font was read from ("" before it was, or when it could not be).
    static const std::string& DefaultPath();
};

}  // namespace platform
