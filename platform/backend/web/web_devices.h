// The page's devices behind the services: links in a new tab, haptics through the vibration API, and
// analytics events as lines in the browser's console.
//
// Contract: InstallWebDevices() points Application's link opener at the browser and Haptics' device at
// navigator.vibrate, and writes each analytics event to the console as "analytics {json}". Links open only
// for http and https (anything else is refused with an error in the log and false), in a new tab whose
// handle on the game's page is cleared (opener null). A browser that blocks the tab because the tap that
// asked for it has already been handled gets it at the next touch or click instead. Browsers without
// vibration (desktops, iPhones) simply do not vibrate; the haptic is still recorded. Safe to call more
// than once.
// Main thread only.
#pragma once

namespace platform::backend {

void InstallWebDevices();

}  // namespace platform::backend
