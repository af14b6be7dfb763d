/*
 * Turns a string into positioned glyph quads for one rectangle. LayoutCanvasText splits the text
 * at '\n', BreakParagraph cuts each paragraph into lines measured by Advance, and a second pass
 * places the glyphs line by line. Widths and baselines stay in ems until a quad is written, where
 * they are multiplied by the font size. The measuring and placing loops must treat kerning and
 * missing glyphs alike, or aligned lines would drift from their measured widths.
 */
#include "platform/render/canvas_text.h"

#include <algorithm>

namespace platform {

namespace {

struct Line {
    size_t begin, end;  // bytes of the text
    float width;        // ems
};

float Advance(const FontAtlas& font, std::string_view text, size_t begin, size_t end) {
    float width = 0.0f;
    const Glyph* last = nullptr;
    for (size_t i = begin; i < end;) {
        const Glyph* g = font.Find(NextCodepoint(text, i));
        if (!g) g = font.Find('?');
        // A character with neither its own glyph nor '?' adds no width and leaves last alone, so
        // its neighbours are kerned as if they touched.
        if (!g) continue;
        if (last) width += font.Kerning(*last, *g);
        width += g->advance;
        last = g;
    }
    return width;
}

// Breaks one paragraph (no '\n') into lines no wider than `maxWidth` ems where it can.
void BreakParagraph(const FontAtlas& font, std::string_view text, size_t begin, size_t end, float maxWidth, bool wrap,
                    std::vector<Line>& lines) {
    if (!wrap) {
        lines.push_back({begin, end, Advance(font, text, begin, end)});
        return;
    }
    size_t lineBegin = begin;
    size_t lastFit = std::string_view::npos;  // end of the last word that fits on the line
    size_t i = begin;
    while (true) {
        size_t wordEnd = text.find(' ', i);
        if (wordEnd == std::string_view::npos || wordEnd > end) wordEnd = end;
        const float width = Advance(font, text, lineBegin, wordEnd);
        // With maxWidth 5 and "aaa bbb", where "aaa" measures 3 and the whole 7, the first pass
        // sets lastFit to 3 and the second emits bytes [0, 3) and restarts at byte 4. A single
        // word that is too wide has no lastFit, so it stays whole and overflows.
        if (width > maxWidth && lastFit != std::string_view::npos) {
            lines.push_back({lineBegin, lastFit, Advance(font, text, lineBegin, lastFit)});
            lineBegin = lastFit;
            while (lineBegin < end && text[lineBegin] == ' ') ++lineBegin;
            lastFit = std::string_view::npos;
            i = lineBegin;
            continue;
        }
        lastFit = wordEnd;
        if (wordEnd >= end) break;
        i = wordEnd + 1;
    }
    lines.push_back({lineBegin, end, Advance(font, text, lineBegin, end)});
}

}  // namespace

int LayoutCanvasText(const FontAtlas& font, std::string_view text, const CanvasTextStyle& style, glm::vec2 size,
                     std::vector<CanvasGlyphQuad>& out) {
    if (text.empty() || !(style.fontSize > 0.0f)) return 0;
    const float em = style.fontSize;
    thread_local std::vector<Line> lines;
    lines.clear();
    for (size_t begin = 0;;) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        BreakParagraph(font, text, begin, end, size.x / em, style.wrap, lines);
        // Text ending in '\n' still gets an empty last line: "a\n" gives [0, 1) and [2, 2), so 2
        // is returned.
        if (end >= text.size()) break;
        begin = end + 1;
    }
    const int n = static_cast<int>(lines.size());
    const float lineHeight = (font.ascent() - font.descent() + font.lineGap()) * style.lineSpacing;
    // Relies on TextAnchor counting row by row, three columns each: value 5 gives row 1, column 2.
    const int row = static_cast<int>(style.alignment) / 3, column = static_cast<int>(style.alignment) % 3;
    // The first baseline, in ems from the rectangle's bottom.
    float baseline;
    if (row == 0) {
        baseline = size.y / em - font.ascent();
    } else if (row == 2) {
        baseline = -font.descent() + (n - 1) * lineHeight;
    } else {
        // Capitals of the first line's top to the last baseline, centred.
        const float block = font.capHeight() + (n - 1) * lineHeight;
        // One line with capHeight 0.7 in a rectangle 2 ems high gives 1 + 0.35 - 0.7 = 0.65, so
        // the capitals span 0.65 to 1.35 around the middle.
        baseline = size.y / em * 0.5f + block * 0.5f - font.capHeight();
    }
    for (const Line& line : lines) {
        float pen = column == 0 ? 0.0f : column == 1 ? (size.x / em - line.width) * 0.5f : size.x / em - line.width;
        const Glyph* last = nullptr;
        for (size_t i = line.begin; i < line.end;) {
            const Glyph* g = font.Find(NextCodepoint(text, i));
            if (!g) g = font.Find('?');
            if (!g) continue;
            if (last) pen += font.Kerning(*last, *g);
            if (g->max.x > g->min.x)
                out.push_back({glm::vec2(pen + g->min.x, baseline + g->min.y) * em,
                               glm::vec2(pen + g->max.x, baseline + g->max.y) * em, g->uv});
            pen += g->advance;
            last = g;
        }
        baseline -= lineHeight;
    }
    return n;
}

}  // namespace platform
