// GlRenderer: turns a DrawList into GL ES 3.0 calls against the current context: the opaque batches in
// the list's order (nearest first), the sky gradient where they left the picture free, blob shadows,
// blended batches, then every sprite (labels and particles) in one more instanced draw: one draw call
// per non-empty batch.
//
// Contract:
// - Init() builds the shader programs (gl_program.h; the mesh program in its variants: posed or not,
//   lit or not, textured or not) and uploads the built-in meshes; it needs a current context and
//   returns false with `error` set when there is none or GL refuses (a shader's error names its
//   program). Everything else needs Init first.
// - Each frame's instances go to GL in one upload; buffers are made again only when a frame outgrows
//   them.
// - The GL objects are freed by the destructor, so destroy it while its context is still current.
// - Labels are drawn from the font atlas's texture (font_texture.h), which it makes and shares through
//   fontTexture() so the interface draws from the same one; the last of its holders frees it.
// - Stretch(texture, framebuffer, size) covers all of `framebuffer` at `size` with `texture`, filtered
//   linearly: the world drawn at a lower resolution brought to the output's (not counted in stats()).
// - stats() tells what the last Draw did: draw calls (sky included), instances and triangles.
// - A texture a material names is read from <content>/textures/ on first use; one that cannot be read
//   is reported once and the surface drawn without it.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/render/draw_list.h"
#include "platform/render/font.h"
#include "platform/render/font_texture.h"
#include "platform/render/gl_program.h"

namespace platform {

struct RenderStats {
    int drawCalls = 0;
    size_t instances = 0;
    size_t triangles = 0;
};

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    bool Init(std::string& error);
    bool ready() const { return ready_; }
    // Draws into `framebuffer` (0: the context's own) over the list's picture size.
    void Draw(const DrawList& list, unsigned framebuffer);
    void Stretch(unsigned texture, unsigned framebuffer, glm::ivec2 size);
    const RenderStats& stats() const { return stats_; }
    void ClearStats() { stats_ = {}; }
    // The atlas's texture, for whoever else draws text in this context.
    const std::shared_ptr<FontTexture>& fontTexture() const { return fontTexture_; }

private:
    struct GpuMesh {
        unsigned vao = 0, vertices = 0, indices = 0;
        int indexCount = 0;
    };
    struct Program {
        unsigned id = 0;
        int viewProjection = -1, uvTransform = -1, lightDirection = -1, lightColor = -1, ambientSky = -1,
            ambientGround = -1, fogColor = -1, cameraPosition = -1, cameraForward = -1, fog = -1, texture = -1,
            inverseViewProjection = -1, skyTop = -1, skyHorizon = -1, atlas = -1;
    };
    // The mesh program's variants, by what the batch needs: a posed humanoid, lighting, a texture.
    static constexpr int kPosed = 4, kLit = 2, kTextured = 1, kMeshVariants = 8;
    bool Link(Program& program, std::string_view name, const ShaderStage& vertex, const ShaderStage& fragment,
              std::string& error);
    void SetFrameUniforms(const Program& program, const DrawList& list);
    // The variant for a batch, in use and with this frame's uniforms set.
    const Program& MeshProgram(const BatchKey& key, const DrawList& list);
    void DrawInstanced(const DrawBatch& batch, const Program& program, size_t firstInstance);
    unsigned TextureFor(const Material* material);
    void DrawSprites(const DrawList& list);

    bool ready_ = false;
    Program meshPrograms_[kMeshVariants], shadow_, sky_, sprite_, stretch_;
    const Program* current_ = nullptr;
    unsigned uniformsSet_ = 0;  // the variants whose frame uniforms are set this frame
    std::vector<InstanceData> upload_;
    std::array<GpuMesh, static_cast<size_t>(BuiltinMesh::Count)> meshes_{};
    unsigned instanceBuffer_ = 0, emptyVao_ = 0, white_ = 0;
    size_t instanceCapacity_ = 0;
    unsigned spriteVao_ = 0, quadBuffer_ = 0, spriteBuffer_ = 0;
    size_t spriteCapacity_ = 0;  // bytes
    std::shared_ptr<FontTexture> fontTexture_ = std::make_shared<FontTexture>();
    std::map<std::string, unsigned> textures_;  // 0: could not be read
    struct Placed {
        const DrawBatch* batch;
        size_t first;  // in the frame's instance buffer
    };
    std::vector<Placed> placed_[3];  // opaque, shadows, blended
    RenderStats stats_;
};

}  // namespace platform
