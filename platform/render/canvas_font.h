// CanvasFont: the interface's font, baked once from a TrueType file into a bitmap atlas (one channel,
// coverage), drawn with mipmaps so it stays smooth from small HUD labels to big titles; and the layout
// of a label's text inside its rectangle. No GL here: the canvas renderer uploads the atlas.
//
// Contract:
// - Bake(ttf) renders printable ASCII plus a few signs the game shows (x-sign, middle dot, ellipsis,
//   the coin's bullet) at kBakePixels per em. False with `error` on a font it cannot read.
// - Metrics are in ems, 1 em being the font's ascent to descent (the size stb calls pixel height).
// - CanvasFont::Default() is DejaVu Sans Bold from <content>/fonts/, else from the system's font folder,
//   baked on first use (main thread). Null, the reason logged once, when neither can be read.
// - LayoutCanvasText lays text out in a rectangle of `size` (canvas units, origin bottom-left, y up):
//   lines break at '\n' and, with wrap, before a word that would pass the right edge; each line is
//   placed by the alignment's column, the block by its row (upper: the first line's ascent at the top;
//   lower: the last line's descent at the bottom; middle: the capitals of the block centred). A
//   character the atlas lacks is drawn as '?'; spaces make no quad.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/text.h"

namespace platform {

struct CanvasGlyph {
    uint32_t codepoint = 0;
    int index = 0;                   // the font's glyph index, for kerning
    float advance = 0.0f;            // ems
    glm::vec2 min{0.0f}, max{0.0f};  // about the pen on the baseline, ems, y up
    glm::vec4 uv{0.0f};              // u0, v0 at min; u1, v1 at max
};

struct CanvasGlyphQuad {
    glm::vec2 min, max;  // canvas units in the rectangle
    glm::vec4 uv;
};

class CanvasFont {
public:
    static constexpr int kBakePixels = 72;

    CanvasFont();
    ~CanvasFont();
    bool Bake(std::vector<uint8_t> ttf, std::string& error);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }

    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative
    float lineGap() const { return lineGap_; }
    float capHeight() const { return capHeight_; }

    const CanvasGlyph* Find(uint32_t codepoint) const;
    float Kerning(const CanvasGlyph& left, const CanvasGlyph& right) const;

    static const CanvasFont* Default();

private:
    struct Face;
    std::unique_ptr<Face> face_;
    std::vector<uint8_t> pixels_;
    std::vector<CanvasGlyph> glyphs_;  // sorted by codepoint
    int width_ = 0, height_ = 0;
    float ascent_ = 0.8f, descent_ = -0.2f, lineGap_ = 0.0f, capHeight_ = 0.7f;
};

struct CanvasTextStyle {
    float fontSize = 32.0f;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1.0f;
    bool wrap = true;
};

// Appends the quads of `text` laid out in a rectangle of `size` to `out`; returns the number of lines.
int LayoutCanvasText(const CanvasFont& font, std::string_view text, const CanvasTextStyle& style, glm::vec2 size,
                     std::vector<CanvasGlyphQuad>& out);

}  // namespace platform
