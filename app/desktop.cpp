#include "app/desktop.h"

#include <fmt/format.h>

#include <iostream>

#include "app/session.h"
#include "platform/backend/sdl/sdl_audio.h"
#include "platform/backend/sdl/sdl_window.h"
#include "platform/input/input.h"
#include "platform/runtime/loop.h"
#include "platform/services/trace.h"

namespace app {

namespace {
// Until the 3D renderer arrives the window shows the session's state as a colour.
platform::Color ColourOf(const std::string& state) {
    auto rgb = [](int r, int g, int b) { return platform::Color{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; };
    if (state == "Gameplay") return rgb(40, 120, 200);
    if (state == "Completed") return rgb(40, 170, 80);
    if (state == "Failed") return rgb(180, 50, 50);
    return rgb(30, 30, 40);
}
}  // namespace

std::optional<int> RunDesktop(const Options& options) {
    platform::backend::SdlWindow window;
    if (!window.Open("Flipcrowd", 540, 960)) {
        std::cerr << "flipcrowd: " << window.error() << "\n";
        return std::nullopt;
    }
    // Music and effects; without a sound device the game plays silent. Made after the window, so it
    // closes before the window shuts SDL down.
    auto audio = platform::backend::SdlAudio::Open();

    int status = 0;
    GameSession session(options);
    // The title and colour follow the session's state, read from its trace.
    std::string state = "Idle", level = "?";
    session.OnTrace([&](const nlohmann::ordered_json& line) {
        std::string ev = line.value("ev", "");
        if (ev == "state") state = line.value("state", "");
        if (ev == "level") level = std::to_string(line.value("level", 0));
        if (ev == "scene") state = "Idle";
    });
    if (auto failed = session.Start()) {
        status = *failed;
    } else {
        platform::Input::SetScreenSize(window.width(), window.height());
        platform::backend::SdlClock clock;
        platform::Loop loop(session.engine(), clock);
        // A close request ends the loop once the frame under way is done.
        loop.SetBeforeFrame([&] {
            if (!window.PumpEvents()) loop.Stop();
            return true;
        });
        loop.SetAfterFrame([&] {
            session.EndFrame();
            window.SetTitle(
                fmt::format("Flipcrowd - level {} - {}{}", level, state, state == "Idle" ? " (click to start)" : ""));
            window.Present(ColourOf(state));
        });
        while (loop.Step()) {
        }
    }
    if (status == 0 && !session.traceWritten()) {
        std::cerr << "flipcrowd: could not write the whole trace to " << session.tracePath() << "\n";
        status = 1;
    }
    return status;
}

}  // namespace app
