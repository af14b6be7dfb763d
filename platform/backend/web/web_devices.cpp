#include "platform/backend/web/web_devices.h"

#include <string>

#include "platform/backend/web/web_js.h"
#include "platform/backend/web/web_page.h"
#include "platform/core/log.h"
#include "platform/services/analytics.h"
#include "platform/services/app.h"
#include "platform/services/haptics.h"

namespace platform::backend {

namespace {

bool IsWebLink(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

bool OpenInNewTab(const std::string& url) {
    // Application has checked the link's shape and lower-cased its scheme; of its schemes the page opens
    // only the web's own (a mailto: or market: link has nothing to open it in a browser tab).
    if (!IsWebLink(url)) {
        Log::ErrorF("Application: the page opens only http and https links, not {}", url);
        return false;
    }
    flipcrowd_open_tab(url.c_str());
    return true;
}

void Vibrate(const Haptics::RumblePulse& pulse) {
    if (pulse.milliseconds > 0) flipcrowd_vibrate(pulse.milliseconds);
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
