#include "platform/render/font_texture.h"

#include "platform/render/font.h"
#include "platform/render/gl.h"

namespace platform {

FontTexture::~FontTexture() {
    if (id_) glDeleteTextures(1, &id_);
}

unsigned FontTexture::Of(const FontAtlas& font) {
    if (id_ && font_ == &font && version_ == font.version()) return id_;
    if (!id_) glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    // One byte a pixel: rows are as wide as the atlas, not padded to four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.width(), font.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.pixels().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A distance field is read with plain bilinear filtering at any size.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    font_ = &font;
    version_ = font.version();
    ++uploads_;
    return id_;
}

}  // namespace platform
