// CanvasRenderer: draws the screen-space interface (canvases and rectangles that follow world objects)
// over whatever a framebuffer already holds, with GL ES 3.0 calls only.
//
// Contract:
// - Build(screenSize) collects the frame's quads on the CPU (no GL): world-following rectangles first,
//   then each canvas by sortingOrder and hierarchy order, depth first, each element's image below its
//   text below its children. Only objects active in the hierarchy and enabled components are drawn.
//   A Button tints its object and everything under it: pressedColor while held, disabledColor while not
//   interactable.
// - Draw(framebuffer, size) needs a current context; Init() on first use builds the shader programs
//   (gl_program.h); a failure is returned in `error` (and nothing is drawn).
// - Letters come from the world labels' distance-field atlas (font.h) in the texture the world renderer
//   shares (ShareFontTexture, font_texture.h), so the atlas is one texture for both; without one shared
//   by the first draw it makes its own. The atlas is uploaded when first drawn and again only if it is
//   baked anew.
// - Consecutive quads sharing a texture go in one draw call; a steady frame allocates nothing and asks GL
//   for no errors (a browser answers only once the GPU has caught up): GL's errors are read on the first
//   draw and on draws that made buffers or textures.
// - GL objects are freed by the destructor, which needs the context still current.
#pragma once

#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/render/canvas_text.h"
#include "platform/render/font_texture.h"

namespace platform {

class GameObject;
struct UIFrame;

// One corner of an interface quad, as the shader takes it.
struct CanvasVertex {
    glm::vec2 position;  // pixels from the bottom left
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec2 local;  // pixels from the quad's centre
    glm::vec2 half;   // half the quad's size, pixels
    glm::vec4 shape;  // corner radius (pixels), mode (0 flat, 1 sprite, 2 glyph), fill method (-1: none), amount
    glm::vec2 fill;   // fill origin, clockwise
};

struct CanvasBatch {
    unsigned texture = 0;  // 0: none; else a sprite or the font atlas
    std::string sprite;    // which sprite, resolved at draw time
    bool glyphs = false;
    bool flatOnly = true;
    bool pie = false;  // holds a radial fill short of full: drawn with the program that cuts pies
    size_t firstQuad = 0, quadCount = 0;
};

class CanvasRenderer {
public:
    CanvasRenderer() = default;
    ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    void Build(glm::vec2 screenSize);
    bool Draw(unsigned framebuffer, glm::ivec2 size, std::string& error);
    // Draws letters from `texture` from now on (null changes nothing).
    void ShareFontTexture(std::shared_ptr<FontTexture> texture);
    const FontTexture* fontTexture() const { return fontTexture_.get(); }

    const std::vector<CanvasVertex>& vertices() const { return vertices_; }
    const std::vector<CanvasBatch>& batches() const { return batches_; }
    int drawCalls() const { return drawCalls_; }

private:
    bool Init(std::string& error);
    void Element(const GameObject& object, const UIFrame& frame, Color tint);
    void AddQuad(glm::vec2 min, glm::vec2 max, glm::vec4 uv, Color color, float radius, float mode, glm::vec4 fill,
                 bool glyph, const std::string& sprite);
    unsigned SpriteTexture(const std::string& sprite);

    std::vector<CanvasVertex> vertices_;
    std::vector<CanvasBatch> batches_;
    std::vector<const GameObject*> order_;
    std::vector<CanvasGlyphQuad> glyphs_;
    const FontAtlas* font_ = nullptr;
    glm::vec2 screen_{0.0f};

    bool ready_ = false, failed_ = false;
    bool checked_ = false;  // GL's errors were read after a draw
    struct Program {
        unsigned id = 0;
        int screen = -1, texture = -1;
    };
    Program programs_[2];  // without and with pies
    unsigned vao_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0, white_ = 0;
    std::shared_ptr<FontTexture> fontTexture_;
    size_t vertexCapacity_ = 0, indexQuads_ = 0;
    std::map<std::string, unsigned> sprites_;  // 0: could not be read
    int drawCalls_ = 0;
};

}  // namespace platform
