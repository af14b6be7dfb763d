#include "app/web.h"

#include <memory>

#include "app/session.h"
#include "platform/backend/web/web_audio.h"
#include "platform/backend/web/web_devices.h"
#include "platform/backend/web/web_page.h"
#include "platform/backend/web/web_storage.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/dynamic_resolution.h"
#include "platform/render/render_system.h"
#include "platform/runtime/loop.h"
#include "platform/services/trace.h"

namespace app {

namespace {

namespace web = platform::backend;

// Everything the page plays with. It outlives RunWeb (the browser calls the frames after it returned)
// and lives as long as the page, so it is never destroyed.
struct WebPlay {
    Options options;
    web::WebCanvas canvas;
    std::unique_ptr<web::WebAudio> audio;
    std::unique_ptr<GameSession> session;
    std::unique_ptr<web::WebClock> clock;
    std::unique_ptr<platform::Loop> loop;
    platform::RenderSystem* render = nullptr;
    // A phone's fill rate is what runs out first on a busy machine: the world gives up pixels (never
    // below half a side) before the frame rate does; the interface keeps them all.
    platform::DynamicResolution resolution;
    float heldScale = 0.0f;  // a scale held by a measurement (0: the page chooses)
    bool shown = false;
    bool stuckTold = false;
};

WebPlay* play = nullptr;

// The canvas follows the page's size; the picture and the finger's pixels follow the canvas.
void FitCanvas() {
    if (!play->canvas.Fit()) return;
    const glm::ivec2 size = play->canvas.size();
    platform::Input::SetScreenSize(size.x, size.y);
    if (play->render) play->render->SetOutput(0, size);
}

// Once the saves are loaded: the same session as the window's, on the browser's frames.
void StartPlaying(bool persistent, const std::string& why) {
    WebPlay& p = *play;
    p.session = std::make_unique<GameSession>(p.options, Drawing::On);
    // The page hands trace lines to whoever listens there (its tests); with nobody listening no text is made.
    p.session->OnTrace([](const nlohmann::ordered_json& line) {
        if (web::PageTraceWanted()) web::PageTrace(platform::Trace::Text(line));
    });
    if (p.session->Start()) {  // an exit status: the reason went to the console
        web::PageError("The game could not start. The browser's console says why.");
        return;
    }
    // Said once the session's log reaches the trace and the console.
    if (!persistent) platform::Log::WarningF("Saves: {}; this page's progress lasts only until it closes", why);
    // A settings file the store set aside as damaged is kept, like any other change of the folder.
    web::WebStorage::Sync();
    p.render = p.session->engine().System<platform::RenderSystem>();
    p.audio = web::WebAudio::Create();
    FitCanvas();
    p.canvas.Listen();
    p.clock = std::make_unique<web::WebClock>();
    p.loop = std::make_unique<platform::Loop>(p.session->engine(), *p.clock);
    p.loop->SetBeforeFrame([] {
        play->canvas.CheckContext();
        FitCanvas();
        if (play->audio) play->audio->Poll();
        return true;
    });
    p.loop->SetAfterFrame([] {
        play->session->EndFrame();
        if (play->heldScale <= 0.0f && play->resolution.Frame(play->session->engine().unscaledDeltaTime()) &&
            play->render)
            play->render->SetWorldScale(play->resolution.scale());
        // The game scene behind the loading screen could not be read: the page says so once.
        if (const std::string& stuck = play->session->stuckOnLoading(); !stuck.empty() && !play->stuckTold) {
            play->stuckTold = true;
            platform::Log::ErrorF("{}", stuck);
        }
        // What the frame stored goes on to IndexedDB now, so closing the tab keeps it.
        web::WebStorage::SyncAfterSettingsWrites();
        if (!play->shown) {
            play->shown = true;
            web::PageReady();
        }
    });
    web::RunMainLoop([] { return play->loop->Step(); });
}

}  // namespace

void HoldWorldScale(float scale) {
    if (!play) return;
    play->heldScale = scale > 0.0f ? scale : 0.0f;
    if (play->render) play->render->SetWorldScale(play->heldScale > 0.0f ? play->heldScale : play->resolution.scale());
}

float WorldScale() { return play && play->render ? play->render->worldScale() : 1.0f; }

int RunWeb(const Options& options) {
    play = new WebPlay();
    play->options = options;
    if (play->options.dataDir.empty()) play->options.dataDir = kWebDataDir;
    if (!play->canvas.Open()) {
        web::PageError("This browser cannot show the game: " + play->canvas.error() + ".");
        return 1;
    }
    // The run goes on while the picture is gone; drawing starts again, every GL object made anew, when the
    // browser gives the context back.
    play->canvas.OnContextLoss(
        [] {
            platform::Log::Warning("The WebGL context was lost: the game plays on and draws again when it is back");
            if (play->render) play->render->ContextLost();
        },
        [] {
            platform::Log::Info("The WebGL context is back: drawing again");
            if (play->render) play->render->ContextRestored();
        });
    web::InstallWebDevices();
    web::WebStorage::Mount(play->options.dataDir, &StartPlaying);
    return 0;
}

}  // namespace app
