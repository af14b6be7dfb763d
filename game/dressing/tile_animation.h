// TileAnimation: scrolls the main texture of a renderer's shared material (so every object sharing it
// scrolls together): before the first frame one cell of a columns x rows sheet is made to fill the
// surface; every frame the offset becomes (xSpeed, ySPeed) x t, with t the game time since the start,
// less 10 once it passes 10. When the scroller goes, the offset goes back to (0, 0).
#pragma once

#include "platform/render/mesh_renderer.h"
#include "platform/scene/component.h"

namespace game {

class TileAnimation : public platform::Component {
public:
    platform::Ref<platform::MeshRenderer> meshRend;
    int columns = 2;
    int rows = 2;
    float xSpeed = 10.0f;
    float ySPeed = 10.0f;
    float time = 0.0f;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_MeshRend", meshRend);
        v.Field("columns", columns);
        v.Field("rows", rows);
        v.Field("xSpeed", xSpeed);
        v.Field("ySPeed", ySPeed);
        v.Field("time", time);
    }

private:
    // The renderer's own shared material; never the built-in default every bare renderer draws with.
    platform::Material* Sheet() const;
};

}  // namespace game
