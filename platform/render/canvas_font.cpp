/*
 * Turns a TrueType font into a one-byte-per-pixel glyph atlas and lays text out as textured quads
 * over it. Bake rasterises a fixed set of characters once and stores their boxes and advances in
 * ems, so one atlas serves any font size. Layout decodes UTF-8, splits the text into lines, looks
 * each glyph up with Find and multiplies by the font size only when it emits a quad. Measuring and
 * placing walk the text with the same fallback and kerning rules, which keeps alignment true to
 * the drawn width. Default loads the shared font on first use.
 */
#include "platform/render/canvas_font.h"

#include <fmt/format.h>
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/render/material.h"

namespace platform {

// stb_truetype keeps a pointer into the font bytes instead of copying them, so the bytes live
// beside the info and must not be resized or freed while it is in use.
struct CanvasFont::Face {
    std::vector<uint8_t> ttf;
    stbtt_fontinfo info{};
    float scale = 0.0f;  // font units -> ems
};

CanvasFont::CanvasFont() = default;
// Destroying face_ deletes a Face, which needs the complete type defined above.
CanvasFont::~CanvasFont() = default;

namespace {

// The signs beyond ASCII that labels use (the tutorial's arrow heads among them).
constexpr uint32_t kExtra[] = {0x00D7, 0x00B7, 0x2026, 0x2022, 0x25B2, 0x25BC};

// Decodes one UTF-8 sequence at i and moves i past it; i must be inside s. Bytes E2 80 A6 give
// 0x2, then 0x80, then 0x2026. Malformed input yields U+FFFD after at least one byte, so callers'
// loops still advance.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b = byte(i++);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + extra > s.size()) return 0xFFFD;
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so a space or newline after a cut-off sequence is
        // still read as itself.
        if ((byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file counts as unreadable.
    return !out.empty();
}

}  // namespace

bool CanvasFont::Bake(std::vector<uint8_t> ttf, std::string& error) {
    auto face = std::make_unique<Face>();
    face->ttf = std::move(ttf);
    if (face->ttf.empty() || stbtt_GetFontOffsetForIndex(face->ttf.data(), 0) < 0 ||
        !stbtt_InitFont(&face->info, face->ttf.data(), stbtt_GetFontOffsetForIndex(face->ttf.data(), 0))) {
        error = "not a TrueType font";
        return false;
    }
    std::vector<uint32_t> codepoints;
    for (uint32_t c = 32; c < 127; ++c) codepoints.push_back(c);
    for (uint32_t c : kExtra) codepoints.push_back(c);

    const float pixelScale = stbtt_ScaleForPixelHeight(&face->info, static_cast<float>(kBakePixels));
    // An em here is the font's ascent-to-descent height, because that is what
    // stbtt_ScaleForPixelHeight fits to kBakePixels. With ascent 1900 and descent -500 units,
    // scale is 1/2400 whatever the bake size.
    face->scale = pixelScale / kBakePixels;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &gap);
    ascent_ = ascent * face->scale;
    descent_ = descent * face->scale;
    lineGap_ = gap * face->scale;

    // Each glyph's bitmap with a pixel of room, packed into one atlas.
    constexpr int kRoom = 2;
    struct Baked {
        CanvasGlyph glyph;
        int x0, y0, w, h;
    };
    std::vector<Baked> baked;
    std::vector<stbrp_rect> rects;
    for (uint32_t cp : codepoints) {
        int index = stbtt_FindGlyphIndex(&face->info, static_cast<int>(cp));
        // Index 0 is the font's missing-glyph shape. Such characters are left out so that layout
        // falls back to '?', which is kept even when the font lacks it.
        if (index == 0 && cp != '?') continue;
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphHMetrics(&face->info, index, &advance, &bearing);
        stbtt_GetGlyphBitmapBox(&face->info, index, pixelScale, pixelScale, &x0, &y0, &x1, &y1);
        Baked b{};
        b.glyph.codepoint = cp;
        b.glyph.index = index;
        b.glyph.advance = advance * face->scale;
        b.x0 = x0;
        b.y0 = y0;
        b.w = x1 - x0;
        b.h = y1 - y0;
        baked.push_back(b);
        stbrp_rect r{};
        r.id = static_cast<int>(rects.size());
        // Room goes on both sides, so a bitmap 20 wide reserves 24. Blank glyphs such as the space
        // reserve nothing but keep their entry, so rects[i] still belongs to baked[i].
        r.w = b.w > 0 ? b.w + 2 * kRoom : 0;
        r.h = b.h > 0 ? b.h + 2 * kRoom : 0;
        rects.push_back(r);
    }
    width_ = 1024;
    height_ = 512;
    // With at least as many nodes as the atlas is wide, stb_rect_pack does not round widths up.
    std::vector<stbrp_node> nodes(static_cast<size_t>(width_));
    stbrp_context pack;
    stbrp_init_target(&pack, width_, height_, nodes.data(), static_cast<int>(nodes.size()));
    if (!stbrp_pack_rects(&pack, rects.data(), static_cast<int>(rects.size()))) {
        error = "the glyphs do not fit the atlas";
        return false;
    }
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
    glyphs_.clear();
    for (size_t i = 0; i < baked.size(); ++i) {
        Baked& b = baked[i];
        const stbrp_rect& r = rects[i];
        if (b.w > 0 && b.h > 0) {
            const int px = r.x + kRoom, py = r.y + kRoom;
            stbtt_MakeGlyphBitmap(&face->info, &pixels_[static_cast<size_t>(py) * width_ + px], b.w, b.h, width_,
                                  pixelScale, pixelScale, b.glyph.index);
            // Atlas rows run top-down with v = 0 at the first row; the glyph's top is at y0 (y down).
            b.glyph.min = {b.x0 / float(kBakePixels), -(b.y0 + b.h) / float(kBakePixels)};
            b.glyph.max = {(b.x0 + b.w) / float(kBakePixels), -b.y0 / float(kBakePixels)};
            // Ordered left, bottom, right, top, so the first pair goes with min and the second
            // with max. The bottom has the larger v because rows run downwards.
            b.glyph.uv = {px / float(width_), (py + b.h) / float(height_), (px + b.w) / float(width_),
                          py / float(height_)};
        }
        glyphs_.push_back(b.glyph);
    }
    // Find does a binary search, so this must come before the lookup of 'H' below; kExtra itself
    // is not in order.
    std::sort(glyphs_.begin(), glyphs_.end(),
              [](const CanvasGlyph& a, const CanvasGlyph& b) { return a.codepoint < b.codepoint; });
    if (const CanvasGlyph* h = Find('H')) capHeight_ = h->max.y;
    face_ = std::move(face);
    return true;
}

// The pointer refers into glyphs_ and is invalid once the font is baked again.
const CanvasGlyph* CanvasFont::Find(uint32_t cp) const {
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), cp,
                               [](const CanvasGlyph& g, uint32_t c) { return g.codepoint < c; });
    return it != glyphs_.end() && it->codepoint == cp ? &*it : nullptr;
}

float CanvasFont::Kerning(const CanvasGlyph& left, const CanvasGlyph& right) const {
    if (!face_) return 0.0f;
    return stbtt_GetGlyphKernAdvance(&face_->info, left.index, right.index) * face_->scale;
}

const CanvasFont* CanvasFont::Default() {
    static std::unique_ptr<CanvasFont> font;
    static bool tried = false;
    if (tried) return font.get();
    // Set before loading, so a failure is remembered too: later calls return null without reading
    // files or logging again.
    tried = true;
    const std::string candidates[] = {Materials::ContentRoot() + "/fonts/DejaVuSans-Bold.ttf",
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
    std::string why;
    for (const std::string& path : candidates) {
        std::vector<uint8_t> bytes;
        if (!ReadFile(path, bytes)) {
            why += fmt::format("{}{}: cannot be read", why.empty() ? "" : "; ", path);
            continue;
        }
        auto baked = std::make_unique<CanvasFont>();
        std::string error;
        if (baked->Bake(std::move(bytes), error)) {
            font = std::move(baked);
            return font.get();
        }
        why += fmt::format("{}{}: {}", why.empty() ? "" : "; ", path, error);
    }
    Log::ErrorF("the interface font is missing, labels are not drawn ({})", why);
    return nullptr;
}

namespace {

struct Line {
    size_t begin, end;  // bytes of the text
    float width;        // ems
};

// Width in ems of bytes [begin, end), with kerning between neighbours. It must follow the same
// steps as the pen in LayoutCanvasText, or centred and right-aligned lines shift.
float Advance(const CanvasFont& font, std::string_view text, size_t begin, size_t end) {
    float width = 0.0f;
    const CanvasGlyph* last = nullptr;
    for (size_t i = begin; i < end;) {
        const CanvasGlyph* g = font.Find(NextCodepoint(text, i));
        if (!g) g = font.Find('?');
        if (!g) continue;
        if (last) width += font.Kerning(*last, *g);
        width += g->advance;
        last = g;
    }
    return width;
}

// Breaks one paragraph (no '\n') into lines no wider than `maxWidth` ems where it can.
void BreakParagraph(const CanvasFont& font, std::string_view text, size_t begin, size_t end, float maxWidth, bool wrap,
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
        // The search runs over the whole text and may find a space in a later paragraph.
        if (wordEnd == std::string_view::npos || wordEnd > end) wordEnd = end;
        const float width = Advance(font, text, lineBegin, wordEnd);
        // If "aa bb" fits and "aa bb cc" does not, the line ends at byte 5 and the next starts at
        // 6, past the space. A single word that is too wide has no earlier break and stays whole.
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

// Appends quads to out without clearing it and returns the number of lines, blank ones included.
// Size and fontSize share one unit; y grows upwards from the rectangle's bottom.
int LayoutCanvasText(const CanvasFont& font, std::string_view text, const CanvasTextStyle& style, glm::vec2 size,
                     std::vector<CanvasGlyphQuad>& out) {
    if (text.empty() || !(style.fontSize > 0.0f)) return 0;
    const float em = style.fontSize;
    thread_local std::vector<Line> lines;
    lines.clear();
    for (size_t begin = 0;;) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        BreakParagraph(font, text, begin, end, size.x / em, style.wrap, lines);
        // A trailing '\n' still adds an empty last line: "a\n" gives two.
        if (end >= text.size()) break;
        begin = end + 1;
    }
    const int n = static_cast<int>(lines.size());
    const float lineHeight = (font.ascent() - font.descent() + font.lineGap()) * style.lineSpacing;
    // Alignment counts row by row from top left: 5 is row 1, column 2, middle right.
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
        // With height 4, capitals 0.7, two lines and line height 1, block is 1.7 and the first
        // baseline 2.15. The text then spans 1.15 to 2.85, centred on 2.
        baseline = size.y / em * 0.5f + block * 0.5f - font.capHeight();
    }
    for (const Line& line : lines) {
        float pen = column == 0 ? 0.0f : column == 1 ? (size.x / em - line.width) * 0.5f : size.x / em - line.width;
        const CanvasGlyph* last = nullptr;
        for (size_t i = line.begin; i < line.end;) {
            const CanvasGlyph* g = font.Find(NextCodepoint(text, i));
            if (!g) g = font.Find('?');
            if (!g) continue;
            if (last) pen += font.Kerning(*last, *g);
            // Blank glyphs emit no quad but still move the pen.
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
