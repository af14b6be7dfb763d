// Contents:
//   1. A node: the session, its input and what it watches
//   2. Running to the next stop, forking, writing the replay
//   3. Walks and tries: what a choice off the winner's path is worth
//   4. Random players
//   5. The first process's service
//
// The messages over the sockets are in app/solve_messages.cpp, spawning the first process in
// app/solve_spawn.cpp.

#include "app/solve_node.h"

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>

#include "app/input_script.h"
#include "app/invariants.h"
#include "app/random_player.h"
#include "app/session.h"
#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_screens.h"
#include "platform/backend/headless/virtual_clock.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/runtime/loop.h"
#include "platform/services/trace.h"

namespace app::solve {

// ---------------------------------------------------------------------------------------------------
// 1. A node: the session, its input and what it watches

namespace {

[[noreturn]] void Quit() { _exit(0); }

uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
uint64_t Bits(float f) {
    uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Tenths of a second of game time; the small slack keeps a frame that ends on a tenth inside it.
int32_t TickOf(double time) { return static_cast<int32_t>(std::floor(time / kTickSeconds + 1e-6)); }

class Node {
public:
    Node(const NodeSetup& setup, int channel)
        : setup_(setup),
          channel_(channel),
          session_(setup.options),
          clock_(1.0 / setup.options.fps),
          loop_(session_.engine(), clock_),
          record_(setup.header) {}

    // Starts the session (no frame run yet); Error reported and the process ends when it cannot start.
    void Start() {
        session_.OnTrace([this](const nlohmann::ordered_json& line) { Watch(line); });
        if (session_.Start()) Fail(NodeReport::Kind::Error, "the game could not start (see the messages above)");
        platform::Input::SetScreenSize(setup_.options.pictureWidth, setup_.options.pictureHeight);
        loop_.SetBeforeFrame([this] { return BeforeFrame(); });
        loop_.SetAfterFrame([this] {
            session_.EndFrame();
            if (checking_ && checker_.fault().empty()) checker_.AfterFrame();
        });
    }

    // Waits for commands until told to die (or the searcher goes away).
    [[noreturn]] void Serve() {
        for (;;) {
            NodeCommand command;
            if (!Receive(channel_, command)) Quit();
            switch (command.kind) {
                case NodeCommand::Kind::Die: Quit();
                case NodeCommand::Kind::Run: RunOn(command); break;
                case NodeCommand::Kind::Clone: Fork(Swipe::None, false); break;  // both wait here
                case NodeCommand::Kind::Write: Write(command); break;
                case NodeCommand::Kind::RandomRun: Fork(Swipe::None, true, command.seed); break;
                case NodeCommand::Kind::Play:
                    if (Fork(Swipe::None, false)) Play(command);
                    break;
                case NodeCommand::Kind::Walk:
                    if (Fork(Swipe::None, false)) Walk(command);
                    break;
                case NodeCommand::Kind::Try:
                    if (Fork(Swipe::None, false)) Try(command);
                    break;
            }
        }
    }

    // The level probe: how many templates the level manager lists, once the game scene is up.
    [[noreturn]] void ReportLevels() {
        for (int frame = 0; frame < 600; ++frame) {
            if (!session_.stuckOnLoading().empty()) Fail(NodeReport::Kind::Error, session_.stuckOnLoading());
            if (game::LevelManager* levels = game::LevelManager::Instance.Get()) {
                NodeReport r;
                r.kind = NodeReport::Kind::Levels;
                r.levels = static_cast<int32_t>(levels->levels.size());
                Send(channel_, r);
                Quit();
            }
            if (!loop_.Step()) break;
        }
        Fail(NodeReport::Kind::Error, "the game scene has no level manager");
    }

private:
    [[noreturn]] void Fail(NodeReport::Kind kind, const std::string& why) {
        NodeReport r = Snapshot(kind);
        std::snprintf(r.text, sizeof r.text, "%s", why.c_str());
        Send(channel_, r);
        Quit();
    }

    void Watch(const nlohmann::ordered_json& line) {
        if (setup_.keepTrace) traceLines_.push_back(platform::Trace::Text(line));
        checker_.OnTrace(line);
        const std::string ev = line.value("ev", "");
        if (ev == "state") {
            const std::string state = line.value("state", "");
            if (state == "Gameplay" && !started_) {
                started_ = true;
                playStart_ = line.value("t", 0.0);
            } else if (state == "Completed" && !failed_ && !won_) {
                won_ = true;
                completedAt_ = line.value("t", 0.0);
            } else if (state == "Failed" && !won_) {
                failed_ = true;
            }
        } else if (ev == "screen" && line.value("screen", "") == "complete" && !screenFrame_) {
            screenFrame_ = line.value("frame", 0L);
            reward_ = line.value("reward", 0);
            finalScore_ = line.value("score", 0);
            multiplier_ = line.value("multiplier", 0.0);
        } else if (ev == "scene" && line.value("name", "") != "Loading") {
            ++scenes_;
        }
    }

    // Every input goes in through here, so that the replay holds exactly what the run was given.
    bool BeforeFrame() {
        const long frame = loop_.framesRun() + 1;
        if (player_) {
            frameInput_.clear();
            const game::GameController* gc = game::GameController::Instance.Get();
            player_->Frame(frame, frameInput_, gc && gc->state != game::GameState::Idle);
            for (const ReplayEvent& e : frameInput_) {
                if (e.kind == ReplayEvent::Kind::Input) platform::Input::Push(e.input);
                if (e.kind == ReplayEvent::Kind::Button) PressButtonNamed(e.object, e.line);
            }
            return true;
        }
        while (!pending_.empty() && pending_.front().frame <= frame) {
            ReplayEvent e = pending_.front();
            pending_.pop_front();
            e.frame = frame;
            platform::Input::Push(e.input);
            record_.events.push_back(e);
        }
        return true;
    }

    // A gesture of the script's form ("0.5 tap", "swipe up"), its first event in frame `frame`.
    void Schedule(ScriptCommand::Kind kind, const char* argument, long frame) {
        ScriptCommand c;
        c.kind = kind;
        c.argument = argument;
        for (const ScriptInput& input :
             InputEventsFor(c, platform::Input::screenWidth(), platform::Input::screenHeight())) {
            ReplayEvent e;
            e.frame = frame + input.frame;
            e.input = input.event;
            auto at = std::upper_bound(pending_.begin(), pending_.end(), e.frame,
                                       [](long f, const ReplayEvent& p) { return f < p.frame; });
            pending_.insert(at, e);
        }
    }
    void MakeSwipe(Swipe swipe, long frame) {
        Schedule(ScriptCommand::Kind::Swipe, swipe == Swipe::Up ? "up" : "down", frame);
        ++swipes_;
    }

    NodeReport Snapshot(NodeReport::Kind kind) {
        NodeReport r;
        r.kind = kind;
        platform::Engine& engine = session_.engine();
        r.time = engine.time();
        r.simulated = engine.time() - releasedAt_;
        r.start = playStart_;
        r.swipes = swipes_;
        r.tick = TickOf(engine.time());
        r.frame = static_cast<int32_t>(loop_.framesRun() + 1);
        r.reward = reward_;
        r.finalScore = finalScore_;
        r.multiplier = multiplier_;
        r.seconds = completedAt_ - playStart_;
        if (game::PlayerController* runner = game::PlayerController::Instance.Get()) {
            const game::RunnerMotion& m = runner->motion();
            r.crowd = runner->GetAllyCount();
            r.score = runner->crowd().score;
            r.z = runner->transform()->position().z;
            const platform::GameObject* platform = m.currentPlatform.Get();
            r.face = Mix(platform ? platform->handle().index : 0u, m.isAbovePlatform ? 1u : 2u);
            uint64_t h = Mix(r.face, static_cast<uint64_t>(r.crowd));
            h = Mix(h, static_cast<uint64_t>(static_cast<uint32_t>(r.score)));
            h = Mix(h, Bits(r.z));
            if (const platform::GameObject* body = m.character.Get()) h = Mix(h, Bits(body->transform()->position().y));
            h = Mix(h, (m.switchingPos ? 1u : 0u) | (m.obstacleFreeze ? 2u : 0u) | (m.obstacleWallHit ? 4u : 0u) |
                           (m.finishLineReached ? 8u : 0u) | (m.walkingBack() ? 16u : 0u));
            h = Mix(h, std::hash<std::string>{}(runner->crowd().color));
            r.signature = h;
        }
        return r;
    }

    // ---------------------------------------------------------------------------------------------------
    // 2. Running to the next stop, forking, writing the replay

    void RunOn(const NodeCommand& command) {
        // The copies first, from this very state; each makes its swipe, this one goes on without.
        for (int i = 0; i < command.forks && i < 2; ++i)
            if (Fork(command.fork[i], false)) return;  // the copy waits to be told to run
        if (command.endAfterForks) {
            Send(channel_, Snapshot(NodeReport::Kind::Forked));
            Quit();
        }
        RunToStop();
    }

    // A copy of this process with its own socket to the searcher, which gets the socket in a Child
    // report. The copy makes `swipe`, then waits to be told to run (or, a random player, runs at once).
    // True in the copy.
    bool Fork(Swipe swipe, bool randomPlayer, uint32_t seed = 0) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
            Fail(NodeReport::Kind::Error, fmt::format("no socket for a copy: {}", std::strerror(errno)));
        const pid_t pid = fork();
        if (pid < 0) Fail(NodeReport::Kind::Error, fmt::format("no process for a copy: {}", std::strerror(errno)));
        if (pid == 0) {
            close(channel_);
            close(sv[0]);
            channel_ = sv[1];
            // The search's runs are not checked (the checks cost half a run); the winning input is played
            // again, checked, before it is written (Play).
            checking_ = false;
            if (randomPlayer) {
                // The share of wins is all a random player is for here (the soak is where random play is
                // checked).
                player_ = std::make_unique<RandomPlayer>(seed, nullptr);
                PlayRandom();
            }
            if (swipe != Swipe::None) {
                MakeSwipe(swipe, loop_.framesRun() + 1);
                lastTick_ += kSwipeTicks - 1;
            }
            return true;
        }
        close(sv[1]);
        NodeReport child;
        child.kind = NodeReport::Kind::Child;
        Send(channel_, child, sv[0]);
        close(sv[0]);
        return false;
    }

    // Runs frames until the next decision point or the end of the run, reports it, and returns (to wait
    // for the next command), except after a loss, which ends the process.
    void RunToStop() {
        platform::Engine& engine = session_.engine();
        releasedAt_ = engine.time();
        if (!tapped_) {
            // The start screen's tap, as a script's "0.5 tap" gives it.
            tapped_ = true;
            Schedule(ScriptCommand::Kind::Tap, "", std::lround(0.5 * setup_.options.fps) + 1);
        }
        const long unscaledCap = std::lround((setup_.maxPlaySeconds + 60.0) * setup_.options.fps);
        for (;;) {
            // A given swipe starts where the search made it: between the same two frames, after the
            // tutorial's answer was looked for there.
            if (!checks_.empty() && AtCheck()) return;
            while (!holding_ && !script_.empty() && script_.front().first <= loop_.framesRun() + 1) {
                MakeSwipe(script_.front().second, loop_.framesRun() + 1);
                script_.pop_front();
            }
            if (!loop_.Step()) Fail(NodeReport::Kind::Error, "the run ended of itself");
            if (!session_.stuckOnLoading().empty()) Fail(NodeReport::Kind::Error, session_.stuckOnLoading());
            if (!checker_.fault().empty())
                Fail(NodeReport::Kind::Broken, fmt::format("frame {}: {}", loop_.framesRun(), checker_.fault()));
            if (failed_) {
                Send(channel_, Snapshot(NodeReport::Kind::Lost));
                Quit();
            }
            if (won_) {
                // The replay runs on until the level-complete screen has shown, and a little after.
                if (screenFrame_ && loop_.framesRun() >= screenFrame_ + setup_.options.fps) {
                    Send(channel_, Snapshot(NodeReport::Kind::Won));
                    return;
                }
                // A try is over once its reward is known.
                if (screenFrame_ && trying_) {
                    Send(channel_, Snapshot(NodeReport::Kind::Won));
                    Quit();
                }
                continue;
            }
            if (loop_.framesRun() > unscaledCap || (started_ && engine.time() - playStart_ > PlayLimit())) {
                NodeReport r = Snapshot(NodeReport::Kind::Lost);
                std::snprintf(r.text, sizeof r.text, "still in play after %.0f s", PlayLimit());
                Send(channel_, r);
                Quit();
            }
            const game::GameController* gc = game::GameController::Instance.Get();
            if (!gc || gc->state != game::GameState::Gameplay || !pending_.empty()) continue;
            if (AnswerTutorial()) continue;
            if (holding_) Undo();
            if (scripted_) continue;
            const int32_t tick = TickOf(engine.time());
            if (tick <= lastTick_) continue;
            game::PlayerController* runner = game::PlayerController::Instance.Get();
            if (!runner) continue;
            if (Quiet(*runner)) continue;
            const bool up = runner->motion().SwipeWouldSwitch(true);
            const bool down = runner->motion().SwipeWouldSwitch(false);
            if (!up && !down) continue;
            lastTick_ = tick;
            NodeReport r = Snapshot(NodeReport::Kind::Decision);
            r.canUp = up;
            r.canDown = down;
            Send(channel_, r);
            return;
        }
    }

    // Nothing the crowd could meet lies within its reach: no collider other than the crowd's own between
    // its last member and where the leader will be once a switch (and half a second more) is over, save
    // platforms that run through all of that stretch. A swipe now and one a tick later then end in the
    // same state, so the search need not stop here: it stops at the first tick something comes in reach.
    bool Quiet(game::PlayerController& runner) {
        const game::RunnerMotion& m = runner.motion();
        const platform::Transform* crowd = runner.transform();
        float front = crowd->position().z, back = front;
        for (const auto& member : runner.crowd().allyChars)
            if (const game::AllyCharController* a = member.Get()) {
                const float z = a->transform()->position().z;
                front = std::max(front, z);
                back = std::min(back, z);
            }
        const float from = back - kQuietMargin;
        const float to = front + m.forwardSpeed * (m.switchAnimTime + kQuietSlackSeconds) + kQuietMargin;
        for (platform::Collider* c : session_.engine().ActiveScene().FindObjectsOfType<platform::Collider>(false)) {
            if (!c->enabled() || c->transform()->IsChildOf(crowd)) continue;
            const platform::Bounds b = c->bounds();
            const float lo = b.center.z - b.extents.z, hi = b.center.z + b.extents.z;
            if (hi < from || lo > to) continue;
            const bool platform = platform::InMask(m.platformLayer, c->gameObject()->layer());
            if (platform && lo < from && hi > to) continue;
            return false;
        }
        return true;
    }
    static constexpr float kQuietMargin = 1.0f;
    static constexpr float kQuietSlackSeconds = 0.5f;

    // How long a run may play before it counts as lost: twice the time the runner takes to the finish line
    // at its speed when play began (a runner stuck at a blocker that keeps throwing it back is not winning),
    // and never more than the set-up's limit.
    double PlayLimit() {
        if (playLimit_ > 0.0) return playLimit_;
        playLimit_ = setup_.maxPlaySeconds;
        const game::GameController* gc = game::GameController::Instance.Get();
        const game::LevelDetailScript* level = gc ? gc->currentLevelInfo.Get() : nullptr;
        const game::PlayerController* runner = game::PlayerController::Instance.Get();
        if (level && level->finishLine && runner && runner->motion().forwardSpeed > 0.0f) {
            const double toFinish = (level->finishLine->transform()->position().z - runner->transform()->position().z) /
                                    runner->motion().forwardSpeed;
            playLimit_ = std::min(playLimit_, 2.0 * std::max(toFinish, 0.0) + kPlaySlackSeconds);
        }
        return playLimit_;
    }
    static constexpr double kPlaySlackSeconds = 20.0;

    // The winning input again, from frame 0 and checked after every frame: the swipes at their frames,
    // the start tap and the tutorial's answers as the search made them; reports the end and, after a
    // win, waits (to write its replay).
    void Play(const NodeCommand& command) {
        checking_ = true;
        scripted_ = true;
        for (int i = 0; i < command.swipes && i < NodeCommand::kMostSwipes; ++i)
            script_.emplace_back(command.swipeFrame[i], command.swipeDir[i]);
        RunToStop();
    }

    // A tutorial step holds time still until its swipe: make it 0.2 s (unscaled) after the prompt, as a
    // player reading it would. Not a decision: only that swipe lets the run go on.
    bool AnswerTutorial() {
        const game::GameController* gc = game::GameController::Instance.Get();
        const game::LevelScreens* ui = gc ? gc->uiManager.Get() : nullptr;
        game::PlayerController* runner = game::PlayerController::Instance.Get();
        if (!ui || !runner || !ui->SlideTutorialWaiting()) return false;
        const game::RunnerMotion& m = runner->motion();
        if (!m.swipeUpTut && !m.swipeDownTut) return false;
        MakeSwipe(m.swipeUpTut ? Swipe::Up : Swipe::Down,
                  loop_.framesRun() + 1 + std::lround(0.2 * setup_.options.fps));
        return true;
    }

    void Write(const NodeCommand& command) {
        record_.frames = loop_.framesRun();
        record_.seconds = static_cast<double>(record_.frames) / setup_.options.fps;
        std::string error;
        NodeReport r = Snapshot(NodeReport::Kind::Written);
        if (!SaveReplay(command.replayPath, record_, error)) {
            r.kind = NodeReport::Kind::Error;
            std::snprintf(r.text, sizeof r.text, "%s", error.c_str());
        } else if (command.tracePath[0]) {
            // The trace a replay of it writes ends with the run's end line.
            if (!traceEnded_) platform::Trace::Emit("end");
            traceEnded_ = true;
            std::ofstream trace(command.tracePath, std::ios::binary | std::ios::trunc);
            for (const std::string& line : traceLines_) trace << line << '\n';
            trace.flush();
            if (!trace) {
                r.kind = NodeReport::Kind::Error;
                std::snprintf(r.text, sizeof r.text, "%s", "could not write the trace file");
            }
        }
        Send(channel_, r);
    }

    // ---------------------------------------------------------------------------------------------------
    // 3. Walks and tries: what a choice off the winner's path is worth

    // The winner's input again, unchecked, from frame 0: it stops at the marked decision points of the
    // winner's path, where the searcher forks copies that make the other choices (Run) and tries them.
    void Walk(const NodeCommand& command) {
        scripted_ = true;
        for (int i = 0; i < command.swipes && i < NodeCommand::kMostSwipes; ++i)
            script_.emplace_back(command.swipeFrame[i], command.swipeDir[i]);
        for (int i = 0; i < command.checks && i < NodeCommand::kMostChecks; ++i)
            checks_.push_back({command.checkFrame[i], command.checkSignature[i], command.checkStop[i] != 0});
        RunToStop();
    }

    // One try of a choice made at a walk's stop: the winner's swipes up to that frame are dropped (the
    // choice stands in their place), the rest as the repair says; it runs to its end, or until it is back
    // in the winner's state at one of the winner's decision points, with the winner's input still to come.
    void Try(const NodeCommand& command) {
        trying_ = true;
        DropScriptTo(command.tryFrame);
        divergedUntil_ = command.tryFrame;
        if (command.repair == NodeCommand::Repair::Back) {
            holding_ = true;
            undo_ = command.undo;
            undoTick_ = command.undoTick;
        } else if (command.repair == NodeCommand::Repair::Early && !script_.empty()) {
            divergedUntil_ = static_cast<int32_t>(script_.front().first);
            script_.pop_front();
        }
        RunToStop();
    }

    void DropScriptTo(long frame) {
        while (!script_.empty() && script_.front().first <= frame) script_.pop_front();
    }

    // At a check: a walk stops there if it is marked; a try that is in the winner's state there, with the
    // same input to come, ends as the winner does and says so.
    bool AtCheck() {
        const long frame = loop_.framesRun() + 1;
        while (!checks_.empty() && checks_.front().frame < frame) checks_.pop_front();
        if (checks_.empty() || checks_.front().frame != frame) return false;
        const Check check = checks_.front();
        checks_.pop_front();
        if (!trying_) {
            if (check.stop) Send(channel_, Snapshot(NodeReport::Kind::Decision));
            return check.stop;
        }
        if (holding_ || frame <= divergedUntil_ || !pending_.empty()) return false;
        const NodeReport r = Snapshot(NodeReport::Kind::Rejoined);
        if (r.signature != check.signature) return false;
        Send(channel_, r);
        Quit();
    }

    // Back: the undoing swipe at the first tick it would switch; the winner's swipes after it follow.
    void Undo() {
        game::PlayerController* runner = game::PlayerController::Instance.Get();
        if (TickOf(session_.engine().time()) < undoTick_ || !runner ||
            !runner->motion().SwipeWouldSwitch(undo_ == Swipe::Up))
            return;
        const long frame = loop_.framesRun() + 1;
        MakeSwipe(undo_, frame);
        holding_ = false;
        divergedUntil_ = static_cast<int32_t>(frame);
        DropScriptTo(frame);
    }

    // ---------------------------------------------------------------------------------------------------
    // 4. Random players

    // The soak's random player from frame 1 until the level is won, lost or left, or the soak's longest run.
    [[noreturn]] void PlayRandom() {
        const long frames = std::lround(setup_.randomMaxSeconds * setup_.options.fps);
        while (loop_.framesRun() < frames && !won_ && !failed_ && scenes_ < 2) {
            if (!loop_.Step() || !session_.stuckOnLoading().empty()) break;
            if (!checker_.fault().empty())
                Fail(NodeReport::Kind::Broken, fmt::format("a random player, frame {}: {}", loop_.framesRun(),
                                                           checker_.fault()));
        }
        NodeReport r = Snapshot(won_ ? NodeReport::Kind::Won : NodeReport::Kind::Lost);
        Send(channel_, r);
        Quit();
    }

    const NodeSetup& setup_;
    int channel_;
    GameSession session_;
    InvariantChecker checker_;
    platform::backend::VirtualClock clock_;
    platform::Loop loop_;
    Replay record_;
    std::deque<ReplayEvent> pending_;  // in frame order
    std::unique_ptr<RandomPlayer> player_;
    std::vector<ReplayEvent> frameInput_;
    std::vector<std::string> traceLines_;  // with keepTrace: the run's trace so far
    bool checking_ = true;
    bool scripted_ = false;  // Play: the input is given, nothing is decided
    std::deque<std::pair<long, Swipe>> script_;  // Play: the swipes still to make, by frame
    bool tapped_ = false, started_ = false, won_ = false, failed_ = false, traceEnded_ = false;
    double playStart_ = 0.0, completedAt_ = 0.0, releasedAt_ = 0.0;
    long screenFrame_ = 0;
    int reward_ = 0, finalScore_ = 0, swipes_ = 0, scenes_ = 0;
    double multiplier_ = 0.0;
    double playLimit_ = 0.0;
    int32_t lastTick_ = -1;
    struct Check {
        long frame;
        uint64_t signature;
        bool stop;
    };
    std::deque<Check> checks_;  // Walk: the winner's decision points still to come
    bool trying_ = false;       // Try: ends at its reward, or back on the winner's line
    bool holding_ = false;      // Try, Back: the winner's swipes wait until the choice is undone
    Swipe undo_ = Swipe::None;
    int32_t undoTick_ = 0;
    int32_t divergedUntil_ = 0;  // Try: its input differs from the winner's up to this frame
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// 5. The first process's service

void ServeAsRoot(const NodeSetup& setup, int channel, bool probe) {
    PrepareProcess();
    // Lives to the end of the process, which never returns from here. The set-up is kept with it.
    const NodeSetup* kept = new NodeSetup(setup);
    Node* node = new Node(*kept, channel);
    node->Start();
    if (probe) node->ReportLevels();
    node->Serve();
}

}  // namespace app::solve
