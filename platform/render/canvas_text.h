// The interface's text: a label's text laid out inside its rectangle, on the font atlas world labels
// use (font.h: DejaVu Sans Bold as a signed distance field), so one atlas is baked and big titles stay
// as sharp as small HUD labels at any screen size. No GL here: the canvas renderer draws the quads.
//
// Contract:
// - LayoutCanvasText lays text out in a rectangle of `size` (canvas units, origin bottom-left, y up):
//   lines break at '\n' and, with wrap, before a word that would pass the right edge; each line is
//   placed by the alignment's column, the block by its row (upper: the first line's ascent at the top;
//   lower: the last line's descent at the bottom; middle: the capitals of the block centred). A
//   character the atlas lacks is drawn as '?'; spaces make no quad. Each quad spans its glyph's field,
//   a little wider than the letter.
#pragma once

#include <glm/glm.hpp>
#include <string_view>
#include <vector>

#include "platform/render/font.h"
#include "platform/ui/text.h"

namespace platform {

struct CanvasGlyphQuad {
    glm::vec2 min, max;  // canvas units in the rectangle
    glm::vec4 uv;
};

struct CanvasTextStyle {
    float fontSize = 32.0f;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1.0f;
    bool wrap = true;
};

// Appends the quads of `text` laid out in a rectangle of `size` to `out`; returns the number of lines.
int LayoutCanvasText(const FontAtlas& font, std::string_view text, const CanvasTextStyle& style, glm::vec2 size,
                     std::vector<CanvasGlyphQuad>& out);

}  // namespace platform
