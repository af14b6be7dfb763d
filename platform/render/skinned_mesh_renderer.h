// SkinnedMeshRenderer: a character's body. Draws its own mesh (the humanoid unless set otherwise), which
// switches to the simpler far version beyond RenderSettings::lodDistance, with a blob shadow under it by
// default. Materials as for every Renderer.
//
// Posed by the Animator on its own object or the nearest one above it: its motion and phase go to the
// vertex shader with the instance (a switched-off Animator holds its pose). Without one it stands still
// as built. The Animator is looked for again whenever one is made or destroyed (Animator::Epoch).
#pragma once

#include <string>

#include "platform/anim/animator.h"
#include "platform/core/object.h"
#include "platform/render/renderer.h"

namespace platform {

class SkinnedMeshRenderer final : public Renderer {
public:
    std::string mesh = "Humanoid";

    SkinnedMeshRenderer() {
        blobShadow = 0.32f;
        fadeNearCamera = true;
    }

    bool GetMesh(BuiltinMesh& out) const override;
    glm::vec4 InstancePose() const override;
    bool Validate(std::string& error) const;

    template <class V>
    void Fields(V& v) {
        v.Field("mesh", mesh);
        RendererFields(v);
    }

private:
    mutable std::string resolvedName_ = "Humanoid";
    mutable BuiltinMesh resolved_ = BuiltinMesh::Humanoid;
    mutable bool resolvedOk_ = true;
    mutable Ref<Animator> animator_;
    mutable uint64_t animatorEpoch_ = ~uint64_t{0};
};

}  // namespace platform
