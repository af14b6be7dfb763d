/*
 * Opens the desktop window through SDL, turns its events into Input events and shows finished
 * pictures centred between bars. Open() settles whether the window has a GL context or falls back
 * to SDL's renderer, and each present call checks for the one it needs and otherwise just waits.
 * FitPicture is the shared geometry: pointer positions use it in window pixels through ToPicture,
 * pictures use it in drawable pixels. PumpEvents keeps the window size that the pointer mapping
 * relies on, and a single claim on touch 0 that mouse and finger compete for. The clock stands
 * apart and uses none of this.
 */
#include "platform/backend/sdl/sdl_window.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/input/input.h"

namespace platform::backend {

namespace {
// Keys not listed give no value, and PumpEvents drops them, so a new game key needs a case here as
// well as in Key.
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

// Clamps before scaling, because a value outside 0..255 would not survive the cast to Uint8.
// Rounds to nearest: 0.5 becomes 127.5 and then 128. A NaN comes out of fmax as 0.
Uint8 Channel(float value) { return static_cast<Uint8>(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f)); }
}  // namespace

// Tries the full width first and falls back to the full height when that is too tall. A 1000 x 800
// window at 9:16 would need a height of 1778, so the height becomes 800, the width 450, and the
// result is {275, 0, 450, 800}.
glm::ivec4 FitPicture(glm::ivec2 window, float aspect) {
    const int w = std::max(window.x, 1), h = std::max(window.y, 1);
    // Written as a negation so that NaN is caught along with zero and negative aspects; all of
    // them get the whole window.
    if (!(aspect > 0.0f)) return {0, 0, w, h};
    int pw = w, ph = static_cast<int>(std::lround(w / aspect));
    if (ph > h) {
        ph = h;
        pw = static_cast<int>(std::lround(h * aspect));
    }
    // Rounding can reach 0 for extreme aspects: 1000 wide at aspect 5000 gives a height of 0.2,
    // which is raised to 1 here.
    pw = std::clamp(pw, 1, w);
    ph = std::clamp(ph, 1, h);
    // An odd leftover pixel goes to the right or the top, since the halving rounds down.
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

// The context and the renderer belong to the window, so they go before it, and SDL itself goes
// last. The checks let this run after an Open() that failed or was never called.
SdlWindow::~SdlWindow() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

// A failure in the GL half is not final: it is noted in glError_ and window_ is left null, which
// sends control on to the plain window below. Only a failed SDL start or a failed plain window
// returns false.
bool SdlWindow::Open(const std::string& title, int width, int height, WindowSettings settings) {
    // GLX refuses swap-interval changes under Xvfb; EGL gives the same ES context everywhere.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = std::string("no window is possible here (") + SDL_GetError() + ")";
        return false;
    }
    sdlStarted_ = true;
    // Fixed here for the window's life: 540 x 960 gives 0.5625, and later resizes change only the
    // bars.
    aspect_ = width > 0 && height > 0 ? float(width) / float(height) : 9.0f / 16.0f;
    const Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (settings.gl) {
        // SDL reads these attributes when it creates the window and the context, so they must be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The picture is drawn into our own framebuffer with its own depth; the window only shows it.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   flags | SDL_WINDOW_OPENGL);
        if (window_) {
            context_ = SDL_GL_CreateContext(window_);
            if (context_ && SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) == 0) {
                // Adaptive sync first where it exists, then plain vsync; none at all in tests.
                if (!settings.vsync || SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
            } else {
                // The error text is read before the clean-up calls, which could replace it.
                // Clearing both pointers makes hasGl() false and lets the plain window be tried.
                glError_ = std::string("no OpenGL ES 3.0 context (") + SDL_GetError() + ")";
                if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
                context_ = nullptr;
                SDL_DestroyWindow(window_);
                window_ = nullptr;
            }
        } else {
            glError_ = std::string("no OpenGL window (") + SDL_GetError() + ")";
        }
    }
    if (!window_)
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) {
        error_ = std::string("cannot open a window (") + SDL_GetError() + ")";
        SDL_Quit();
        // SDL has just been shut down, so the destructor must not do it a second time.
        sdlStarted_ = false;
        return false;
    }
    // A missing renderer does not fail Open(); Present() then only waits.
    if (!context_) renderer_ = SDL_CreateRenderer(window_, -1, settings.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    // The window system may grant another size than the one asked for, and pointer mapping needs
    // the real one.
    SDL_GetWindowSize(window_, &width_, &height_);
    if (width_ <= 0 || height_ <= 0) {
        width_ = width;
        height_ = height;
    }
    title_ = title;
    return true;
}

// Both counters start again at 0 on each call, so read them before pumping again. A close request
// does not stop the loop: events queued behind it are still handed on.
bool SdlWindow::PumpEvents() {
    using K = InputEvent::Kind;
    bool open = true;
    backPresses_ = 0;
    readoutToggles_ = 0;
    SDL_Event e;
    // SDL gives fingers in 0..1 of the window.
    auto fingerAt = [&](const SDL_TouchFingerEvent& f) {
        // In a 1000 x 800 window showing a 450 x 800 picture, a finger at (0.5, 0.25) is window
        // pixel (500, 200) and picture pixel (225, 200).
        return ToPicture({f.x * static_cast<float>(width_), f.y * static_cast<float>(height_)});
    };
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_MOUSEBUTTONDOWN:
                // SDL also reports a touch as the mouse; the finger itself is what counts.
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                if (pointer_ != Pointer::None) break;
                pointer_ = Pointer::Mouse;
                Input::Push({K::TouchDown, ToPicture({float(e.button.x), float(e.button.y)})});
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || pointer_ != Pointer::Mouse) break;
                if (e.motion.state & SDL_BUTTON_LMASK)
                    Input::Push({K::TouchMove, ToPicture({float(e.motion.x), float(e.motion.y)})});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                // A release whose press was ignored, say because a finger held touch 0, is dropped
                // too, so Input gets no TouchUp without its TouchDown.
                if (pointer_ != Pointer::Mouse) break;
                pointer_ = Pointer::None;
                Input::Push({K::TouchUp, ToPicture({float(e.button.x), float(e.button.y)})});
                break;
            case SDL_FINGERDOWN:
                // And the mouse as a touch, where that is switched on: the mouse itself is what counts.
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || pointer_ != Pointer::None) break;
                pointer_ = Pointer::Finger;
                // Later moves and releases are matched against this id, which keeps a second
                // finger from moving or ending the touch.
                finger_ = e.tfinger.fingerId;
                Input::Push({K::TouchDown, fingerAt(e.tfinger)});
                break;
            case SDL_FINGERMOTION:
                if (pointer_ != Pointer::Finger || e.tfinger.fingerId != finger_ ||
                    e.tfinger.touchId == SDL_MOUSE_TOUCHID)
                    break;
                Input::Push({K::TouchMove, fingerAt(e.tfinger)});
                break;
            case SDL_FINGERUP:
                if (pointer_ != Pointer::Finger || e.tfinger.fingerId != finger_ ||
                    e.tfinger.touchId == SDL_MOUSE_TOUCHID)
                    break;
                pointer_ = Pointer::None;
                Input::Push({K::TouchUp, fingerAt(e.tfinger)});
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.repeat) break;
                // Handled ahead of KeyOf, so F3 only counts for the readout and does not reach
                // Input.
                if (e.key.keysym.sym == SDLK_F3) {
                    if (e.type == SDL_KEYDOWN) ++readoutToggles_;
                    break;
                }
                if (auto key = KeyOf(e.key.keysym.sym)) {
                    InputEvent ev{e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp};
                    ev.key = *key;
                    Input::Push(ev);
                    if (*key == Key::Escape && e.type == SDL_KEYDOWN) ++backPresses_;
                }
                break;
            case SDL_WINDOWEVENT:
                // SDL sends this one for size changes made by the program as well as by the user.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    width_ = e.window.data1;
                    height_ = e.window.data2;
                    const glm::ivec4 picture = PictureRect();
                    Input::SetScreenSize(picture.z, picture.w);
                }
                break;
            default:
                break;
        }
    }
    return open;
}

// Points on the bars are not clamped. In a 900 x 2000 window at 9:16 the picture is 1600 high with
// 200 above it, so y = 50 becomes -150.
glm::vec2 SdlWindow::ToPicture(glm::vec2 p) const {
    const glm::ivec4 r = PictureRect();
    // The rectangle's x, y are from the bottom left; window pixels run from the top.
    const float top = float(height_ - r.y - r.w);
    return {p.x - float(r.x), p.y - top};
}

void SdlWindow::PresentPicture(unsigned framebuffer, int width, int height) {
    if (!context_) {
        SDL_Delay(16);
        return;
    }
    // The default framebuffer is measured in drawable pixels, which can differ from window units
    // on a scaled display, so the rectangle is worked out anew instead of taken from
    // PictureRect().
    int drawableW = width_, drawableH = height_;
    SDL_GL_GetDrawableSize(window_, &drawableW, &drawableH);
    const glm::ivec4 r = FitPicture({drawableW, drawableH}, aspect_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, drawableW, drawableH);
    // The scissor would clip both the clear and the blit, so one left on by the game's drawing
    // would cut the picture or the bars.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.08f, 0.09f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // At equal size the copy is pixel for pixel; filtering is only wanted when the picture is
    // scaled.
    const bool sameSize = width == r.z && height == r.w;
    glBlitFramebuffer(0, 0, width, height, r.x, r.y, r.x + r.z, r.y + r.w, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!frameGraph_.empty()) DrawFrameGraph(r);
    SDL_GL_SwapWindow(window_);
}

void SdlWindow::DrawFrameGraph(const glm::ivec4& picture) {
    // Rectangles cleared through the scissor: no shader, no buffer, nothing the game's drawing shares.
    constexpr int kBar = 1, kHeight = 40, kMargin = 6;
    constexpr float kFullScale = 1000.0f / 30.0f;  // the graph's top, ms
    constexpr float kTarget = 1000.0f / 60.0f;
    const int width = kBar * static_cast<int>(frameGraph_.size());
    // GL counts y upwards, so the top corner is found from the picture's upper edge: with y 0 and
    // height 800 the graph starts at 754 and ends 6 pixels below the top.
    const int left = picture.x + kMargin, bottom = picture.y + picture.w - kMargin - kHeight;
    auto fill = [](int x, int y, int w, int h, float r, float g, float b) {
        // A bar that rounds to nothing still shows as one pixel.
        glScissor(x, y, std::max(w, 1), std::max(h, 1));
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    glEnable(GL_SCISSOR_TEST);
    fill(left - 2, bottom - 2, width + 4, kHeight + 4, 0.05f, 0.06f, 0.09f);
    for (size_t i = 0; i < frameGraph_.size(); ++i) {
        const float ms = frameGraph_[i];
        // 8 ms gives 9.6, cut to 9 pixels; 50 ms is capped at the full 40.
        const int h = static_cast<int>(std::min(ms / kFullScale, 1.0f) * kHeight);
        // The half millisecond of slack keeps ordinary vsync jitter green: 17 ms is green, 20 ms
        // amber, 40 ms red.
        const bool ok = ms <= kTarget + 0.5f, slow = ms <= 2.0f * kTarget;
        fill(left + kBar * static_cast<int>(i), bottom, kBar, h, ok ? 0.24f : slow ? 1.0f : 1.0f,
             ok ? 0.86f : slow ? 0.72f : 0.29f, ok ? 0.52f : slow ? 0.2f : 0.29f);
    }
    // Drawn after the bars so that they cannot cover it.
    fill(left, bottom + static_cast<int>(kTarget / kFullScale * kHeight), width, 1, 1.0f, 1.0f, 1.0f);
    glDisable(GL_SCISSOR_TEST);
}

// With a GL context there is no renderer, so this shows nothing and only waits; use PresentPicture
// there.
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
    // The counters are subtracted as integers before the conversion, so a large counter value
    // costs no precision.
    double seconds = double(now - last_) / double(SDL_GetPerformanceFrequency());
    last_ = now;
    return seconds;
}

}  // namespace platform::backend
