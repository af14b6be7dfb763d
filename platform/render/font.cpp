/*
 * Turns a TrueType font into a packed distance-field atlas and places text with its metrics. Bake
 * fills the pixels and the sorted glyph table and keeps the font open, so that Kerning can still
 * ask it about pairs later. LineWidth and LayoutText walk a line the same way, through
 * NextCodepoint, GlyphOf and Kerning, so a change to one walk needs the same change in the other
 * or aligned lines drift. Glyph pointers handed out by Find point into the table and last until
 * the next successful Bake.
 */
#include "platform/render/font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/core/log.h"
#include "platform/reflect/content_library.h"
#include "platform/render/material.h"

namespace platform {

// stb's info keeps a pointer into the font bytes, so the two live together and ttf must not change
// once the info is set up.
struct FontAtlas::Face {
    std::vector<uint8_t> ttf;
    stbtt_fontinfo info{};
};

namespace {

// What the game writes: printable ASCII and a few signs (times, middle dot, ellipsis, division, minus,
// the coin's bullet, the tutorial's arrow heads, and the shapes that stand for colours: square,
// triangles, diamond, circle, star, cross, plus).
std::vector<uint32_t> Codepoints() {
    std::vector<uint32_t> out;
    for (uint32_t c = 32; c < 127; ++c) out.push_back(c);
    for (uint32_t c : {0xB7u, 0xD7u, 0xF7u, 0x2022u, 0x2026u, 0x2212u, 0x25A0u, 0x25B2u, 0x25BCu, 0x25C6u, 0x25CFu,
                       0x2605u, 0x2716u, 0x271Au})
        out.push_back(c);
    // Find does a binary search, so the glyphs baked from this list must stay in ascending order
    // wherever a new sign is added above.
    std::sort(out.begin(), out.end());
    return out;
}

constexpr int kAtlasWidth = 512;

}  // namespace

// Both failure returns come before any member is touched, so a refused font leaves the previous
// atlas usable.
bool FontAtlas::Bake(const std::vector<uint8_t>& ttf, std::string& error) {
    auto face = std::make_shared<Face>();
    face->ttf = ttf;
    const unsigned char* data = face->ttf.data();
    int offset = face->ttf.empty() ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&face->info, data, offset)) {
        error = "not a TrueType font";
        return false;
    }
    const stbtt_fontinfo* info = &face->info;
    const float pixelScale = stbtt_ScaleForPixelHeight(info, static_cast<float>(kBakeHeight));
    // Font units to ems, where an em is ascent minus descent: a font with ascent 1900 and descent
    // -500 gives 1/2400.
    const float em = pixelScale / static_cast<float>(kBakeHeight);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);

    struct Baked {
        Glyph glyph;
        unsigned char* bitmap = nullptr;
        int w = 0, h = 0, x = 0, y = 0;
    };
    std::vector<Baked> baked;
    for (uint32_t c : Codepoints()) {
        int index = stbtt_FindGlyphIndex(info, static_cast<int>(c));
        // Index 0 means the font lacks the character. Leaving it out makes Find return null, which
        // sends GlyphOf to '?'.
        if (index == 0 && c != ' ') continue;
        Baked b;
        b.glyph.codepoint = c;
        b.glyph.index = index;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(info, index, &advance, &bearing);
        b.glyph.advance = static_cast<float>(advance) * em;
        int xoff = 0, yoff = 0;
        // The field starts at 128 on the outline and loses 16 a pixel, so it reaches 0 exactly at
        // the 8 pixels of padding. A glyph without a shape, such as a space, gives a null bitmap
        // and keeps an empty quad.
        b.bitmap = stbtt_GetGlyphSDF(info, pixelScale, index, kPadding, 128, 16.0f, &b.w, &b.h, &xoff, &yoff);
        if (b.bitmap) {
            const float px = 1.0f / static_cast<float>(kBakeHeight);
            // stb measures yoff downwards from the baseline to the bitmap's top, hence the sign
            // flips: yoff -40 with h 50 gives a quad from -10/48 to 40/48.
            b.glyph.min = {static_cast<float>(xoff) * px, -static_cast<float>(yoff + b.h) * px};
            b.glyph.max = {static_cast<float>(xoff + b.w) * px, -static_cast<float>(yoff) * px};
        }
        baked.push_back(b);
    }

    // Shelves across a fixed width; the height is whatever the glyphs need.
    int x = 1, y = 1, shelf = 0;
    for (Baked& b : baked) {
        if (!b.bitmap) continue;
        // The spare pixel after a glyph, and the one between shelves, keeps bilinear filtering
        // from picking up a neighbour. At x = 460 a glyph 51 wide still fits, and one 52 wide
        // starts a new shelf.
        if (x + b.w + 1 > kAtlasWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        b.x = x;
        b.y = y;
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    width_ = kAtlasWidth;
    height_ = y + shelf + 1;
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    glyphs_.clear();
    for (Baked& b : baked) {
        if (b.bitmap) {
            for (int row = 0; row < b.h; ++row)
                std::copy_n(b.bitmap + row * b.w, b.w, pixels_.begin() + (b.y + row) * width_ + b.x);
            stbtt_FreeSDF(b.bitmap, nullptr);
            const float w = static_cast<float>(width_), h = static_cast<float>(height_);
            // Atlas rows run downwards while glyph y goes up, so v0, which belongs to the quad's
            // lower edge, comes from the bitmap's last row.
            b.glyph.uv = {static_cast<float>(b.x) / w, static_cast<float>(b.y + b.h) / h,
                          static_cast<float>(b.x + b.w) / w, static_cast<float>(b.y) / h};
        }
        glyphs_.push_back(b.glyph);
    }

    scale_ = em;
    ascent_ = static_cast<float>(ascent) * em;
    descent_ = static_cast<float>(descent) * em;
    lineGap_ = static_cast<float>(gap) * em;
    int x0, y0, x1, y1;
    // The top of 'H' stands for the height of capitals, with 0.9 of the ascent when the font gives
    // no box for it.
    capHeight_ = stbtt_GetCodepointBox(info, 'H', &x0, &y0, &x1, &y1) ? static_cast<float>(y1) * em : ascent_ * 0.9f;
    face_ = std::move(face);
    // Kerning pairs are looked up as text is laid out, every frame for the interface: each pair is asked
    // of the font once and kept.
    kerning_.assign(glyphs_.size() * glyphs_.size(), std::numeric_limits<float>::quiet_NaN());
    // FontTexture::Of compares this number to decide on a new upload, so it moves once the new
    // pixels and size are in place.
    ++version_;
    return true;
}

const Glyph* FontAtlas::Find(uint32_t codepoint) const {
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), codepoint,
                               [](const Glyph& g, uint32_t c) { return g.codepoint < c; });
    // lower_bound may stop at the next higher codepoint, so the match has to be checked.
    return it != glyphs_.end() && it->codepoint == codepoint ? &*it : nullptr;
}

float FontAtlas::Kerning(const Glyph& left, const Glyph& right) const {
    if (!face_) return 0.0f;
    const size_t n = glyphs_.size();
    const auto place = [&](const Glyph& g) { return static_cast<size_t>(&g - glyphs_.data()); };
    // The cache slot comes from a glyph's address in glyphs_. A copied Glyph has no slot, so its
    // kerning is worked out anew from its index.
    const bool ours = n > 0 && &left >= glyphs_.data() && &left < glyphs_.data() + n && &right >= glyphs_.data() &&
                      &right < glyphs_.data() + n;
    // Rows are the left glyph: with 109 glyphs, places 2 and 5 share slot 2 * 109 + 5 = 223. NaN
    // marks a pair not yet asked, since 0 is a valid answer.
    float* kept = ours ? &kerning_[place(left) * n + place(right)] : nullptr;
    if (kept && !std::isnan(*kept)) return *kept;
    const float k = static_cast<float>(stbtt_GetGlyphKernAdvance(&face_->info, left.index, right.index)) * scale_;
    if (kept) *kept = k;
    return k;
}

namespace {

const Glyph* GlyphOf(const FontAtlas& font, uint32_t c) {
    const Glyph* g = font.Find(c);
    // Still null when the font has no '?' either, so callers must test the result.
    return g ? g : font.Find('?');
}

}  // namespace

float FontAtlas::LineWidth(std::string_view line) const {
    float width = 0.0f;
    const Glyph* previous = nullptr;
    for (size_t i = 0; i < line.size();) {
        const Glyph* g = GlyphOf(*this, NextCodepoint(line, i));
        if (!g) continue;
        if (previous) width += Kerning(*previous, *g);
        width += g->advance;
        previous = g;
    }
    return width;
}

// Needs i < text.size(). At least one byte is consumed even on bad input, so loops over a string
// end.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char first = byte(i++);
    if (first < 0x80) return first;
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : -1;
    if (extra < 0 || first >= 0xF8) return 0xFFFD;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes. E2 80 A6 starts as 2, becomes 0x80, then 0x2026.
    uint32_t c = first & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call reads it as the start of a
        // character.
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (byte(i++) & 0x3F);
    }
    return c;
}

void LayoutText(const FontAtlas& font, std::string_view text, TextAnchor alignment, float lineSpacing, TextBlock& out) {
    out.quads.clear();
    // The anchors are read as rows of three: value 5 gives column 2 and row 1, so right edge and
    // middle.
    const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    const float lineStep = font.lineHeight() * lineSpacing;
    int lines = 1;
    for (char c : text) lines += c == '\n';
    out.lines = lines;

    // Baseline of the first line, from the block's row.
    const float blockCaps = font.capHeight() + lineStep * static_cast<float>(lines - 1);
    // For the middle row with capitals of 0.7, a step of 1 and two lines, the block is 1.7 tall
    // and the first baseline lies at 0.15, so it spans 0.85 to -0.85.
    float baseline = row == 0   ? -font.ascent()
                     : row == 1 ? blockCaps * 0.5f - font.capHeight()
                                : lineStep * static_cast<float>(lines - 1);
    out.min = {0.0f, baseline - lineStep * static_cast<float>(lines - 1)};
    out.max = {0.0f, baseline + font.capHeight()};
    bool anyLine = false;

    size_t start = 0;
    // The <= lets empty text and the empty line after a final '\n' through, matching the line
    // count above.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        const float width = font.LineWidth(line);
        float pen = column == 0 ? 0.0f : column == 1 ? -0.5f * width : -width;
        out.min.x = anyLine ? std::min(out.min.x, pen) : pen;
        out.max.x = anyLine ? std::max(out.max.x, pen + width) : pen + width;
        anyLine = true;
        const Glyph* previous = nullptr;
        for (size_t i = 0; i < line.size();) {
            const Glyph* g = GlyphOf(font, NextCodepoint(line, i));
            if (!g) continue;
            if (previous) pen += font.Kerning(*previous, *g);
            // A glyph without width adds no quad, but the pen still moves past it.
            if (g->max.x > g->min.x)
                out.quads.push_back({glm::vec2(pen, baseline) + g->min, glm::vec2(pen, baseline) + g->max, g->uv});
            pen += g->advance;
            previous = g;
        }
        baseline -= lineStep;
        start = end + 1;
    }
}

const FontAtlas* Fonts::Default() {
    static FontAtlas atlas;
    static bool tried = false, ok = false;
    // The first outcome is kept, failure included, so the files are not read again and the error
    // is logged once.
    if (tried) return ok ? &atlas : nullptr;
    tried = true;
    const std::string candidates[] = {ContentLibrary::File("fonts/DejaVuSans-Bold.ttf"),
                                      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
    std::string why;
    for (const std::string& path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            why += fmt::format("{}{} cannot be read", why.empty() ? "" : "; ", path);
            continue;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (atlas.Bake(bytes, error)) {
            // DefaultPath exposes its static string as const, and this is where it is filled in.
            // The string itself is not const, so writing through the cast is allowed.
            const_cast<std::string&>(DefaultPath()) = path;
            ok = true;
            return &atlas;
        }
        why += fmt::format("{}{}: {}", why.empty() ? "" : "; ", path, error);
    }
    Log::ErrorF("no font for world text, labels are not drawn ({})", why);
    return nullptr;
}

const std::string& Fonts::DefaultPath() {
    static std::string path;
    return path;
}

}  // namespace platform
