// OccluderFade: on the camera, makes the platforms that stand between it and the crowd's leader
// see-through, so a runner on the ground under a raised platform stays in the picture. Each frame it
// sweeps a small box from the camera to the leader's middle against the runner's platform layer;
// every mesh of a platform it meets (the one the body runs on too, which a switch can put in the way
// while the camera follows) is drawn with a copy of its
// material at `_Opacity` (the platform's own mesh; the meshes of its children, its dressing, at 0), and gets its own material back once nothing of it is in the way (or when this
// component is switched off). A platform repainted meanwhile keeps its new material.
#pragma once

#include <vector>

#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/component.h"

namespace game {

class OccluderFade : public platform::Component {
public:
    float opacity = 0.3f;

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_Opacity", opacity);
    }

private:
    struct Faded {
        platform::Ref<platform::MeshRenderer> renderer;
        platform::MaterialPtr original;
        platform::MaterialPtr seeThrough;
        bool seen = false;  // still in the way this frame
    };
    void Restore(Faded& f);
    // A see-through copy of `original` as it is now, its opacity at most `alpha`: one made before and no
    // longer in use is made over, so a run that keeps passing under the same platforms stops allocating.
    platform::MaterialPtr SeeThroughOf(const platform::MaterialPtr& original, float alpha);
    // In the objects' memory (the copies too), so the camera passing platforms allocates nothing.
    platform::ObjectList<Faded> faded_;
    platform::ObjectList<platform::MaterialPtr> copies_;  // every see-through copy made, in use or not
    std::vector<platform::RaycastHit> hits_;
    std::vector<platform::MeshRenderer*> renderers_;
};

}  // namespace game
