// RenderSystem: the engine's drawing step. Samples poses at each fixed step and, when it has an output,
// draws the main camera's view at the frame's draw step; takes pictures on request.
//
// Contract:
// - FixedStep() records the poses interpolating renderers and cameras are drawn between; it sits at
//   SystemOrder::Drawing, after physics, so it sees the bodies' new places.
// - Draw() draws only when SetOutput gave it a framebuffer (a window's); headless runs without pictures
//   draw nothing and need no GL. Drawing needs a current GL ES 3.0 context; without one, or when GL
//   fails, it logs the error once and draws nothing more (failed()). A frame whose scene has no enabled
//   camera is cleared to black (logged once until a camera is back) and the next frame with one is
//   drawn again. The interface is drawn over the same output after it, by CanvasSystem.
// - Draw() blends the last two fixed-step poses by the frame's alpha; FrameAlpha() works the same alpha
//   out from the clock for pictures taken outside a frame.
// - RenderImage / TakeScreenshot draw the picture the screen shows, at any size, into an offscreen
//   framebuffer and read it back: the main camera's view and, when the engine has a CanvasSystem, the
//   interface over it. They need a current context and a camera, and report every failure in `error`.
// - SetWorldScale(s) draws the world (Draw, RenderImage) at s times the picture's width and height into
//   an offscreen framebuffer and stretches it over the picture; the interface is still drawn at the
//   picture's own size, so it stays sharp. s is held within [kMinWorldScale, 1]; at 1, the default, the
//   world is drawn straight into the picture. Render() always draws at the size it is given.
// - GL objects live as long as the system: destroy it while its context is current. The font atlas's
//   texture, shared with the CanvasSystem through fontTexture(), lives until neither system holds it.
// - ContextLost() is for a context that lost its objects (a browser does that to WebGL): it frees every
//   GL object this system and the engine's CanvasSystem made (on a lost context that frees only the
//   names) and nothing is drawn until ContextRestored(). From then on both make their objects anew on
//   their next draw, in whatever context is current, and draw again even if drawing had stopped on a
//   failure (a lost context makes any GL step fail).
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/render/draw_list.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/image.h"
#include "platform/render/render_target.h"
#include "platform/runtime/engine.h"

namespace platform {

class RenderSystem final : public EngineSystem {
public:
    RenderSystem();
    ~RenderSystem() override;

    void FixedStep(const FrameInfo& frame) override;
    void Draw(const FrameInfo& frame) override;

    void SetOutput(unsigned framebuffer, glm::ivec2 size);
    static constexpr float kMinWorldScale = 0.5f;
    void SetWorldScale(float scale);
    float worldScale() const { return worldScale_; }
    // The size the world is drawn at for a picture of `size`.
    glm::ivec2 WorldSize(glm::ivec2 size) const;
    void ClearOutput() { hasOutput_ = false; }
    void ContextLost();
    void ContextRestored();
    bool contextLost() const { return contextLost_; }
    bool hasOutput() const { return hasOutput_; }
    unsigned outputFramebuffer() const { return framebuffer_; }
    glm::ivec2 outputSize() const { return size_; }
    // True once drawing to the output failed (it was logged, and nothing more is drawn).
    bool failed() const { return failed_; }

    // The frame's place between the last fixed step and the next, 0..1, from the current engine's clock.
    static float FrameAlpha();

    // Draws the main camera's view (the world only) into `framebuffer` at `size`. False with `error` set
    // without a camera or a usable context.
    bool Render(float alpha, unsigned framebuffer, glm::ivec2 size, std::string& error);
    bool RenderImage(glm::ivec2 size, float alpha, Image& out, std::string& error);
    bool TakeScreenshot(const std::string& path, glm::ivec2 size, std::string& error);

    const RenderStats& stats() const { return gl_->stats(); }
    // The font atlas's texture, shared with the interface (CanvasSystem).
    const std::shared_ptr<FontTexture>& fontTexture() const { return gl_->fontTexture(); }
    const DrawList& drawList() const { return list_; }

private:
    bool Ready(std::string& error);
    // The world into `framebuffer` at `size`, through the scaled framebuffer when the scale is below 1.
    bool DrawWorld(float alpha, unsigned framebuffer, glm::ivec2 size, std::string& error);

    std::unique_ptr<GlRenderer> gl_ = std::make_unique<GlRenderer>();  // made anew after a lost context
    DrawList list_;
    std::unique_ptr<RenderTarget> target_;
    std::unique_ptr<RenderTarget> scaled_;  // the world below full scale
    float worldScale_ = 1.0f;
    bool hasOutput_ = false, failed_ = false, contextLost_ = false;
    bool cameraMissing_ = false;  // the last frame had no camera (said once)
    unsigned framebuffer_ = 0;
    glm::ivec2 size_{0, 0};
};

}  // namespace platform
