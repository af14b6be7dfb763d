// CanvasSystem: the engine's interface drawing step, at SystemOrder::Canvas, after the world.
//
// Contract:
// - Draw() lays out and draws every canvas and world-following rectangle (canvas_renderer.h) into the
//   RenderSystem's output, when that system has one and it drew the frame; with no output it does
//   nothing and needs no GL. A GL failure is logged once and the interface is not drawn again.
// - While it lives, world-following rectangles are placed through the main camera
//   (Camera::WorldToScreenPoint), in front of the near plane only.
// - DrawInto(framebuffer, size) draws the interface over a picture taken outside a frame.
// - Letters are drawn from the RenderSystem's texture of the font atlas (font_texture.h), so both draw
//   from one; the texture lives until neither system holds it.
// - GL objects live as long as the system: destroy it while its context is current. After a lost context
//   (RenderSystem::ContextLost, which calls ContextLost here) they are freed and made anew on the first
//   draw after ContextRestored(), which also lets a failed interface draw again.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/render/canvas_renderer.h"
#include "platform/runtime/engine.h"

namespace platform {

class CanvasSystem final : public EngineSystem {
public:
    CanvasSystem();
    ~CanvasSystem() override;

    void Draw(const FrameInfo& frame) override;
    bool DrawInto(unsigned framebuffer, glm::ivec2 size, std::string& error);

    const CanvasRenderer& renderer() const { return *renderer_; }
    void ContextLost();
    void ContextRestored() { failed_ = false; }

private:
    std::unique_ptr<CanvasRenderer> renderer_ = std::make_unique<CanvasRenderer>();
    bool failed_ = false;
};

}  // namespace platform
