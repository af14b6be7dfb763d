/*
 * Carries out the menu's button actions: stopping and restoring game time, wiping the settings and
 * opening links. Pausing and resuming share paused_ and resumeScale_, and the link buttons all go
 * through OpenLink, which checks the scheme first.
 */
#include "game/ui/gui_manager.h"

#include <algorithm>
#include <cctype>

#include "game/util/time_scale.h"
#include "platform/core/log.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/services/app.h"
#include "platform/services/settings.h"

namespace game {

namespace {
bool StartsWithIgnoringCase(const std::string& text, std::string_view prefix) {
    // The size test must come first, since std::equal reads as many characters of text as prefix
    // has. The casts are needed because std::tolower is undefined for negative char values.
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}
}  // namespace

bool GUIManager::OpenLink(const std::string& url) {
    if (!StartsWithIgnoringCase(url, "https://") && !StartsWithIgnoringCase(url, "http://")) {
        platform::Log::WarningF("GUIManager: only http and https links are opened, not \"{}\"", url);
        return false;
    }
    return platform::Application::OpenURL(url);
}

void GUIManager::PauseGame() {
    // A second press while open keeps the scale from before the first.
    if (!paused_) resumeScale_ = platform::Time::timeScale();
    paused_ = true;
    SetTimeScale(0.0f);
}

void GUIManager::ResumeGame() {
    // Paused at a scale of 0.5, it returns to 0.5; with no pause before it, it sets 1.
    SetTimeScale(paused_ ? resumeScale_ : 1.0f);
    paused_ = false;
}

void GUIManager::ResetEverything() {
    platform::Settings::DeleteAll();
    // Pressed from the paused menu, the scale is still 0 here, so it goes back to 1 before the
    // scene loads.
    SetTimeScale(1.0f);
    platform::SceneManager::LoadScene(platform::SceneManager::GetActiveScene().name());
}

void GUIManager::RateUs() {
    using platform::RuntimePlatform;
    const RuntimePlatform running = platform::Application::Platform();
    const bool windowsEditor =
        running == RuntimePlatform::Editor && platform::Application::BuiltPlatform() == RuntimePlatform::WindowsPlayer;
    if (running == RuntimePlatform::IPhonePlayer || windowsEditor)
        OpenLink(appStoreURL);
    else if (running == RuntimePlatform::Android)
        OpenLink(playStoreURL);
}

void GUIManager::OpenPrivacyPolicy() { OpenLink(privacyPolicyURL); }

void GUIManager::OpenInstagramPage() { OpenLink(instagramPageURL); }

}  // namespace game
