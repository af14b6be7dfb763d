// MeshFilter: which built-in mesh the MeshRenderer on the same object draws ("Box", "Sphere", "Cylinder",
// "Capsule", "SawDisc", "Plane", "Quad", "Humanoid"). An unknown name is a load error.
#pragma once

#include <string>

#include "platform/render/mesh.h"
#include "platform/scene/component.h"

namespace platform {

class MeshFilter final : public Component {
public:
    std::string mesh = "Box";

    // The mesh named by `mesh`, or false when the name is unknown.
    bool GetMesh(BuiltinMesh& out) const {
        if (mesh != resolvedName_) {
            resolvedName_ = mesh;
            resolvedOk_ = MeshFromName(mesh, resolved_);
        }
        out = resolved_;
        return resolvedOk_;
    }
    bool Validate(std::string& error) const;

    template <class V>
    void Fields(V& v) {
        v.Field("mesh", mesh);
    }

private:
    mutable std::string resolvedName_ = "Box";
    mutable BuiltinMesh resolved_ = BuiltinMesh::Box;
    mutable bool resolvedOk_ = true;
};

}  // namespace platform
