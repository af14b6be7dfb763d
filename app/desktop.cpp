#include "app/desktop.h"

#include <fmt/format.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "app/frame_pacer.h"
#include "app/session.h"
#include "platform/backend/sdl/sdl_audio.h"
#include "platform/backend/sdl/sdl_window.h"
#include "platform/input/input.h"
#include "platform/render/image.h"
#include "platform/render/render_system.h"
#include "platform/render/render_target.h"
#include "platform/runtime/loop.h"
#include "platform/runtime/time.h"
#include "platform/services/app.h"
#include "platform/services/trace.h"

namespace app {

namespace {
// Where the window has no GL, it shows the session's state as a colour.
platform::Color ColourOf(const std::string& state) {
    auto rgb = [](int r, int g, int b) { return platform::Color{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; };
    if (state == "Gameplay") return rgb(40, 120, 200);
    if (state == "Completed") return rgb(40, 170, 80);
    if (state == "Failed") return rgb(180, 50, 50);
    return rgb(30, 30, 40);
}

// Escape while the game has no back action of its own: a run in progress stops (time scale 0) until
// a click, and Escape again, or Escape on any other screen, quits.
class FallbackBack {
public:
    // False when the press should quit.
    bool Press(const std::string& state) {
        Settle();
        if (paused_ || state != "Gameplay" || platform::Time::timeScale() == 0.0f) return false;
        resumeScale_ = platform::Time::timeScale();
        platform::Time::SetTimeScale(0.0f);
        paused_ = true;
        return true;
    }
    // After each frame: a click in it goes on with the run.
    void AfterFrame() {
        Settle();
        if (paused_ && platform::Input::touchCount() > 0 &&
            platform::Input::GetTouch(0).phase == platform::TouchPhase::Began) {
            platform::Time::SetTimeScale(resumeScale_);
            paused_ = false;
        }
    }
    bool paused() const { return paused_; }

private:
    // Whoever set the time scale since (a reload, a screen of the game) ended this pause.
    void Settle() {
        if (paused_ && platform::Time::timeScale() != 0.0f) paused_ = false;
    }
    bool paused_ = false;
    float resumeScale_ = 1.0f;
};
}  // namespace

namespace {

// What the title shows: the session's state and level, read from its trace.
struct TitleState {
    std::string state = "Idle";
    std::string level = "?";

    void OnTrace(const nlohmann::ordered_json& line) {
        std::string ev = line.value("ev", "");
        if (ev == "state") state = line.value("state", "");
        if (ev == "level") level = std::to_string(line.value("level", 0));
        if (ev == "scene") state = "Idle";
    }
};

// The frame is drawn into our own picture at the size it takes in the window, then shown.
class WindowPicture {
public:
    WindowPicture(platform::backend::SdlWindow& window, platform::RenderSystem* render)
        : window_(window), render_(render) {}

    void Fit() {
        const glm::ivec4 r = window_.PictureRect();
        platform::Input::SetScreenSize(r.z, r.w);
        if (!render_ || (picture_ && size_ == glm::ivec2(r.z, r.w))) return;
        std::string error;
        auto next = std::make_unique<platform::RenderTarget>();
        if (!next->Create({r.z, r.w}, error)) {
            std::cerr << "flipcrowd: " << error << "\n";
            return;
        }
        picture_ = std::move(next);
        size_ = {r.z, r.w};
        render_->SetOutput(picture_->framebuffer(), size_);
    }

    // The pictures asked for, each taken once the run has gone on for its time.
    void TakeDue(const Options& options, double now) {
        if (!picture_ || nextPicture_ >= options.pictures.size() || options.pictures[nextPicture_].at > now) return;
        platform::Image image;
        std::string error;
        if (!picture_->Read(image, error) || !platform::WritePng(options.pictures[nextPicture_].path, image, error))
            std::cerr << "flipcrowd: " << error << "\n";
        ++nextPicture_;
    }

    void Present(const std::string& state) {
        if (picture_)
            window_.PresentPicture(picture_->framebuffer(), size_.x, size_.y);
        else
            window_.Present(ColourOf(state));
    }

private:
    platform::backend::SdlWindow& window_;
    platform::RenderSystem* render_;
    std::unique_ptr<platform::RenderTarget> picture_;
    glm::ivec2 size_{0, 0};
    size_t nextPicture_ = 0;
};

// Runs the started session in the window until it closes; the exit status.
int PlayInWindow(platform::backend::SdlWindow& window, GameSession& session, const Options& options,
                 const DesktopHooks& hooks, const TitleState& title) {
    WindowPicture picture(window, session.engine().System<platform::RenderSystem>());
    picture.Fit();
    const auto started = std::chrono::steady_clock::now();
    platform::backend::SdlClock clock;
    platform::Loop loop(session.engine(), clock);
    FallbackBack fallback;
    FramePacer pacer(hooks.maxFps);
    bool readout = false;
    long frame = 0;
    auto seconds = [&started] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    };
    // A close request or a back press with nothing to step back from ends the loop once the frame
    // under way is done; the session then ends as usual (settings stored, trace closed).
    loop.SetBeforeFrame([&] {
        if (hooks.beforeFrame) hooks.beforeFrame(frame);
        if (!window.PumpEvents()) loop.Stop();
        if (window.readoutToggles() % 2 == 1) {
            readout = !readout;
            if (!readout) window.SetFrameGraph({});
        }
        for (int i = 0; i < window.backPresses(); ++i) {
            const bool taken = platform::Application::HasBackHandler() ? platform::Application::HandleBack()
                                                                       : fallback.Press(title.state);
            if (!taken) {
                loop.Stop();
                break;
            }
        }
        picture.Fit();
        return true;
    });
    loop.SetAfterFrame([&] {
        session.EndFrame();
        fallback.AfterFrame();
        window.SetTitle(fmt::format("Flipcrowd - level {} - {}{}{}", title.level, title.state,
                                    fallback.paused()        ? " (paused: click to go on, Escape quits)"
                                    : title.state == "Idle" ? " (click to start)"
                                                            : "",
                                    readout ? fmt::format(" - {:.1f} ms a frame", pacer.meanWork() * 1000.0) : ""));
        if (readout) {
            std::vector<float> ms;
            ms.reserve(pacer.work().size());
            for (double w : pacer.work()) ms.push_back(static_cast<float>(w * 1000.0));
            window.SetFrameGraph(std::move(ms));
        }
        picture.TakeDue(options, seconds());
        picture.Present(title.state);
        if (hooks.afterFrame) hooks.afterFrame(frame);
        ++frame;
        const double wait = pacer.Wait(seconds());
        if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    });
    while (loop.Step()) {
        if (!session.stuckOnLoading().empty()) {
            std::cerr << "flipcrowd: " << session.stuckOnLoading() << "\n";
            return kUsageError;
        }
    }
    return 0;
}

}  // namespace

std::optional<int> RunDesktop(const Options& options, const DesktopHooks& hooks) {
    platform::backend::SdlWindow window;
    if (!window.Open("Flipcrowd", options.pictureWidth, options.pictureHeight)) {
        std::cerr << "flipcrowd: " << window.error() << "\n";
        return std::nullopt;
    }
    // Music and effects; without a sound device the game plays silent. Made after the window, so it
    // closes before the window shuts SDL down.
    auto audio = platform::backend::SdlAudio::Open();
    if (!window.hasGl()) std::cerr << "flipcrowd: the window cannot draw the game: " << window.glError() << "\n";

    int status = 0;
    {
        GameSession session(options, window.hasGl() ? Drawing::On : Drawing::Off);
        TitleState title;
        session.OnTrace([&title](const nlohmann::ordered_json& line) { title.OnTrace(line); });
        if (auto failed = session.Start())
            status = *failed;
        else
            status = PlayInWindow(window, session, options, hooks, title);
        if (status == 0 && !session.traceWritten()) {
            std::cerr << "flipcrowd: could not write the whole trace to " << session.tracePath() << "\n";
            status = 1;
        }
        // The session's drawing systems free their GL objects here, while the window's context is current.
    }
    return status;
}

}  // namespace app
