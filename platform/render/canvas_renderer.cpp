// Contents:
//   1. Shader sources: the quad shader (with and without pies), a colour helper
//   2. Set-up and teardown: programs, the vertex layout, the white texture
//   3. Textures: the shared font atlas, sprites read on first use
//   4. Building the frame's quads: batching, images and labels, canvases in order
//   5. Drawing: the frame's quads in one upload, a draw call per batch

#include "platform/render/canvas_renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>

#include "platform/core/log.h"
#include "platform/reflect/content_library.h"
#include "platform/render/gl.h"
#include "platform/render/gl_program.h"
#include "platform/render/image.h"
#include "platform/render/material.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------------------------------
// Shader sources

const char* const kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalf;
layout(location = 5) in vec4 aShape;
layout(location = 6) in vec2 aFill;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec2 vHalf;
out vec4 vShape;
out vec2 vFill;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vHalf = aHalf;
    vShape = aShape;
    vFill = aFill;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One texture read for every pixel, whatever the quad's mode (a flat quad reads the batch's texture and
// ignores it): software GL runs both sides of a branch, so two guarded reads would cost two. Letters
// come from the distance-field atlas the world labels use. The pie's
// angle is only worked out in the PIE variant, drawn for the batches that hold a pie.
const char* const kFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec2 vHalf;
in vec4 vShape;  // radius, mode, fill method, fill amount
in vec2 vFill;   // origin, clockwise
uniform sampler2D uTexture;
out vec4 fragColor;
const float kPi = 3.14159265;
void main() {
    vec4 c = vColor;
    vec4 t = texture(uTexture, vUv);
    // A letter: the distance field is 0.5 on the outline; the edge is as soft as one pixel.
    float w = max(fwidth(t.r) * 0.7, 1e-4);
    float letter = smoothstep(0.5 - w, 0.5 + w, t.r);
    c = vShape.y > 1.5 ? vec4(c.rgb, c.a * letter) : vShape.y > 0.5 ? c * t : c;
    if (vShape.x > 0.0) {
        // Rounded box: distance outside the rounded corners, a pixel of soft edge.
        vec2 q = abs(vLocal) - (vHalf - vec2(vShape.x));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.x;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
#ifdef PIE
    if (vShape.z > 1.5 && vShape.w < 1.0) {
        // A pie from the origin's side (bottom, right, top, left), as RadialFillShows has it.
        float start = -0.5 * kPi + vFill.x * 0.5 * kPi;
        float a = atan(vLocal.y, vLocal.x);
        float turn = vFill.y > 0.5 ? start - a : a - start;
        if (mod(turn, 2.0 * kPi) / (2.0 * kPi) > vShape.w) discard;
    }
#endif
    if (c.a <= 0.002) discard;
    fragColor = c;
}
)";

// Multiplies channel by channel, alpha included, so nested tints compound: an alpha of 0.5 under a
// tint of 0.5 gives 0.25, and white leaves a colour as it was.
Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Set-up and teardown

CanvasRenderer::~CanvasRenderer() {
    // Set only at the end of a successful Init. A renderer that was only built, never drawn, can
    // therefore be destroyed with no GL context.
    if (!ready_) return;
    for (Program& p : programs_) glDeleteProgram(p.id);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
    glDeleteTextures(1, &white_);
    for (auto& [name, texture] : sprites_)
        if (texture) glDeleteTextures(1, &texture);
}

// Called at the start of every Draw, so it must be cheap once settled: success and failure are
// both remembered, and the work below runs at most once to its end.
bool CanvasRenderer::Init(std::string& error) {
    if (ready_) return true;
    // Later calls get this general message; the detailed cause went out with the call that failed.
    // The programs are not compiled again each frame.
    if (failed_) {
        error = "the interface renderer could not start";
        return false;
    }
    // A call with no context gives no version string.
    if (!glGetString(GL_VERSION)) {
        // Unlike the failures below, this one leaves failed_ unset, so a later call with a context
        // current can still succeed.
        error = "no GL context is current";
        return false;
    }
    // Both variants share the same sources and differ only by the PIE define. Index 0 cuts no pies
    // and index 1 does, which is the index Draw computes from a batch's pie flag.
    for (int pie = 0; pie < 2; ++pie) {
        Program& p = programs_[pie];
        p.id = BuildProgram(pie ? "interface (pie)" : "interface", {kVertex}, {kFragment, pie ? "#define PIE 1\n" : ""},
                            error);
        if (!p.id) return failed_ = true, false;
        p.screen = glGetUniformLocation(p.id, "uScreen");
        p.texture = glGetUniformLocation(p.id, "uTexture");
    }

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    // The vertex array must be bound first: it records the index buffer binding and the attribute
    // set-up below, so Draw gets them all back by binding vao_. The vertex buffer must be bound
    // before the attributes, because each glVertexAttribPointer call captures the buffer bound at
    // that moment.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    // Slot numbers and float counts must match the layout(location) inputs of the vertex shader,
    // and the offset is in bytes within one CanvasVertex. A field added to the struct needs a line
    // here and an input there.
    const auto attribute = [](GLuint slot, int count, size_t offset) {
        glEnableVertexAttribArray(slot);
        glVertexAttribPointer(slot, count, GL_FLOAT, GL_FALSE, sizeof(CanvasVertex),
                              reinterpret_cast<const void*>(offset));
    };
    attribute(0, 2, offsetof(CanvasVertex, position));
    attribute(1, 2, offsetof(CanvasVertex, uv));
    attribute(2, 4, offsetof(CanvasVertex, color));
    attribute(3, 2, offsetof(CanvasVertex, local));
    attribute(4, 2, offsetof(CanvasVertex, half));
    attribute(5, 4, offsetof(CanvasVertex, shape));
    attribute(6, 2, offsetof(CanvasVertex, fill));
    glBindVertexArray(0);

    // Bound wherever a batch has no texture of its own. The shader samples on every pixel, and
    // multiplying by white leaves the quad's colour unchanged.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glBindTexture(GL_TEXTURE_2D, 0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = fmt::format("GL refused the interface renderer's set-up (error 0x{:x})", e);
        return failed_ = true, false;
    }
    ready_ = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Textures

void CanvasRenderer::ShareFontTexture(std::shared_ptr<FontTexture> texture) {
    if (texture) fontTexture_ = std::move(texture);
}

// Reads a sprite on its first use and answers from the map afterwards. It needs a current context
// and changes the 2D texture binding, so Draw calls it before binding the batch's texture.
unsigned CanvasRenderer::SpriteTexture(const std::string& sprite) {
    auto it = sprites_.find(sprite);
    if (it != sprites_.end()) return it->second;
    Image image;
    std::string error;
    unsigned texture = 0;
    if (ReadPng(ContentLibrary::File("textures/" + sprite), image, error)) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     image.rgba.data());
        // The minifying filter below reads mipmaps; without a full chain the texture would be
        // incomplete and sample as black.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamping keeps linear filtering from blending the opposite edge of the picture into a
        // sprite's border.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        Log::ErrorF("interface sprite {}: drawn without it", error);
    }
    // A failed read is stored too, as 0, so a missing file is tried and logged once and not on
    // every frame.
    sprites_[sprite] = texture;
    return texture;
}

// ---------------------------------------------------------------------------------------------------
// Building the frame's quads

void CanvasRenderer::AddQuad(glm::vec2 min, glm::vec2 max, glm::vec4 uv, Color color, float radius, float mode,
                             glm::vec4 fill, bool glyph, const std::string& sprite) {
    // The comparisons are negated so that a NaN size or alpha is dropped along with empty and
    // inverted quads. The alpha limit is the one at which the shader discards a pixel.
    if (!(color.a > 0.002f) || !(max.x > min.x) || !(max.y > min.y)) return;
    // A flat quad samples nothing, so it joins whatever batch is open; a batch of flat quads alone takes
    // the texture of the next quad that needs one.
    const bool flat = !glyph && sprite.empty();
    // Only the last batch is a candidate: joining an earlier one would paint this quad below
    // things added since. For example a flat panel, letters, another flat panel and a sprite make
    // two batches, because the letters claim the first panel's batch, the second panel joins it
    // and the sprite has to open its own.
    bool join = false;
    if (!batches_.empty()) {
        CanvasBatch& last = batches_.back();
        if (flat || last.flatOnly) {
            join = true;
        } else {
            join = last.glyphs == glyph && last.sprite == sprite;
        }
        if (join && !flat && last.flatOnly) {
            last.flatOnly = false;
            last.glyphs = glyph;
            last.sprite = sprite;
        }
    }
    if (!join) {
        CanvasBatch b;
        b.glyphs = glyph;
        b.sprite = sprite;
        b.flatOnly = flat;
        // Taken before this quad's own vertices are appended, so it is the quad's index: with 40
        // vertices stored, the batch starts at quad 10.
        b.firstQuad = vertices_.size() / 4;
        batches_.push_back(std::move(b));
    }
    ++batches_.back().quadCount;
    // The same test as the shader's, on method and amount. One pie switches the whole batch to the
    // pie program; its other quads carry a method of -1 there and are left uncut.
    if (fill.x > 1.5f && fill.y < 1.0f) batches_.back().pie = true;
    const glm::vec2 centre = (min + max) * 0.5f, half = (max - min) * 0.5f;
    const glm::vec4 c{color.r, color.g, color.b, color.a};
    // Counter-clockwise from the bottom left, with the texture coordinates in the same order. The
    // index pattern in Draw relies on this to form two triangles that share the diagonal from
    // corner 0 to corner 2.
    const glm::vec2 corners[4] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}};
    const glm::vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
    // The radius is capped at half the shorter side, beyond which the shader's rounded box has no
    // meaning: a 100 by 40 quad asked for a radius of 30 gets 20.
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({corners[i],
                             uvs[i],
                             c,
                             corners[i] - centre,
                             half,
                             {std::min(radius, std::min(half.x, half.y)), mode, fill.x, fill.y},
                             {fill.z, fill.w}});
}

// Adds one element's image, then its text, then its children by recursion; later quads paint over
// earlier ones, so this order is the stacking order. The tint is a copy, so a button changes it
// for its own subtree and not for its siblings.
void CanvasRenderer::Element(const GameObject& object, const UIFrame& frame, Color tint) {
    if (const Button* button = object.GetComponent<Button>(); button && button->enabled()) {
        if (!button->interactable)
            tint = Multiply(tint, button->disabledColor);
        else if (Button::Held() == button)
            tint = Multiply(tint, button->pressedColor);
    }
    const UIRect rect = frame.ScreenRect();
    static const std::string kNoSprite;
    if (const UIImage* image = object.GetComponent<UIImage>(); image && image->enabled()) {
        // Straight fills cut the quad (and its sprite) on the CPU; the pie is cut in the shader.
        glm::vec4 fill{-1.0f, 1.0f, 0.0f, 1.0f};
        // In screen pixels, whereas the text further down is laid out in canvas units and
        // converted glyph by glyph.
        UIRect shown = rect;
        // The v coordinate runs from 1 at the bottom to 0 at the top, because the first row of the
        // pixels uploaded lies at v = 0 and belongs at the top edge.
        glm::vec4 uv{0, 1, 1, 0};
        if (image->type == ImageType::Filled && image->fillMethod == FillMethod::Radial360) {
            // The quad keeps its full size and the shader cuts it. An amount clamped to 1 is a
            // full disc, which AddQuad does not count as a pie.
            fill = {2.0f, std::clamp(image->fillAmount, 0.0f, 1.0f), static_cast<float>(image->fillOrigin),
                    image->fillClockwise ? 1.0f : 0.0f};
        } else if (image->type == ImageType::Filled) {
            shown = FilledPart(rect, image->fillMethod, image->fillOrigin, image->fillAmount);
            // The visible part as fractions of the whole rectangle, so the sprite is cropped and
            // not squeezed. If the left 50 of 200 pixels show, lo is (0, 0), hi is (0.25, 1) and
            // uv becomes (0, 1, 0.25, 0). The lower bound on the size avoids dividing by zero.
            const glm::vec2 lo = (shown.min - rect.min) / glm::max(rect.size, glm::vec2(1e-6f));
            const glm::vec2 hi = (shown.max() - rect.min) / glm::max(rect.size, glm::vec2(1e-6f));
            uv = {lo.x, 1.0f - lo.y, hi.x, 1.0f - hi.y};
        }
        // Canvas units to pixels by the smaller scale, so corners stay circular when the axes
        // differ: 10 units at a scale of (2, 1.5) become 15 pixels.
        const float radius = image->cornerRadius * std::min(frame.scale.x, frame.scale.y);
        AddQuad(shown.min, shown.max(), uv, Multiply(image->color, tint), radius, image->sprite.empty() ? 0.0f : 1.0f,
                fill, false, image->sprite.empty() ? kNoSprite : image->sprite);
    }
    if (const Text* text = object.GetComponent<Text>(); text && text->enabled() && font_ && !text->text.empty()) {
        // The layout appends, so the previous label's quads must go first. The member is reused to
        // keep its memory between labels.
        glyphs_.clear();
        CanvasTextStyle style{text->fontSize, text->alignment, text->lineSpacing, text->wrap};
        LayoutCanvasText(*font_, text->text, style, frame.rect.size, glyphs_);
        // Shadow and letters share one layout. The offset is added in canvas units, before the
        // conversion to pixels, so it scales with the canvas.
        const auto draw = [&](Color colour, glm::vec2 offset) {
            for (const CanvasGlyphQuad& q : glyphs_)
                AddQuad(frame.ToScreen(frame.rect.min + q.min + offset),
                        frame.ToScreen(frame.rect.min + q.max + offset), q.uv, colour, 0.0f, 2.0f,
                        {-1.0f, 1.0f, 0.0f, 1.0f}, true, kNoSprite);
        };
        if (text->shadowColor.a > 0.0f) {
            Color shadow = Multiply(text->shadowColor, tint);
            // The shadow fades with its text: a shadow alpha of 0.8 under a text alpha of 0.5
            // gives 0.4, before any tint.
            shadow.a *= text->color.a;
            // Right and down, since y points up, and in proportion to the letters: at a font size
            // of 50 the offset is (2.5, -3).
            draw(shadow, glm::vec2(0.05f, -0.06f) * text->fontSize);
        }
        draw(Multiply(text->color, tint), {0.0f, 0.0f});
    }
    for (Transform* child : object.transform()->children()) {
        const GameObject& c = *child->gameObject();
        // Skipping an inactive child skips everything below it as well.
        if (!c.activeInHierarchy()) continue;
        Element(c, ChildFrame(frame, RectLayout::Of(c.GetComponent<RectTransform>()), glm::vec2(child->localScale())),
                tint);
    }
}

void CanvasRenderer::Build(glm::vec2 screen) {
    // Clearing keeps the capacity, and it comes before the early return below so that a screen
    // without area leaves Draw nothing from the previous frame.
    vertices_.clear();
    batches_.clear();
    screen_ = screen;
    // Asked again on each Build for as long as there is no font; until then labels are skipped and
    // images still appear.
    if (!font_) font_ = Fonts::Default();
    if (screen.x <= 0.0f || screen.y <= 0.0f) return;
    // Labels over world objects sit under every canvas.
    for (RectTransform* r : RectTransform::All()) {
        const GameObject& object = *r->gameObject();
        if (!object.activeInHierarchy() || PlacementOf(object) != UIPlacement::FollowsWorld) continue;
        UIFrame frame;
        if (PlaceOnScreen(object, screen, frame)) Element(object, frame, Color::White());
    }
    order_.clear();
    for (Canvas* c : Canvas::All())
        if (c->isActiveAndEnabled() && PlacementOf(*c->gameObject()) == UIPlacement::Canvas)
            order_.push_back(c->gameObject());
    // A stable sort keeps canvases of equal sortingOrder in the order they were listed, so
    // overlapping ones do not swap: orders 5, 0, 5 become 0, then the first 5, then the second.
    std::stable_sort(order_.begin(), order_.end(), [](const GameObject* a, const GameObject* b) {
        return a->GetComponent<Canvas>()->sortingOrder < b->GetComponent<Canvas>()->sortingOrder;
    });
    for (const GameObject* canvas : order_)
        Element(*canvas, CanvasFrame(canvas->GetComponent<Canvas>()->ScaleFactor(screen), screen), Color::White());
}

// ---------------------------------------------------------------------------------------------------
// Drawing

bool CanvasRenderer::Draw(unsigned framebuffer, glm::ivec2 size, std::string& error) {
    // Reset before anything can return, so a failed or empty draw reports zero calls.
    drawCalls_ = 0;
    if (!Init(error)) return false;
    if (vertices_.empty()) return true;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const size_t quads = vertices_.size() / 4;
    // GL is asked for its errors only on frames that made something (buffers, textures): in a browser
    // the question waits for the GPU to finish the whole frame so far, every frame. A steady frame has
    // nothing new to fail on.
    bool made = !checked_;
    checked_ = true;
    const size_t spritesBefore = sprites_.size();
    if (vertices_.size() > vertexCapacity_) {
        made = true;
        // At least doubling keeps a slowly growing interface from reallocating each frame: with
        // room for 400 vertices, a need of 404 makes room for 800, and a need of 1000 for exactly
        // 1000. Only storage is made here; the upload below fills it.
        vertexCapacity_ = std::max(vertices_.size(), vertexCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity_ * sizeof(CanvasVertex)), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices_.size() * sizeof(CanvasVertex)),
                    vertices_.data());
    // The indices depend on nothing but a quad's number, so they are rewritten only when more
    // quads are needed than ever before. Quad 2 uses 8, 9, 10 and 8, 10, 11.
    if (quads > indexQuads_) {
        made = true;
        indexQuads_ = std::max(quads, indexQuads_ * 2);
        std::vector<uint32_t> indices;
        indices.reserve(indexQuads_ * 6);
        for (uint32_t q = 0; q < indexQuads_; ++q)
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, size.x, size.y);
    // Every quad lies at the same depth, so the order of drawing alone decides what is on top; the
    // world's depth values must not hide the interface.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The picture's alpha stays opaque where the world was drawn.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Uniforms belong to a program, so both need them. The screen size is the one given to Build,
    // in whose pixels the vertices are.
    for (Program& p : programs_) {
        glUseProgram(p.id);
        glUniform2f(p.screen, screen_.x, screen_.y);
        glUniform1i(p.texture, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    // Nobody shared the atlas's texture (no world drawn in this context): the interface keeps its own.
    if (font_ && !fontTexture_) fontTexture_ = std::make_shared<FontTexture>();
    // The upload count is compared around the call to Of, so a fresh atlas upload counts as
    // something made and GL's errors are read below.
    const int fontUploads = fontTexture_ ? fontTexture_->uploads() : 0;
    const unsigned font = font_ ? fontTexture_->Of(*font_) : 0;
    made = made || (fontTexture_ && fontTexture_->uploads() != fontUploads);
    // Starts null because the loop above left the last program bound, whichever the first batch
    // needs.
    const Program* current = nullptr;
    for (const CanvasBatch& b : batches_) {
        const Program& p = programs_[b.pie ? 1 : 0];
        if (current != &p) glUseProgram(p.id);
        current = &p;
        unsigned texture = b.glyphs ? font : b.sprite.empty() ? white_ : SpriteTexture(b.sprite);
        // A sprite that could not be read falls back to white and shows as a plain rectangle in
        // its colour.
        glBindTexture(GL_TEXTURE_2D, texture ? texture : white_);
        // The last argument is a byte offset into the index buffer: a batch starting at quad 10
        // begins at index 60, byte 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.quadCount * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(b.firstQuad * 6 * sizeof(uint32_t)));
        ++drawCalls_;
    }
    // Unbinding the vertex array keeps later index buffer bindings out of it, and depth writes
    // must be back on for a later depth clear to work. The framebuffer, viewport, depth test and
    // face culling stay as set here, so whatever draws next must set its own.
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // The map grows for each sprite first met in this draw, so a changed size means textures may
    // have been made.
    if (!made && sprites_.size() == spritesBefore) return true;
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = fmt::format("GL refused to draw the interface (error 0x{:x})", e);
        return false;
    }
    return true;
}

}  // namespace platform
