// SceneReferences: a scene-wide holder of three references kept for the level's content (a dropped
// ally's template, a fading character material and mesh); nothing in play reads them. One per scene,
// published through Instance.
#pragma once

#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class SceneReferences : public platform::Component {
public:
    static platform::Ref<SceneReferences> Instance;

    platform::Ref<platform::GameObject> droppedAlly;
    platform::MaterialPtr fadeCharacterMat;
    platform::Ref<platform::MeshRenderer> fadeCharacterMesh;

    void Awake() override {
        if (!Instance) Instance = this;
    }

    template <class V>
    void Fields(V& v) {
        v.Field("_DroppedAlly", droppedAlly);
        v.Field("_FadeCharacterMat", fadeCharacterMat);
        v.Field("_FadeCharacterMesh", fadeCharacterMesh);
    }
};

}  // namespace game
