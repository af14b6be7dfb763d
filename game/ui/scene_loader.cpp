/*
 * Starts loading the scene called sceneName and, from a coroutine, redraws the bar and percentage
 * once a frame.
 */
#include "game/ui/scene_loader.h"

#include "game/util/show.h"

namespace game {

void SceneLoader::Start() { StartCoroutine(LoadAsync()); }

platform::Coroutine SceneLoader::LoadAsync() {
    load = platform::SceneManager::LoadSceneAsync(sceneName);
    load->allowSceneActivation = true;
    for (;;) {
        // Checked before the progress is drawn, and ends the coroutine, so no later frame writes a
        // percentage over the message.
        if (!load->error.empty()) {
            ShowText(progressTxt.Get(), "Could not load the game");
            co_return;
        }
        ShowProgress(load->progress, load->isDone);
        co_await platform::NextFrame();
    }
}

void SceneLoader::ShowProgress(float reported, bool done) {
    if (done) {
        if (platform::UIImage* bar = fill.Get()) bar->SetFill(1.0f);
        ShowText(progressTxt.Get(), "100%");
        return;
    }
    progress = reported;
    if (platform::UIImage* bar = fill.Get()) bar->SetFill(progress);
    // The reported value is a fraction: 0.5 fills half the bar and reads 50%.
    ShowText(progressTxt.Get(), GeneralNumber(progress * 100.0f) + "%");
}

}  // namespace game
