#include "platform/register.h"

namespace platform {

void RegisterEngineComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    // The engine's own components join here as they are written, e.g.
    //     ComponentRegistry::Register<Button>("Button");
}

}  // namespace platform
