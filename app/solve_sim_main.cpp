// flipcrowd-sim: the process `flipcrowd solve` plays its runs in. It is the game without the window's
// libraries (SDL and all it loads), so that each of the many copies the search forks of it has a small
// map of memory to copy: `flipcrowd solve` starts it with the socket to talk over and the level's
// set-up, and it serves as the first node of app/solve_node.h. Not meant to be run by hand.
//
//   flipcrowd-sim FD CONTENT SEED SETTINGS-JSON [probe | trace]
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "app/solve_node.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::cerr << "flipcrowd-sim: started by `flipcrowd solve`, not by hand\n";
        return 2;
    }
    const int fd = std::atoi(argv[1]);
    const nlohmann::json settings = nlohmann::json::parse(argv[4], nullptr, false);
    if (fd < 0 || !settings.is_object()) return 2;
    std::map<std::string, int> values;
    for (auto it = settings.begin(); it != settings.end(); ++it) values[it.key()] = it.value().get<int>();
    app::solve::NodeSetup setup =
        app::solve::SetupFor(argv[2], values, static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    const std::string extra = argc > 5 ? argv[5] : "";
    setup.keepTrace = extra == "trace";
    app::solve::ServeAsRoot(setup, fd, extra == "probe");
}
