// Spawning the first process of a level's search: flipcrowd-sim beside this binary where there is one,
// else a fork of this process serving as it is (app/solve_node.h).

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/solve_node.h"
#include "platform/core/log.h"
#include "platform/services/app.h"
#include "platform/services/haptics.h"

namespace app::solve {

// The process-wide set-up a headless replay makes before its session, so the runs match it.
void PrepareProcess() {
    signal(SIGCHLD, SIG_IGN);  // copies that end are reaped by the system, not left for this process
    platform::Application::SetOpenUrlBackendEnabled(false);
    platform::Haptics::SetBackendEnabled(false);
    // Warnings and errors still reach the trace, where the checker sees them; the console stays quiet.
    platform::Log::SetConsoleEnabled(false);
}


namespace {

// flipcrowd-sim beside this binary: the game without the window's libraries, cheaper to fork.
std::string SimBinary() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = '\0';
    std::string path(self);
    const size_t slash = path.find_last_of('/');
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/flipcrowd-sim";
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

int SpawnWith(const NodeSetup& setup, int& pid, bool probe) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
    // Made before the fork: nothing but exec and the node's own set-up happens in the child.
    const std::string sim = SimBinary();
    nlohmann::json settings = nlohmann::json::object();
    if (setup.options.startSettings)
        for (const auto& [key, value] : *setup.options.startSettings) settings[key] = value;
    const std::string fdText = std::to_string(sv[1]), seedText = std::to_string(setup.header.seed);
    const std::string settingsText = settings.dump();
    pid = fork();
    if (pid < 0) {
        close(sv[0]);
        close(sv[1]);
        return -1;
    }
    if (pid == 0) {
        close(sv[0]);
        if (!sim.empty()) {
            const int flags = fcntl(sv[1], F_GETFD);
            if (flags >= 0) fcntl(sv[1], F_SETFD, flags & ~FD_CLOEXEC);
            std::vector<char*> args = {const_cast<char*>(sim.c_str()), const_cast<char*>(fdText.c_str()),
                                       const_cast<char*>(setup.header.content.c_str()),
                                       const_cast<char*>(seedText.c_str()), const_cast<char*>(settingsText.c_str())};
            if (probe) args.push_back(const_cast<char*>("probe"));
            if (!probe && setup.keepTrace) args.push_back(const_cast<char*>("trace"));
            args.push_back(nullptr);
            execv(sim.c_str(), args.data());
            // No helper to be had: this process serves as it is.
        }
        ServeAsRoot(setup, sv[1], probe);
    }
    close(sv[1]);
    return sv[0];
}


}  // namespace

int SpawnRoot(const NodeSetup& setup, int& pid) { return SpawnWith(setup, pid, false); }
int SpawnLevelProbe(const NodeSetup& setup, int& pid) { return SpawnWith(setup, pid, true); }

}  // namespace app::solve
