// The desktop window's events as the game sees them, on SDL's dummy video driver (no display needed):
// SDL events pushed into the queue come out of PumpEvents as input, a size change and a close request;
// the first finger on a touch screen is touch 0 too, and nothing is counted twice.
#include "platform/backend/sdl/sdl_window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/input/input.h"

namespace platform {
namespace {

SDL_Event Mouse(Uint32 type, int x, int y, Uint32 held = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = held;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

TEST(SdlWindow, HandsTheMouseKeysSizeAndCloseOnToTheGame) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Engine engine;
    engine.AddSystem(std::make_unique<Input>(), SystemOrder::Input);
    backend::SdlWindow window;
    ASSERT_TRUE(window.Open("test", 540, 960)) << window.error();

    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    push(Mouse(SDL_MOUSEMOTION, 300, 400));  // no button held: not a drag
    push(KeyEvent(SDL_KEYDOWN, SDLK_LEFT));
    push(KeyEvent(SDL_KEYDOWN, SDLK_UP, 1));  // a key repeat is dropped
    EXPECT_TRUE(window.PumpEvents());
    engine.Frame(1.0 / 60);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 960 - 200));  // touches read y up
    EXPECT_TRUE(Input::GetKeyDown(Key::Left));
    EXPECT_FALSE(Input::GetKey(Key::Up));

    push(Mouse(SDL_MOUSEMOTION, 110, 230, SDL_BUTTON_LMASK));
    push(KeyEvent(SDL_KEYUP, SDLK_LEFT));
    EXPECT_TRUE(window.PumpEvents());
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(10, -30));
    EXPECT_FALSE(Input::GetKey(Key::Left));

    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 720;
    resize.window.data2 = 1280;
    push(resize);
    EXPECT_TRUE(window.PumpEvents());
    EXPECT_EQ(Input::screenWidth(), 720);
    EXPECT_EQ(Input::screenHeight(), 1280);
    EXPECT_EQ(window.width(), 720);

    push(Mouse(SDL_MOUSEBUTTONUP, 110, 230));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(window.PumpEvents());
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    window.Present(Color::Black());  // with or without a renderer, it returns
    window.SetTitle("changed");
}

SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// SDL reports each touch a second time as the mouse (which == SDL_TOUCH_MOUSEID), and can report the
// mouse as a touch (touchId == SDL_MOUSE_TOUCHID); a second finger or the mouse while a finger is down
// are not followed.
TEST(SdlWindow, TheFirstFingerIsTouchZeroAndNothingIsCountedTwice) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Engine engine;
    engine.AddSystem(std::make_unique<Input>(), SystemOrder::Input);
    backend::SdlWindow window;
    ASSERT_TRUE(window.Open("test", 540, 960, {.gl = false, .vsync = false})) << window.error();
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    auto fromTouch = [](SDL_Event e) {
        (e.type == SDL_MOUSEMOTION ? e.motion.which : e.button.which) = SDL_TOUCH_MOUSEID;
        return e;
    };
    struct Expect {
        int touches;
        TouchPhase phase;
        glm::vec2 position;  // touch pixels, y up
    };
    auto frame = [&](Expect want, const char* what) {
        EXPECT_TRUE(window.PumpEvents());
        engine.Frame(1.0 / 60);
        ASSERT_EQ(Input::touchCount(), want.touches) << what;
        if (want.touches == 0) return;
        EXPECT_EQ(Input::GetTouch(0).phase, want.phase) << what;
        EXPECT_EQ(Input::GetTouch(0).position, want.position) << what;
    };

    push(Finger(SDL_FINGERDOWN, 7, 0.2f, 0.5f));
    push(fromTouch(Mouse(SDL_MOUSEBUTTONDOWN, 108, 480)));
    frame({1, TouchPhase::Began, {108, 480}}, "a finger goes down");
    // Had the made-up mouse press counted, this frame would begin a second touch.
    push(Finger(SDL_FINGERDOWN, 8, 0.8f, 0.8f));
    push(Finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f));
    push(Mouse(SDL_MOUSEBUTTONDOWN, 500, 900));
    push(Finger(SDL_FINGERMOTION, 7, 0.3f, 0.25f));
    push(fromTouch(Mouse(SDL_MOUSEMOTION, 162, 240, SDL_BUTTON_LMASK)));
    frame({1, TouchPhase::Moved, {162, 720}}, "the first finger moves; the second and the mouse do not count");
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(54, 240));
    push(Finger(SDL_FINGERUP, 8, 0.9f, 0.9f));
    push(Mouse(SDL_MOUSEBUTTONUP, 500, 900));
    frame({1, TouchPhase::Stationary, {162, 720}}, "the second finger and the mouse let go");
    push(Finger(SDL_FINGERUP, 7, 0.3f, 0.25f));
    push(fromTouch(Mouse(SDL_MOUSEBUTTONUP, 162, 240)));
    frame({1, TouchPhase::Ended, {162, 720}}, "the first finger lets go");
    frame({0, TouchPhase::Ended, {}}, "gone");

    // The mouse, and the touches SDL makes up from it, once the fingers are off.
    push(Mouse(SDL_MOUSEBUTTONDOWN, 54, 96));
    push(Finger(SDL_FINGERDOWN, 0, 0.1f, 0.1f, SDL_MOUSE_TOUCHID));
    frame({1, TouchPhase::Began, {54, 864}}, "the mouse goes down");
    push(Finger(SDL_FINGERMOTION, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));
    push(Finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f));
    frame({1, TouchPhase::Stationary, {54, 864}}, "no finger while the mouse is down");
    push(Mouse(SDL_MOUSEBUTTONUP, 54, 96));
    push(Finger(SDL_FINGERUP, 0, 0.1f, 0.1f, SDL_MOUSE_TOUCHID));
    frame({1, TouchPhase::Ended, {54, 864}}, "the mouse lets go");
    push(Finger(SDL_FINGERMOTION, 9, 0.6f, 0.6f));
    frame({0, TouchPhase::Ended, {}}, "a finger that went down while the mouse was held is not followed later");

    // Escape presses are counted for the app's back action, repeats not.
    push(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
    push(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE, 1));
    push(KeyEvent(SDL_KEYUP, SDLK_ESCAPE));
    push(KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
    EXPECT_TRUE(window.PumpEvents());
    EXPECT_EQ(window.backPresses(), 2);
    EXPECT_TRUE(window.PumpEvents());
    EXPECT_EQ(window.backPresses(), 0);
}

TEST(SdlWindow, ThePictureKeepsItsAspectInsideAnyWindow) {
    struct Case {
        glm::ivec2 window;
        glm::ivec4 picture;
    };
    const Case cases[] = {
        {{540, 960}, {0, 0, 540, 960}},     // as opened
        {{1080, 960}, {270, 0, 540, 960}},  // wider: bars left and right
        {{540, 1200}, {0, 120, 540, 960}},  // taller: bars above and below
        {{1, 1}, {0, 0, 1, 1}},             // never less than a pixel
    };
    for (const Case& c : cases)
        EXPECT_EQ(backend::FitPicture(c.window, 540.0f / 960.0f), c.picture) << c.window.x << "x" << c.window.y;
}

TEST(SdlWindow, TouchesLandInThePictureWhenTheWindowHasBars) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Engine engine;
    engine.AddSystem(std::make_unique<Input>(), SystemOrder::Input);
    backend::SdlWindow window;
    ASSERT_TRUE(window.Open("test", 540, 960, {.gl = false, .vsync = false})) << window.error();
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 1080;
    resize.window.data2 = 960;
    SDL_PushEvent(&resize);
    SDL_Event down = Mouse(SDL_MOUSEBUTTONDOWN, 270 + 100, 200);
    SDL_PushEvent(&down);
    EXPECT_TRUE(window.PumpEvents());
    EXPECT_EQ(Input::screenWidth(), 540) << "the game's screen is the picture, not the window";
    EXPECT_EQ(Input::screenHeight(), 960);
    engine.Frame(1.0 / 60);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(100, 960 - 200));
}

// SDL's offscreen driver gives a real ES 3 context with no display: the window shows a picture drawn
// into our own framebuffer.
TEST(SdlWindow, AGlWindowShowsAPictureFromOurFramebuffer) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // SDL unloads the GL driver when it shuts down, and the driver's own small leaks at exit would then
    // show without the library names tests/lsan.supp matches: pin Mesa's libraries for the process.
    for (const char* library : {"libEGL_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_NOW | RTLD_NODELETE);
    backend::SdlWindow window;
    if (!window.Open("test", 90, 160, {.gl = true, .vsync = false})) GTEST_SKIP() << window.error();
    if (!window.hasGl()) GTEST_SKIP() << window.glError();
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 90, 160);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    window.PresentPicture(framebuffer, 90, 160);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
}

}  // namespace
}  // namespace platform
