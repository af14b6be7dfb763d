#include "platform/backend/web/web_devices.h"

#include <emscripten.h>

#include <string>

#include "platform/backend/web/web_page.h"
#include "platform/core/log.h"
#include "platform/services/analytics.h"
#include "platform/services/app.h"
#include "platform/services/haptics.h"

namespace platform::backend {

namespace {

// 1 when the tab opened, 2 when the browser held it back until the next gesture. The new tab loses its
// handle on this page at once (opener null), the usual safe form: "noopener" itself would make window.open
// return null whether or not the tab opened, and a blocked tab could not be told from an opened one.
EM_JS(int, JsOpenTab, (const char* link), {
    const url = UTF8ToString(link);
    const open = () = > {
        const tab = window.open(url, '_blank');
        if (tab) tab.opener = null;
        return tab;
    };
    if (open()) return 1;
    const retry = () = > {
        window.removeEventListener('pointerup', retry, true);
        open();
    };
    window.addEventListener('pointerup', retry, true);
    return 2;
});

EM_JS(void, JsVibrate, (int milliseconds), {
    if (typeof navigator != = 'undefined' && typeof navigator.vibrate == = 'function') navigator.vibrate(milliseconds);
});

bool IsWebLink(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

bool OpenInNewTab(const std::string& url) {
    if (!IsWebLink(url)) {
        Log::ErrorF("Application: the page opens only http and https links, not {}", url);
        return false;
    }
    JsOpenTab(url.c_str());
    return true;
}

void Vibrate(const Haptics::RumblePulse& pulse) {
    if (pulse.milliseconds > 0) JsVibrate(pulse.milliseconds);
}

}  // namespace

void InstallWebDevices() {
    Application::SetUrlOpener(&OpenInNewTab);
    Haptics::SetDevice(&Vibrate);
    static int analytics = 0;
    if (!analytics)
        analytics = Analytics::AddListener([](const nlohmann::json& event) {
            ConsoleLog("analytics " + event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        });
}

}  // namespace platform::backend
