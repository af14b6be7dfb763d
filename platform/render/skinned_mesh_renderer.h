// SkinnedMeshRenderer: a character's body. Draws its own mesh (the humanoid unless set otherwise), which
// switches to the simpler far version beyond RenderSettings::lodDistance, with a blob shadow under it by
// default. Materials as for every Renderer.
#pragma once

#include <string>

#include "platform/render/renderer.h"

namespace platform {

class SkinnedMeshRenderer final : public Renderer {
public:
    std::string mesh = "Humanoid";

    SkinnedMeshRenderer() { blobShadow = 0.32f; }

    bool GetMesh(BuiltinMesh& out) const override;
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
};

}  // namespace platform
