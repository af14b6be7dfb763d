#include "platform/backend/sdl/sdl_window.h"

#include <SDL.h>

#include <cmath>
#include <optional>

#include "platform/input/input.h"

namespace platform::backend {

namespace {
std::optional<Key> KeyOf(SDL_Keycode code) {
    switch (code) {
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_SPACE:
            return Key::Space;
        default:
            return std::nullopt;
    }
}

Uint8 Channel(float value) { return static_cast<Uint8>(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f)); }
}  // namespace

SdlWindow::~SdlWindow() {
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

bool SdlWindow::Open(const std::string& title, int width, int height) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = std::string("no window is possible here (") + SDL_GetError() + ")";
        return false;
    }
    sdlStarted_ = true;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!window_) {
        error_ = std::string("cannot open a window (") + SDL_GetError() + ")";
        SDL_Quit();
        sdlStarted_ = false;
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    width_ = width;
    height_ = height;
    title_ = title;
    return true;
}

bool SdlWindow::PumpEvents() {
    using K = InputEvent::Kind;
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    Input::Push({K::TouchDown, {float(e.button.x), float(e.button.y)}});
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.state & SDL_BUTTON_LMASK)
                    Input::Push({K::TouchMove, {float(e.motion.x), float(e.motion.y)}});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT)
                    Input::Push({K::TouchUp, {float(e.button.x), float(e.button.y)}});
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.repeat) break;
                if (auto key = KeyOf(e.key.keysym.sym)) {
                    InputEvent ev{e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp};
                    ev.key = *key;
                    Input::Push(ev);
                }
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    width_ = e.window.data1;
                    height_ = e.window.data2;
                    Input::SetScreenSize(width_, height_);
                }
                break;
            default:
                break;
        }
    }
    return open;
}

void SdlWindow::Present(Color colour) {
    if (!renderer_) {
        SDL_Delay(16);
        return;
    }
    SDL_SetRenderDrawColor(renderer_, Channel(colour.r), Channel(colour.g), Channel(colour.b), Channel(colour.a));
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
}

void SdlWindow::SetTitle(const std::string& title) {
    if (!window_ || title == title_) return;
    SDL_SetWindowTitle(window_, title.c_str());
    title_ = title;
}

SdlClock::SdlClock() : last_(SDL_GetPerformanceCounter()) {}

double SdlClock::Tick() {
    Uint64 now = SDL_GetPerformanceCounter();
    double seconds = double(now - last_) / double(SDL_GetPerformanceFrequency());
    last_ = now;
    return seconds;
}

}  // namespace platform::backend
