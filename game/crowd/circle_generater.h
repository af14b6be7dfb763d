// CircleGenerater: a level-building tool holding a ring formation (a template, a centre, a radius and a
// count) and a one-shot request. A request is taken while the game plays: it makes a holder when there
// is none and places no copies.
#pragma once

#include <glm/vec3.hpp>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class CircleGenerater : public platform::Component {
public:
    bool generate = false;
    platform::Ref<platform::Transform> parent;
    platform::Ref<platform::GameObject> objPrefab;
    platform::Ref<platform::Transform> center;
    float radius = 0.0f;
    int count = 0;

    void Update() override;

    void InstantiateInCircle(platform::GameObject* templ, const glm::vec3& location, float radius, int howMany);

    template <class V>
    void Fields(V& v) {
        v.Field("_Generate", generate);
        v.Field("_Parent", parent);
        v.Field("_ObjPrefab", objPrefab);
        v.Field("_Center", center);
        v.Field("radius", radius);
        v.Field("count", count);
    }
};

}  // namespace game
