// The simulating side of `flipcrowd solve`: processes that each play one line of the search on the real
// game (the same session, scene, components and fixed step as `flipcrowd --headless --replay`), and the
// messages they trade with the searching process over a socket each.
//
// A node process runs its session until it comes to a decision point (a tenth of a second of game time
// since its last one, in play, with no gesture under way, and a swipe up or down that would start a
// switch), a win (run on until the level-complete screen has shown), a loss, or a broken invariant; it
// reports there and waits. Told to run on, it first forks one copy of itself for each swipe it is given
// (the copy makes that swipe; its socket goes to the searcher with the copy's report), then carries on
// without a swipe itself. Forking copies the whole engine state, so every copy is exactly the run its
// input describes, and the winner writes its own replay. Linux only (fork, passing sockets); the web build
// has no `solve`.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/options.h"
#include "app/replay.h"

namespace app::solve {

enum class Swipe : int8_t { None = 0, Up = 1, Down = 2 };

// Game time is cut into ticks of a tenth of a second; a node decides at most once a tick.
inline constexpr double kTickSeconds = 0.1;
// A copy that swipes makes no decision for this many ticks after the tick it swiped in: its switch is
// under way (a swipe then does nothing), and the search may choose the ticks in between without it.
inline constexpr int32_t kSwipeTicks = 4;

struct NodeReport {
    // Rejoined: a try came back to the winner's state at one of its decision points (so it ends as the
    // winner does). Forked: a walk made its last copies and ended.
    enum class Kind : int32_t { Decision, Won, Lost, Broken, Error, Written, Child, Levels, Rejoined, Forked };
    Kind kind = Kind::Error;
    int32_t tick = 0;         // Decision: the tick it stopped in
    int32_t frame = 0;        // Decision: the frame a swipe made now begins in
    double time = 0.0;        // game time
    double simulated = 0.0;   // game seconds run since it was last told to run
    double start = 0.0;       // game time at which play began (the start tap took effect)
    int32_t crowd = 0, score = 0, swipes = 0;
    float z = 0.0f;           // how far the runner has come
    uint64_t signature = 0;   // the state the search compares, hashed: equal means the same for planning
    uint64_t face = 0;        // the face the body runs on (platform and side)
    uint8_t canUp = 0, canDown = 0;
    // Won: the level-complete screen's reward, the final tile's multiplier, the score, the game seconds
    // from the start tap to Completed.
    int32_t reward = 0, finalScore = 0;
    double multiplier = 0.0, seconds = 0.0;
    int32_t levels = 0;       // Levels: how many level templates the game scene lists
    char text[512] = {};      // Broken, Error: why
};

struct NodeCommand {
    enum class Kind : int32_t { Run, Clone, Write, RandomRun, Play, Die, Walk, Try };
    // How a try goes on from the choice it made (Try): with the winner's later swipes as they are; with
    // the swipe that undoes the choice, at the first tick after it where that swipe would switch, then the
    // winner's swipes after that; or with the choice in place of the winner's next swipe, made early.
    enum class Repair : int32_t { Keep, Back, Early };
    static constexpr int kMostSwipes = 1024;
    static constexpr int kMostChecks = 1024;
    Kind kind = Kind::Die;
    int32_t forks = 0;              // Run: how many copies to fork, each making the swipe in `fork`
    Swipe fork[2] = {Swipe::None, Swipe::None};
    uint8_t endAfterForks = 0;      // Run: then report Forked and end, rather than run on
    uint32_t seed = 0;              // RandomRun: the random player's seed
    // Play: a copy plays these swipes, each beginning in its frame, checked by the invariants, to the end.
    // Walk: a copy plays them unchecked, stopping (a Decision report) at each check marked `checkStop`.
    int32_t swipes = 0;
    int32_t swipeFrame[kMostSwipes] = {};
    Swipe swipeDir[kMostSwipes] = {};
    // Walk: the winner's decision points (the frame a swipe made there begins in, the state's signature),
    // in order; the walk's tries end at the first of them they come back to.
    int32_t checks = 0;
    int32_t checkFrame[kMostChecks] = {};
    uint64_t checkSignature[kMostChecks] = {};
    uint8_t checkStop[kMostChecks] = {};
    // Try, sent to a copy that has made its choice at a stop of a walk (frame `tryFrame`): a copy of it
    // drops the winner's swipes up to that frame and plays on as `repair` says, to its end.
    Repair repair = Repair::Keep;
    int32_t tryFrame = 0;
    Swipe undo = Swipe::None;   // Back: the swipe that undoes the choice
    int32_t undoTick = 0;       // Back: not before this tick
    char replayPath[2048] = {};     // Write
    char tracePath[2048] = {};      // Write: the trace the search saw ("" for none)
};

// What every node of one level starts from.
struct NodeSetup {
    Options options;  // as the replay will run: seed, frame rate, screen, content, settings in memory
    Replay header;    // the replay's header; its events are the node's input
    // A run still in play after this many game seconds counts as lost.
    double maxPlaySeconds = 600.0;
    // Random players: a run ends after this many unscaled seconds (the soak's default).
    double randomMaxSeconds = 90.0;
    // Each run keeps its trace lines, so the winner can write the trace it saw (tests compare it with the
    // replay's).
    bool keepTrace = false;
};

// The options and replay header of a level's runs from these stored settings.
NodeSetup SetupFor(const std::string& contentDir, const std::map<std::string, int>& settings, uint32_t seed);

// The first node, in a process of its own (flipcrowd-sim's main): starts the session and serves the
// searcher on `channel`; with `probe`, reports the level count instead and ends.
[[noreturn]] void ServeAsRoot(const NodeSetup& setup, int channel, bool probe);

// The process-wide set-up a headless replay makes before its session (ServeAsRoot makes it first).
void PrepareProcess();

// Forks a node process that starts the session and waits at frame 0 for commands on its end of a socket
// pair; returns the searcher's end (and the pid), or -1 when no process could be made.
int SpawnRoot(const NodeSetup& setup, int& pid);

// Forks a process that loads the game scene and reports (kind Levels) how many level templates it lists,
// or Error with why; returns the searcher's end of its socket, or -1.
int SpawnLevelProbe(const NodeSetup& setup, int& pid);

// Messages: one struct a packet; a Child report carries the copy's socket.
bool Send(int fd, const NodeCommand& command);
bool Send(int fd, const NodeReport& report, int passFd = -1);
// False on end of file or a broken socket; `receivedFd` is the passed socket, or -1.
bool Receive(int fd, NodeReport& report, int& receivedFd);
bool Receive(int fd, NodeCommand& command);

}  // namespace app::solve
