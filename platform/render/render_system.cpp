#include "platform/render/render_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/canvas_system.h"
#include "platform/render/gl.h"

namespace platform {

RenderSystem::RenderSystem() = default;
RenderSystem::~RenderSystem() = default;

void RenderSystem::FixedStep(const FrameInfo&) { SampleFixedStepPoses(); }

void RenderSystem::SetOutput(unsigned framebuffer, glm::ivec2 size) {
    hasOutput_ = true;
    framebuffer_ = framebuffer;
    size_ = size;
}

void RenderSystem::SetWorldScale(float scale) {
    worldScale_ = std::isfinite(scale) ? std::clamp(scale, kMinWorldScale, 1.0f) : 1.0f;
}

glm::ivec2 RenderSystem::WorldSize(glm::ivec2 size) const {
    if (worldScale_ >= 1.0f) return size;
    return glm::max(glm::ivec2(glm::round(glm::vec2(size) * worldScale_)), glm::ivec2(1));
}

float RenderSystem::FrameAlpha() {
    Engine* engine = Engine::CurrentOrNull();
    // Without an engine or a usable step length, 1 selects the newest pose.
    if (!engine || engine->fixedDeltaTime() <= 0.0f) return 1.0f;
    // A step of 0.02 with frame time 1.01 and fixed time 1.00 gives 0.5.
    double alpha = (engine->frameTime() - engine->fixedTime()) / engine->fixedDeltaTime();
    return static_cast<float>(std::clamp(alpha, 0.0, 1.0));
}

void RenderSystem::ContextLost() {
    contextLost_ = true;
    // The interface's objects go first: it holds the atlas's texture too, and the last holder frees it.
    Engine* engine = Engine::CurrentOrNull();
    if (CanvasSystem* ui = engine ? engine->System<CanvasSystem>() : nullptr) ui->ContextLost();
    target_.reset();
    scaled_.reset();
    gl_ = std::make_unique<GlRenderer>();
    list_.Clear();
}

void RenderSystem::ContextRestored() {
    contextLost_ = false;
    failed_ = false;
    Engine* engine = Engine::CurrentOrNull();
    if (CanvasSystem* ui = engine ? engine->System<CanvasSystem>() : nullptr) ui->ContextRestored();
}

void RenderSystem::Draw(const FrameInfo& frame) {
    if (!hasOutput_ || failed_ || contextLost_) return;
    std::string error;
    if (!Ready(error)) {
        // Once: a frame without a context would say the same sixty times a second.
        failed_ = true;
        Log::ErrorF("drawing stopped: {}", error);
        return;
    }
    if (!Camera::main()) {
        // A scene between cameras (a loading screen, a camera switched off for a moment) shows black
        // under its interface, and the world comes back with the next camera.
        if (!cameraMissing_) Log::Warning("nothing of the world is drawn while the scene has no enabled camera");
        cameraMissing_ = true;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glViewport(0, 0, size_.x, size_.y);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl_->ClearStats();
        list_.Clear();
        return;
    }
    cameraMissing_ = false;
    if (!DrawWorld(frame.alpha, framebuffer_, size_, error)) {
        failed_ = true;
        Log::ErrorF("drawing stopped: {}", error);
    }
}

bool RenderSystem::Ready(std::string& error) { return gl_->ready() || gl_->Init(error); }

bool RenderSystem::Render(float alpha, unsigned framebuffer, glm::ivec2 size, std::string& error) {
    if (contextLost_) {
        error = "the GL context is lost";
        return false;
    }
    if (!Ready(error)) return false;
    if (size.x <= 0 || size.y <= 0) {
        error = fmt::format("a picture of {} x {} cannot be drawn", size.x, size.y);
        return false;
    }
    if (!BuildDrawList(Camera::main(), size, alpha, list_)) {
        error = "the scene has no enabled camera";
        return false;
    }
    gl_->Draw(list_, framebuffer);
    return true;
}

bool RenderSystem::DrawWorld(float alpha, unsigned framebuffer, glm::ivec2 size, std::string& error) {
    const glm::ivec2 world = WorldSize(size);
    if (world == size) return Render(alpha, framebuffer, size, error);
    if (!scaled_ || scaled_->size() != world) {
        if (!scaled_) scaled_ = std::make_unique<RenderTarget>();
        if (!scaled_->Create(world, error, true)) return false;
    }
    if (!Render(alpha, scaled_->framebuffer(), world, error)) return false;
    // Stretched with linear filtering: a soft picture rather than blocks. It covers every pixel, so the
    // output needs no clearing first. (A drawn triangle, not glBlitFramebuffer, which Chromium's software
    // GL took longer over.)
    gl_->Stretch(scaled_->colorTexture(), framebuffer, size);
    return true;
}

bool RenderSystem::RenderImage(glm::ivec2 size, float alpha, Image& out, std::string& error) {
    if (contextLost_) {
        error = "the GL context is lost";
        return false;
    }
    if (!Ready(error)) return false;
    if (!target_ || target_->size() != size) {
        if (!target_) target_ = std::make_unique<RenderTarget>();
        if (!target_->Create(size, error)) return false;
    }
    if (!DrawWorld(alpha, target_->framebuffer(), size, error)) return false;
    // The interface over the world, as the frame's Canvas step draws it into the window.
    Engine* engine = Engine::CurrentOrNull();
    if (CanvasSystem* ui = engine ? engine->System<CanvasSystem>() : nullptr)
        if (!ui->DrawInto(target_->framebuffer(), size, error)) return false;
    return target_->Read(out, error);
}

bool RenderSystem::TakeScreenshot(const std::string& path, glm::ivec2 size, std::string& error) {
    Image image;
    // The && order means no file is written when drawing or reading back fails.
    return RenderImage(size, FrameAlpha(), image, error) && WritePng(path, image, error);
}

}  // namespace platform
