/*
 * Keeps process-wide application state in one static object and serves it through static methods.
 * Independent values are atomics, while the back handler and the link listeners sit behind a mutex
 * each. A link goes through CheckUrl first, then to the listeners, then to the installed opener,
 * and a failure at the check ends the call before a listener hears of it. Callbacks are held by
 * shared pointer, copied under their lock and called after it is released, so they may call back
 * into this class and stay alive while they run.
 */
#include "platform/services/app.h"

#include "platform/core/log.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct AppState {
    // -1 means no override; other values are RuntimePlatform enumerators cast to int, which start
    // at 0.
    std::atomic<int> platformOverride{-1};
    std::atomic<bool> playing{true};
    std::atomic<int> targetFrameRate{-1};
    std::atomic<bool> openUrlBackend{true};
    std::atomic<Application::UrlOpener> opener{nullptr};

    std::mutex backMutex;
    std::shared_ptr<Application::BackHandler> back;

    // Guards both the list and nextId, so an id and its entry are added as one step.
    std::mutex listenerMutex;
    std::vector<std::pair<int, std::shared_ptr<std::function<void(std::string_view)>>>> listeners;
    int nextId = 1;
};

// Built on the first call, so it is ready even when another static initialiser uses it.
AppState& State() {
    static AppState state;
    return state;
}

// Maps ASCII letters only and ignores the locale, so bytes of a UTF-8 sequence pass through
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

struct Scheme {
    std::string_view name;
    bool needsHost;  // "scheme://host..." rather than "scheme:rest"
};
// Names must be in lower case, because CheckUrl copies them into the link it returns.
constexpr std::array kSchemes{Scheme{"https", true}, Scheme{"http", true}, Scheme{"mailto", false},
                              Scheme{"market", true}, Scheme{"itms-apps", true}};

// Returns the link with its scheme in lower case, or std::nullopt with the reason in `why`.
std::optional<std::string> CheckUrl(std::string_view url, std::string& why) {
    for (char c : url) {
        // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed, and
        // would be refused as a control character.
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) {
            why = u == 0x20 ? "it contains a space" : "it contains a control character";
            return std::nullopt;
        }
    }
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        why = "it has no scheme";
        return std::nullopt;
    }
    std::string_view schemeText = url.substr(0, colon);
    const Scheme* scheme = nullptr;
    for (auto& s : kSchemes)
        if (EqualsIgnoreCase(s.name, schemeText)) scheme = &s;
    if (!scheme) {
        why = "its scheme is not one the game opens";
        return std::nullopt;
    }
    std::string_view rest = url.substr(colon + 1);
    if (scheme->needsHost) {
        if (!rest.starts_with("//")) {
            why = "it lacks \"//\" after the scheme";
            return std::nullopt;
        }
        // The host part runs from after "//" to the first of / ? #. In "//example.com/a" the slash
        // is found at 13, so 11 characters are taken; "///a" finds it at 2 and gives an empty
        // part. With no delimiter the count is huge and substr stops at the end of the text.
        std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
        if (authority.empty()) {
            why = "it has no host";
            return std::nullopt;
        }
    } else if (rest.empty()) {
        why = "it is empty after the scheme";
        return std::nullopt;
    }
    std::string normalised(scheme->name);
    normalised += ':';
    normalised += rest;
    return normalised;
}

}  // namespace

// The order of the tests matters: an iPhone build defines __APPLE__ too, so it has to be told
// apart before the plain Apple case.
RuntimePlatform Application::BuiltPlatform() {
#if defined(FLIPCROWD_WEB)
    return RuntimePlatform::WebGL;
#elif defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
    return RuntimePlatform::IPhonePlayer;
#elif defined(__APPLE__)
    return RuntimePlatform::OSXPlayer;
#elif defined(_WIN32)
    return RuntimePlatform::WindowsPlayer;
#else
    return RuntimePlatform::LinuxPlayer;
#endif
}

RuntimePlatform Application::Platform() {
    int forced = State().platformOverride.load();
    return forced >= 0 ? static_cast<RuntimePlatform>(forced) : BuiltPlatform();
}

void Application::SetPlatformOverride(std::optional<RuntimePlatform> platform) {
    State().platformOverride.store(platform ? static_cast<int>(*platform) : -1);
}

std::string_view Application::PlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::LinuxPlayer:
            return "linux";
        case RuntimePlatform::WindowsPlayer:
            return "windows";
        case RuntimePlatform::OSXPlayer:
            return "osx";
        case RuntimePlatform::Android:
            return "android";
        case RuntimePlatform::IPhonePlayer:
            return "ios";
        case RuntimePlatform::WebGL:
            return "web";
        case RuntimePlatform::Editor:
            return "editor";
    }
    // Reached only when the value is none of the enumerators, for instance after a cast from an
    // integer.
    return "linux";
}

std::optional<RuntimePlatform> Application::ParsePlatform(std::string_view name) {
    struct Alias {
        std::string_view name;
        RuntimePlatform platform;
    };
    // The short names that PlatformName returns are all here, so its result parses back to the
    // same platform. A new enumerator needs an entry in both places.
    static constexpr Alias kAliases[] = {
        {"linux", RuntimePlatform::LinuxPlayer},
        {"linuxplayer", RuntimePlatform::LinuxPlayer},
        {"windows", RuntimePlatform::WindowsPlayer},
        {"windowsplayer", RuntimePlatform::WindowsPlayer},
        {"osx", RuntimePlatform::OSXPlayer},
        {"macos", RuntimePlatform::OSXPlayer},
        {"osxplayer", RuntimePlatform::OSXPlayer},
        {"android", RuntimePlatform::Android},
        {"ios", RuntimePlatform::IPhonePlayer},
        {"iphone", RuntimePlatform::IPhonePlayer},
        {"iphoneplayer", RuntimePlatform::IPhonePlayer},
        {"web", RuntimePlatform::WebGL},
        {"webgl", RuntimePlatform::WebGL},
        {"editor", RuntimePlatform::Editor},
    };
    for (auto& alias : kAliases)
        if (EqualsIgnoreCase(alias.name, name)) return alias.platform;
    return std::nullopt;
}

bool Application::IsPlaying() { return State().playing.load(); }
void Application::SetPlaying(bool playing) { State().playing.store(playing); }

void Application::SetBackHandler(BackHandler handler) {
    // An empty function is stored as a null pointer, which lets HasBackHandler and HandleBack test
    // the pointer alone.
    auto held = handler ? std::make_shared<BackHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(State().backMutex);
    State().back = std::move(held);
}

bool Application::HasBackHandler() {
    std::lock_guard lock(State().backMutex);
    return State().back != nullptr;
}

bool Application::HandleBack() {
    // This copy keeps the handler alive until the call returns, even if the handler replaces
    // itself meanwhile.
    std::shared_ptr<BackHandler> handler;
    {
        std::lock_guard lock(State().backMutex);
        handler = State().back;
    }
    // Called outside the lock, so the handler may replace or remove itself.
    return handler && (*handler)();
}

int Application::TargetFrameRate() { return State().targetFrameRate.load(); }
void Application::SetTargetFrameRate(int framesPerSecond) { State().targetFrameRate.store(framesPerSecond); }

void Application::SetOpenUrlBackendEnabled(bool enabled) { State().openUrlBackend.store(enabled); }

bool Application::OpenURL(std::string_view url) {
    std::string why;
    std::optional<std::string> checked = CheckUrl(url, why);
    if (!checked) {
        // Quote the link with escapes so a hostile one cannot fake extra log lines.
        std::string shown;
        // A newline shows up as \x0a, so the warning stays on one line; bytes from 0x80 up are
        // logged as they are.
        for (char c : url) {
            auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7f)
                shown += fmt::format("\\x{:02x}", u);
            else
                shown += c;
        }
        Log::WarningF("Application: refused to open \"{}\": {}", shown, why);
        return false;
    }
    auto& s = State();
    // Listeners run from a copy without the lock, so one may add or remove listeners; such changes
    // count from the next link on.
    std::vector<std::shared_ptr<std::function<void(std::string_view)>>> current;
    {
        std::lock_guard lock(s.listenerMutex);
        for (auto& entry : s.listeners) current.push_back(entry.second);
    }
    for (auto& listener : current) (*listener)(*checked);
    // With the backend off, an accepted link counts as opened, and no opener is needed.
    if (!s.openUrlBackend.load()) return true;
    // Read once, so the null test and the call use the same pointer even if another thread swaps
    // the opener.
    UrlOpener opener = s.opener.load();
    if (!opener) {
        Log::WarningF("Application: nothing on this build can open {}", *checked);
        return false;
    }
    return opener(*checked);
}

void Application::SetUrlOpener(UrlOpener opener) { State().opener.store(opener); }

int Application::AddOpenUrlListener(std::function<void(std::string_view url)> listener) {
    auto& s = State();
    std::lock_guard lock(s.listenerMutex);
    // Ids count up from 1, and removing a listener does not free its id for reuse.
    int id = s.nextId++;
    s.listeners.emplace_back(id, std::make_shared<std::function<void(std::string_view)>>(std::move(listener)));
    return id;
}

void Application::RemoveOpenUrlListener(int id) {
    auto& s = State();
    std::lock_guard lock(s.listenerMutex);
    // An unknown id removes nothing. An OpenURL that has already copied the list may still call
    // the removed listener once.
    std::erase_if(s.listeners, [id](auto& entry) { return entry.first == id; });
}

}  // namespace platform
