// SceneLoader: the loading screen's one component. Before the first frame it starts reading _SceneName
// in the background (the loaded scene replaces this one as soon as it is ready) and shows the progress
// at once and then every frame: the fill of _Fill and _ProgressTxt as a percentage ("45.6%", never
// rounded to whole numbers; "100%" and a full bar once done). The routine ends with this scene.
// A scene that cannot be loaded leaves this screen up saying so (the engine logs why, and the app
// ends a start-up that cannot reach its game).
#pragma once

#include <memory>
#include <string>

#include "platform/core/coroutine.h"
#include "platform/runtime/engine.h"
#include "platform/scene/component.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"

namespace game {

class SceneLoader : public platform::Component {
public:
    std::string sceneName;
    platform::Ref<platform::UIImage> fill;
    platform::Ref<platform::Text> progressTxt;
    float progress = 0.0f;

    void Start() override;
    // Shows a load at `reported` progress (0..1), or a finished one.
    void ShowProgress(float reported, bool done);

    template <class V>
    void Fields(V& v) {
        v.Field("_SceneName", sceneName);
        v.Field("_Fill", fill);
        v.Field("_ProgressTxt", progressTxt);
        v.Field("progress", progress);
    }

private:
    platform::Coroutine LoadAsync();

    std::shared_ptr<platform::AsyncLoad> load;
};

}  // namespace game
