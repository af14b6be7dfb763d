#include "app/desktop.h"

#include <SDL.h>
#include <fmt/format.h>

#include <iostream>

#include "app/session.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/services/trace.h"

namespace app {

namespace {
std::optional<platform::Key> KeyOf(SDL_Keycode code) {
    switch (code) {
        case SDLK_UP:
            return platform::Key::Up;
        case SDLK_DOWN:
            return platform::Key::Down;
        case SDLK_LEFT:
            return platform::Key::Left;
        case SDLK_RIGHT:
            return platform::Key::Right;
        case SDLK_ESCAPE:
            return platform::Key::Escape;
        case SDLK_SPACE:
            return platform::Key::Space;
        default:
            return std::nullopt;
    }
}
}  // namespace

std::optional<int> RunDesktop(const Options& options) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::cerr << "flipcrowd: no window is possible here (" << SDL_GetError() << ")\n";
        return std::nullopt;
    }
    const int width = 540, height = 960;
    SDL_Window* window = SDL_CreateWindow("Flipcrowd", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window) {
        std::cerr << "flipcrowd: cannot open a window (" << SDL_GetError() << ")\n";
        SDL_Quit();
        return std::nullopt;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);

    int status = 0;
    {
        GameSession session(options);
        // The window shows the session's state in its title and colour until the 3D renderer arrives.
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
            platform::Input::SetScreenSize(width, height);
            Uint64 last = SDL_GetPerformanceCounter();
            bool running = true;
            std::string shownTitle;
            while (running) {
                SDL_Event e;
                while (SDL_PollEvent(&e)) {
                    using K = platform::InputEvent::Kind;
                    switch (e.type) {
                        case SDL_QUIT:
                            running = false;
                            break;
                        case SDL_MOUSEBUTTONDOWN:
                            if (e.button.button == SDL_BUTTON_LEFT)
                                platform::Input::Push({K::TouchDown, {float(e.button.x), float(e.button.y)}});
                            break;
                        case SDL_MOUSEMOTION:
                            if (e.motion.state & SDL_BUTTON_LMASK)
                                platform::Input::Push({K::TouchMove, {float(e.motion.x), float(e.motion.y)}});
                            break;
                        case SDL_MOUSEBUTTONUP:
                            if (e.button.button == SDL_BUTTON_LEFT)
                                platform::Input::Push({K::TouchUp, {float(e.button.x), float(e.button.y)}});
                            break;
                        case SDL_KEYDOWN:
                        case SDL_KEYUP:
                            if (e.key.repeat) break;
                            if (auto key = KeyOf(e.key.keysym.sym)) {
                                platform::InputEvent ev{e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp};
                                ev.key = *key;
                                platform::Input::Push(ev);
                            }
                            break;
                        case SDL_WINDOWEVENT:
                            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                                platform::Input::SetScreenSize(e.window.data1, e.window.data2);
                            break;
                        default:
                            break;
                    }
                }
                Uint64 now = SDL_GetPerformanceCounter();
                double dt = double(now - last) / double(SDL_GetPerformanceFrequency());
                last = now;
                session.engine().Frame(dt);

                std::string title = fmt::format("Flipcrowd - level {} - {}{}", level, state,
                                                state == "Idle" ? " (click to start)" : "");
                if (title != shownTitle) {
                    SDL_SetWindowTitle(window, title.c_str());
                    shownTitle = title;
                }
                if (renderer) {
                    if (state == "Gameplay")
                        SDL_SetRenderDrawColor(renderer, 40, 120, 200, 255);
                    else if (state == "Completed")
                        SDL_SetRenderDrawColor(renderer, 40, 170, 80, 255);
                    else if (state == "Failed")
                        SDL_SetRenderDrawColor(renderer, 180, 50, 50, 255);
                    else
                        SDL_SetRenderDrawColor(renderer, 30, 30, 40, 255);
                    SDL_RenderClear(renderer);
                    SDL_RenderPresent(renderer);
                } else {
                    SDL_Delay(16);
                }
            }
        }
        if (status == 0 && !session.traceWritten()) {
            std::cerr << "flipcrowd: could not write the whole trace to " << session.tracePath() << "\n";
            status = 1;
        }
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}

}  // namespace app
