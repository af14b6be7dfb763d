/*
 * Sends a first argument of author, check, soak or solve, with what follows it, to that tool, and
 * otherwise parses the flags and plays the game in a window or headless, returning the chosen
 * path's result as the exit status.
 */
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/author.h"
#include "app/check.h"
#include "app/desktop.h"
#include "app/headless.h"
#include "app/options.h"
#include "app/soak.h"
#include "app/solve.h"
#include "platform/backend/sdl/sdl_devices.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "author")
        return app::RunAuthor(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    if (argc > 1 && std::string_view(argv[1]) == "check")
        return app::RunCheck(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    if (argc > 1 && std::string_view(argv[1]) == "soak")
        return app::RunSoak(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    if (argc > 1 && std::string_view(argv[1]) == "solve")
        return app::RunSolve(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    app::Options options;
    if (auto exit = app::ParseOptions(argc, argv, options)) return *exit;
    platform::backend::InstallSdlDevices();
    if (!options.headless) {
        // An empty status means there is no exit code to return, so control drops to the headless
        // run with the same options.
        if (auto status = app::RunDesktop(options)) return *status;
        std::cerr << "flipcrowd: playing headless instead (see --headless)\n";
    }
    return app::RunHeadless(options);
}
