// MeshRenderer: draws the mesh of the MeshFilter on its object with its materials (see Renderer).
#pragma once

#include "platform/core/object.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/renderer.h"

namespace platform {

class MeshRenderer final : public Renderer {
public:
    bool GetMesh(BuiltinMesh& mesh) const override;
    void OnEnable() override;

    template <class V>
    void Fields(V& v) {
        RendererFields(v);
    }

private:
    mutable Ref<MeshFilter> filter_;
};

}  // namespace platform
