#include "platform/render/render_target.h"

#include <fmt/format.h>

#include <cstring>

#include "platform/render/gl.h"

namespace platform {

RenderTarget::~RenderTarget() { Release(); }

void RenderTarget::Release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (texture_) glDeleteTextures(1, &texture_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = color_ = texture_ = depth_ = 0;
    size_ = {0, 0};
}

bool RenderTarget::Create(glm::ivec2 size, std::string& error, bool sampled) {
    Release();
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (size.x <= 0 || size.y <= 0 || size.x > largest || size.y > largest) {
        error = fmt::format("a picture of {} x {} cannot be drawn (1 to {} pixels a side)", size.x, size.y, largest);
        return false;
    }
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (sampled) {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size.x, size.y);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    } else {
        glGenRenderbuffers(1, &color_);
        glBindRenderbuffer(GL_RENDERBUFFER, color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        error = fmt::format("the offscreen framebuffer is incomplete (status 0x{:x})", status);
        Release();
        return false;
    }
    size_ = size;
    return true;
}

bool RenderTarget::Read(Image& out, std::string& error) const {
    if (!framebuffer_) {
        error = "nothing to read: the offscreen framebuffer was not made";
        return false;
    }
    out.width = size_.x;
    out.height = size_.y;
    // Widened before multiplying, so the byte count is not computed in int.
    out.rgba.resize(static_cast<size_t>(size_.x) * static_cast<size_t>(size_.y) * 4);
    // Drains errors left by earlier GL calls, which would otherwise be blamed on this read.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Rows must be tightly packed: with an alignment of 8, a 3 pixel row of 12 bytes would take 16
    // and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = fmt::format("reading the picture back failed (GL error 0x{:x})", e);
        return false;
    }
    // GL reads bottom row first; pictures are stored top row first.
    const size_t row = static_cast<size_t>(size_.x) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows from the outside in. With height 5, rows 0 and 4 then 1 and 3 change places, and
    // the middle row stays.
    for (int y = 0; y < size_.y / 2; ++y) {
        uint8_t* a = &out.rgba[static_cast<size_t>(y) * row];
        uint8_t* b = &out.rgba[static_cast<size_t>(size_.y - 1 - y) * row];
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return true;
}

}  // namespace platform
