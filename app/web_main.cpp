// The web build's entry point. Its arguments go through the same options as the native binary's, so the
// page (which passes none) starts on the scene the native game starts on; --headless (the trace test,
// under node) runs the same headless runner.
#include "app/headless.h"
#include "app/options.h"
#include "app/web.h"

int main(int argc, char** argv) {
    app::Options options;
    if (auto exit = app::ParseOptions(argc, argv, options)) return *exit;
    if (options.headless) return app::RunHeadless(options);
    return app::RunWeb(options);
}
