// The colour components: changers, platforms and groups.
#include <vector>

#include "game/crowd/color_changer.h"
#include "game/crowd/color_parent.h"
#include "game/crowd/color_platform.h"
#include "game/crowd/material_with_string.h"
#include "game/util/util.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/services/trace.h"

namespace game {

// The key is repeated in the warning text, so it has to stay the name used in Fields: an unknown
// "Teal" is reported as "/_Color: no colour "Teal" in the colour table".
void ColorChanger::Warnings(std::vector<std::string>& out) const { CheckColorName(*this, "_Color", color, out); }

void ColorPlatform::Warnings(std::vector<std::string>& out) const { CheckColorName(*this, "_Color", color, out); }

void ColorParent::Warnings(std::vector<std::string>& out) const { CheckColorName(*this, "_Color", color, out); }

void ColorParent::Start() {
    // A name that is empty or only white space means no painting, so nothing is scheduled for it.
    if (Util::RemoveWhitespace(color).empty()) return;
    Invoke(&ColorParent::SetMat, 0.05f);
}

void ColorParent::SetMat() {
    // Looks the material up once for the whole holder; without a table or a material it returns
    // before any renderer is touched and before the trace is emitted.
    const MaterialWithString* table = ColorTable();
    const platform::MaterialPtr m = table ? table->GetMaterialForName(color) : nullptr;
    if (!m) return;
    std::vector<platform::MeshRenderer*> meshes;
    std::vector<platform::SkinnedMeshRenderer*> skins;
    for (platform::Transform* child : transform()->children()) {
        platform::GameObject* c = child->gameObject();
        if (!c->activeSelf()) continue;
        // Both lists are reused from child to child and emptied here, so a renderer found under
        // one child is not handled again under the next.
        meshes.clear();
        skins.clear();
        c->GetComponentsInChildren(meshes, false);
        c->GetComponentsInChildren(skins, false);
        for (platform::MeshRenderer* mesh : meshes)
            if (mesh->enabled()) mesh->SetSharedMaterial(m);
        for (platform::SkinnedMeshRenderer* skin : skins) {
            if (!skin->enabled()) continue;
            // An empty slot list gives the loop below nothing to fill, so the material is first
            // set through the renderer itself.
            if (skin->sharedMaterials.empty()) skin->SetSharedMaterial(m);
            for (auto& slot : skin->sharedMaterials) slot = m;
        }
    }
    if (platform::Trace::Enabled()) platform::Trace::Emit("paint", {{"object", name()}, {"color", color}});
}

}  // namespace game
