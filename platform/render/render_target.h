// RenderTarget: an offscreen framebuffer (RGBA8 colour, 24-bit depth) to draw pictures into and read
// them back, or, made `sampled`, to draw from: its colour is then a texture (linear filtering, clamped
// at the edges). Needs a current GL context for its whole life; it frees its GL objects when destroyed.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "platform/render/image.h"

namespace platform {

class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // (Re)creates the buffers at this size; false with `error` set when GL refuses.
    bool Create(glm::ivec2 size, std::string& error, bool sampled = false);
    unsigned framebuffer() const { return framebuffer_; }
    unsigned colorTexture() const { return texture_; }  // 0 unless made sampled
    glm::ivec2 size() const { return size_; }
    // Reads the drawn picture back, top row first.
    bool Read(Image& out, std::string& error) const;

private:
    void Release();
    unsigned framebuffer_ = 0, color_ = 0, texture_ = 0, depth_ = 0;
    glm::ivec2 size_{0, 0};
};

}  // namespace platform
