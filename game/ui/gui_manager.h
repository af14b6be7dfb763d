// GUIManager: the menu's own actions, each bound to a button in the scene: pausing (time stands still)
// and resuming, wiping every stored setting (then the level scene loads again from the defaults), and
// the outside links: rating the game on the running platform's store, the privacy policy and the
// social page.
//
// The menu's pause remembers the time scale it stopped (the HUD's creep, or 0 under a tutorial step
// still waiting for its swipe) and resuming returns to it, so a step keeps waiting after the menu. While
// the menu is open (MenuOpen) swipes do nothing.
//
// Links are web addresses: only http and https links are opened (a scene that sets anything else gets
// a warning and nothing opens), so a link can never start an arbitrary handler on the device. The
// store and social pages are their https forms, which the phone hands to the store or social app.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace game {

class GUIManager : public platform::Component {
public:
    std::string playStoreURL = "https://play.google.com/store/apps/details?id=com.flipcrowd.game";
    std::string appStoreURL = "https://apps.apple.com/search?term=flipcrowd";
    std::string privacyPolicyURL = "https://flipcrowd.example/privacy";
    std::string instagramPageURL = "https://www.instagram.com/flipcrowd";

    void PauseGame();
    void ResumeGame();
    bool MenuOpen() const { return paused_; }
    void ResetEverything();
    // The store of the running platform: the App Store on iPhone (and in the editor on Windows), the
    // Play Store on Android; nothing elsewhere.
    void RateUs();
    void OpenPrivacyPolicy();
    void OpenInstagramPage();

    // Opens an http or https link; anything else is refused with a warning. Returns whether it was handed on.
    static bool OpenLink(const std::string& url);

    template <class V>
    void Fields(V& v) {
        v.Field("_PlayStoreURL", playStoreURL);
        v.Field("_AppStoreURL", appStoreURL);
        v.Field("_PrivacyPolicyURL", privacyPolicyURL);
        v.Field("_InstagramPageURL", instagramPageURL);
        v.Action("PauseGame", &GUIManager::PauseGame);
        v.Action("ResumeGame", &GUIManager::ResumeGame);
        v.Action("ResetEverything", &GUIManager::ResetEverything);
        v.Action("RateUs", &GUIManager::RateUs);
        v.Action("OpenPrivacyPolicy", &GUIManager::OpenPrivacyPolicy);
        v.Action("OpenInstagramPage", &GUIManager::OpenInstagramPage);
    }

private:
    bool paused_ = false;
    float resumeScale_ = 1.0f;
};

}  // namespace game
