/*
 * Draws the interface over the world's picture. The constructor installs a projection through the
 * main camera for placing world-following rectangles, and the destructor removes it. Each frame
 * Draw passes the RenderSystem's output to DrawInto, which shares the font texture, builds the
 * quads and draws them; a failure there stops later frames.
 */
#include "platform/render/canvas_system.h"

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas_layout.h"

namespace platform {

CanvasSystem::CanvasSystem() {
    SetWorldToScreen([](const glm::vec3& world, glm::vec2 screen, glm::vec2& out) {
        const Camera* camera = Camera::main();
        if (!camera) return false;
        const glm::vec3 p = camera->WorldToScreenPoint(world, screen);
        // Negated so that a NaN depth is refused along with points on or behind the near plane.
        if (!(p.z > camera->nearClipPlane)) return false;
        out = glm::vec2(p);
        return true;
    });
}

CanvasSystem::~CanvasSystem() { SetWorldToScreen(nullptr); }

void CanvasSystem::Draw(const FrameInfo&) {
    if (failed_) return;
    Engine* engine = Engine::CurrentOrNull();
    RenderSystem* world = engine ? engine->System<RenderSystem>() : nullptr;
    if (!world || !world->hasOutput() || world->failed() || world->contextLost()) return;
    std::string error;
    if (!DrawInto(world->outputFramebuffer(), world->outputSize(), error)) {
        failed_ = true;
        Log::ErrorF("drawing the interface stopped: {}", error);
    }
}

void CanvasSystem::ContextLost() { renderer_ = std::make_unique<CanvasRenderer>(); }

bool CanvasSystem::DrawInto(unsigned framebuffer, glm::ivec2 size, std::string& error) {
    // Letters from the world's copy of the atlas, so it is uploaded once for both.
    Engine* engine = Engine::CurrentOrNull();
    if (RenderSystem* world = engine ? engine->System<RenderSystem>() : nullptr)
        renderer_->ShareFontTexture(world->fontTexture());
    // Must precede the renderer's Draw, which uses the quads and screen size stored here.
    renderer_->Build(glm::vec2(size));
    return renderer_->Draw(framebuffer, size, error);
}

}  // namespace platform
