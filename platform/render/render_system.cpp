#include "platform/render/render_system.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/camera.h"

namespace platform {

RenderSystem::RenderSystem() = default;
RenderSystem::~RenderSystem() = default;

void RenderSystem::FixedStep(const FrameInfo&) { SampleFixedStepPoses(); }

void RenderSystem::SetOutput(unsigned framebuffer, glm::ivec2 size) {
    hasOutput_ = true;
    framebuffer_ = framebuffer;
    size_ = size;
}

float RenderSystem::FrameAlpha() {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine || engine->fixedDeltaTime() <= 0.0f) return 1.0f;
    double alpha = (engine->frameTime() - engine->fixedTime()) / engine->fixedDeltaTime();
    return static_cast<float>(std::clamp(alpha, 0.0, 1.0));
}

void RenderSystem::Draw(const FrameInfo& frame) {
    if (!hasOutput_ || failed_) return;
    std::string error;
    if (!Render(frame.alpha, framebuffer_, size_, error)) {
        // Once: a frame without a camera or context would say the same sixty times a second.
        failed_ = true;
        Log::ErrorF("drawing stopped: {}", error);
    }
}

bool RenderSystem::Ready(std::string& error) { return gl_.ready() || gl_.Init(error); }

bool RenderSystem::Render(float alpha, unsigned framebuffer, glm::ivec2 size, std::string& error) {
    if (!Ready(error)) return false;
    if (size.x <= 0 || size.y <= 0) {
        error = fmt::format("a picture of {} x {} cannot be drawn", size.x, size.y);
        return false;
    }
    if (!BuildDrawList(Camera::main(), size, alpha, list_)) {
        error = "the scene has no enabled camera";
        return false;
    }
    gl_.Draw(list_, framebuffer);
    return true;
}

bool RenderSystem::RenderImage(glm::ivec2 size, float alpha, Image& out, std::string& error) {
    if (!Ready(error)) return false;
    if (!target_ || target_->size() != size) {
        if (!target_) target_ = std::make_unique<RenderTarget>();
        if (!target_->Create(size, error)) return false;
    }
    if (!Render(alpha, target_->framebuffer(), size, error)) return false;
    return target_->Read(out, error);
}

bool RenderSystem::TakeScreenshot(const std::string& path, glm::ivec2 size, std::string& error) {
    Image image;
    return RenderImage(size, FrameAlpha(), image, error) && WritePng(path, image, error);
}

}  // namespace platform
