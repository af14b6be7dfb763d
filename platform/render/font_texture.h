// FontTexture: the font atlas (font.h) as a GL texture. The world's labels and the interface draw from
// the same one, so the atlas is uploaded once for both and lives in GL once.
//
// Contract:
// - Of(font) gives the texture holding the atlas, uploading it on first use and again only when the
//   atlas is baked anew (its version moves) or another atlas is asked for. Needs a current context.
// - One per drawing context, shared by reference: the world renderer makes it (GlRenderer, so the
//   RenderSystem) and the CanvasSystem hands the RenderSystem's to its CanvasRenderer; a canvas
//   renderer with none to share makes its own. Either may be destroyed first: whoever lets go last frees
//   the texture, and that must happen while the context is still current.
// - uploads() counts uploads over its life, for tests.
#pragma once

#include <cstdint>

namespace platform {

class FontAtlas;

class FontTexture {
public:
    FontTexture() = default;
    ~FontTexture();
    FontTexture(const FontTexture&) = delete;
    FontTexture& operator=(const FontTexture&) = delete;

    unsigned Of(const FontAtlas& font);
    unsigned id() const { return id_; }  // 0 until the first upload
    int uploads() const { return uploads_; }

private:
    unsigned id_ = 0;
    const FontAtlas* font_ = nullptr;  // what the texture holds, at version_
    uint64_t version_ = 0;
    int uploads_ = 0;
};

}  // namespace platform
