// Application services: the running platform, play/edit mode, frame-rate request, opening links.
//
// Contract:
// - Platform() is fixed at compile time (web, Android, iPhone, macOS, Windows, else Linux) unless an override
//   is set (tests, the --platform flag). The editor platform exists only as an override.
// - IsPlaying() is true in the game; an authoring tool sets it false to load scenes for editing only.
// - TargetFrameRate() is a request the frame loop honours; -1 (the default) means "the display's pace".
// - OpenURL accepts only https, http, mailto, market and itms-apps links of a sane shape: no spaces or
//   control characters, something after the scheme, and a host for the "//" schemes. The scheme is matched
//   without regard to case and passed on in lower case. Anything else is refused with one warning and false.
//   An accepted link is reported to every open-URL listener first (so headless runs and tests see it), then
//   handed to the opener a backend installed (the desktop one asks SDL, which starts the handler
//   directly, no shell), unless the backend is switched off. Returns false when refused, when no opener
//   is installed, or when the system could not open it (logged).
// - The back action (Escape on a desktop, the back button on a phone): the game installs what a press
//   does with SetBackHandler (its pause menu, say), and the window's app calls HandleBack() once per
//   press. The handler returns true when it took the press (it paused the game) and false when there is
//   nothing left to step back from (already paused, the start screen), which quits. HandleBack() gives
//   false, nothing called, when no handler is installed, and the app then acts on its own (app/desktop.h).
//   A handler that reaches an object must be removed before that object goes (its OnDisable).
// - Setters and getters are thread-safe; listeners run on the thread that called OpenURL; the back
//   handler runs on the thread that called HandleBack (the main thread).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, Android, IPhonePlayer, WebGL, Editor };

class Application {
public:
    static RuntimePlatform Platform();
    // The platform this binary was built for, ignoring any override.
    static RuntimePlatform BuiltPlatform();
    static void SetPlatformOverride(std::optional<RuntimePlatform> platform);

    // Short lower-case names: "linux", "windows", "osx", "android", "ios", "web", "editor".
    static std::string_view PlatformName(RuntimePlatform platform);
    // Accepts the short names and the enumerator names ("IPhonePlayer", "WebGL"), plus "iphone", "macos",
    // "webgl", ignoring case. Anything else gives std::nullopt.
    static std::optional<RuntimePlatform> ParsePlatform(std::string_view name);

    static bool IsPlaying();
    static void SetPlaying(bool playing);

    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    static bool OpenURL(std::string_view url);
    static int AddOpenUrlListener(std::function<void(std::string_view url)> listener);
    static void RemoveOpenUrlListener(int id);
    static void SetOpenUrlBackendEnabled(bool enabled);

    // The back action (see the contract above). An empty handler removes the installed one.
    using BackHandler = std::function<bool()>;
    static void SetBackHandler(BackHandler handler);
    static bool HasBackHandler();
    static bool HandleBack();

    // Hands a checked link to the system; installed by a backend (platform/backend/). Returns whether the
    // system took it, logging why not.
    using UrlOpener = bool (*)(const std::string& url);
    static void SetUrlOpener(UrlOpener opener);
};

}  // namespace platform
