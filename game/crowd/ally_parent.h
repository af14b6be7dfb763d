// AllyParent: a group of waiting allies. Lists the group's characters when it is created; when the
// last listed one has been reported as added (OnAllyAdded), the HUD shows "Perfect!".
#pragma once

#include <string>
#include <vector>

#include "platform/render/mesh_renderer.h"
#include "platform/scene/component.h"

namespace game {

class AllyCharController;

class AllyParent : public platform::Component {
public:
    std::string color;

    void Awake() override;

    // Takes `ally` off the list; an empty list (now or already) shows the group's feedback.
    void OnAllyAdded(AllyCharController* ally);

    size_t remaining() const { return allies.size(); }

    template <class V>
    void Fields(V& v) {
        v.Field("_Color", color);
    }

private:
    std::vector<platform::Ref<AllyCharController>> allies;
    std::vector<platform::Ref<platform::MeshRenderer>> meshes;
};

}  // namespace game
