// The messages the searcher and its node processes trade (one struct a packet, a copy's socket passed
// with a Child report), and the set-up every node of a level starts from (app/solve_node.h).

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "app/solve_node.h"

namespace app::solve {

namespace {

// Sends the struct's raw bytes as one packet, so both ends must share the same layout of T. A
// negative passFd sends no descriptor; otherwise the receiver gets its own duplicate and the
// caller still has to close passFd, as Node::Fork does.
template <class T>
bool SendPacket(int fd, const T& value, int passFd) {
    // iovec has no const form; sendmsg only reads the buffer.
    iovec io{const_cast<T*>(&value), sizeof(T)};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    // Aligned because the CMSG macros access this buffer through cmsghdr pointers.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (passFd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
    }
    for (;;) {
        // Without MSG_NOSIGNAL, writing to a socket whose other end has closed would raise SIGPIPE
        // and end the process; here it returns false.
        ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(sizeof(T))) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

// False on an error, a packet of another size, or a closed peer (recvmsg gives 0), which is how
// Node::Serve learns that the searcher has gone.
template <class T>
bool ReceivePacket(int fd, T& value, int* receivedFd) {
    if (receivedFd) *receivedFd = -1;
    iovec io{&value, sizeof(T)};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    for (;;) {
        ssize_t n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR) continue;
        if (n != static_cast<ssize_t>(sizeof(T))) return false;
        break;
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
        int passed = -1;
        std::memcpy(&passed, CMSG_DATA(c), sizeof(int));
        // The caller now owns the descriptor; with nowhere to put it, it is closed so that it does
        // not leak.
        if (receivedFd)
            *receivedFd = passed;
        else
            close(passed);
    }
    return true;
}

}  // namespace

bool Send(int fd, const NodeCommand& command) { return SendPacket(fd, command, -1); }
bool Send(int fd, const NodeReport& report, int passFd) { return SendPacket(fd, report, passFd); }
bool Receive(int fd, NodeReport& report, int& receivedFd) { return ReceivePacket(fd, report, &receivedFd); }
bool Receive(int fd, NodeCommand& command) { return ReceivePacket(fd, command, nullptr); }

NodeSetup SetupFor(const std::string& contentDir, const std::map<std::string, int>& settings, uint32_t seed) {
    Options given;
    given.headless = true;
    given.seed = seed;
    given.contentDir = contentDir;
    given.startSettings = settings;
    std::map<std::string, int, std::less<>> stored(settings.begin(), settings.end());
    NodeSetup setup;
    setup.header = ReplayOf(given, stored);
    // The bot's runs are watched by the soak's invariants, and so are their replays.
    setup.header.checks = true;
    std::string error;
    setup.options.headless = true;
    // The options are filled from the header, not from `given`, because Node records its replay
    // under this same header: the run and its replay then start alike. The header must be complete
    // by this point.
    ApplyReplay(setup.header, setup.options, error);
    return setup;
}

}  // namespace app::solve
