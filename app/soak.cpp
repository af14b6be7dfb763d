#include "app/soak.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <ostream>
#include <random>
#include <unordered_set>

#include "app/headless.h"
#include "app/input_script.h"
#include "app/replay.h"
#include "app/session.h"
#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/finish/bonus_tile.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/runner/marker_manager.h"
#include "game/util/data_strings.h"
#include "platform/backend/headless/virtual_clock.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/runtime/loop.h"
#include "platform/services/app.h"
#include "platform/services/haptics.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"

namespace app {

namespace fs = std::filesystem;
using game::GameState;

// ---------------------------------------------------------------------------------------------------
// The checker

bool InvariantChecker::Allowed(GameState from, GameState to) {
    switch (to) {
        case GameState::Gameplay:
            return from == GameState::Idle;
        case GameState::Completed:
            return from == GameState::Gameplay || from == GameState::Failed;
        case GameState::Failed:
            return from == GameState::Gameplay || from == GameState::Completed;
        case GameState::Idle:
            return false;  // only a scene load starts a session again
    }
    return false;
}

void InvariantChecker::OnTrace(const nlohmann::ordered_json& line) {
    const std::string ev = line.value("ev", "");
    if (ev == "scene") {
        state_ = GameState::Idle;
        run_ = Run();
    } else if (ev == "state") {
        const std::string name = line.value("state", "");
        GameState next = GameState::Idle;
        bool known = false;
        for (const auto& [value, text] : platform::EnumNames<GameState>::values)
            if (name == text) {
                next = value;
                known = true;
            }
        if (!known) {
            Fail(fmt::format("session state: the trace names an unknown state '{}'", name));
            return;
        }
        if (!Allowed(state_, next))
            Fail(fmt::format("session state: moved from {} to {}, which a session never does", GameStateName(state_),
                             name));
        state_ = next;
        // Taken as the session moves, before the run's first step has moved anything.
        if (next == GameState::Gameplay && !run_.started) StartRun();
    } else if (ev == "log" && line.value("level", "") == "error") {
        Fail("error logged: " + line.value("msg", ""));
    }
}

std::string InvariantChecker::CheckRoster(const game::PlayerController& player) {
    std::unordered_set<const game::AllyCharController*> seen;
    for (size_t i = 0; i < player.crowd().allyChars.size(); ++i) {
        const game::AllyCharController* member = player.crowd().allyChars[i].Get();
        if (member && !seen.insert(member).second)
            return fmt::format("roster: {} is in the crowd twice (again at entry {} of {})", member->name(), i,
                               player.crowd().allyChars.size());
    }
    return "";
}

std::string InvariantChecker::CheckCountLabel(const game::PlayerController& player) {
    const platform::Text* label = player.crowd().playerCount.Get();
    if (!label || player.crowd().allyChars.empty() || platform::Tweens::IsTweening(label)) return "";
    int shown = 0;
    const std::string& text = label->text;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), shown);
    if (ec != std::errc() || end != text.data() + text.size() || shown != player.GetAllyCount())
        return fmt::format("count label: it reads '{}' while the crowd has {} members", text, player.GetAllyCount());
    return "";
}

std::string InvariantChecker::CheckBalance() {
    const int money = platform::Settings::GetInt(game::DataStrings::money, game::DataDefaults::Money);
    if (money < 0) return fmt::format("balance: the stored {} is {}", game::DataStrings::money, money);
    return "";
}

std::string InvariantChecker::CheckTrail(const game::MarkerManager& trail) {
    constexpr int kMostMarks = game::MarkerTrail::kCutAt - 1;
    if (trail.markerList.size() > kMostMarks)
        return fmt::format("trail: {} holds {} marks (at most {})", trail.name(), trail.markerList.size(), kMostMarks);
    return "";
}

std::string InvariantChecker::CheckTrails(platform::Scene& scene) {
    for (const game::MarkerManager* trail : scene.FindObjectsOfType<game::MarkerManager>(true))
        if (std::string fault = CheckTrail(*trail); !fault.empty()) return fault;
    return "";
}

namespace {

// A place for a fault text: one decimal more than the checks' slack.
std::string At(const glm::vec3& p) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z); }

const game::AllyCharController* Leader(const game::PlayerController& player) {
    return player.crowd().allyChars.empty() ? nullptr : player.crowd().allyChars[0].Get();
}

glm::vec3 MiddleOf(const platform::Transform& t) { return t.position() + t.up() * InvariantChecker::kLeaderMiddle; }

// Farther than any level reaches, in every direction.
constexpr float kWholeLevel = 1.0e4f;

// The solid colliders of the runner's platform layer whose boxes reach within `reach` of z.
std::vector<platform::Collider*> PlatformsAround(const game::PlayerController& player, float z, float reach) {
    std::vector<platform::Collider*> found;
    platform::Physics::OverlapBox({0.0f, 0.0f, z}, {kWholeLevel, kWholeLevel, reach}, player.motion().platformLayer, found,
                                  platform::QueryTriggerInteraction::Ignore);
    return found;
}

// Whether the player would see this platform: some mesh of it is switched on and drawn opaque.
bool Opaque(const platform::Collider& platformCollider) {
    std::vector<platform::MeshRenderer*> meshes;
    platformCollider.gameObject()->GetComponentsInChildren<platform::MeshRenderer>(meshes, false);
    for (const platform::MeshRenderer* mesh : meshes)
        if (mesh->enabled() && !mesh->sharedMaterial()->transparent()) return true;
    return false;
}

}  // namespace

std::string InvariantChecker::CheckLeaderOnBody(const game::PlayerController& player, const glm::vec3& rest,
                                                double settledFor) {
    const game::AllyCharController* leader = Leader(player);
    const platform::GameObject* body = player.motion().character.Get();
    if (!leader || leader != player.crowd().mainChar.Get() || !body || settledFor < kSettleSeconds) return "";
    const platform::Transform* t = leader->transform();
    const glm::vec3 place = body->transform()->InverseTransformPoint(t->position());
    if (glm::length(place - rest) > kRestSlack)
        return fmt::format(
            "leader on body: {} stands at {} on {}, {:.2f} from its place {} there, {:.2f} s after the last switch "
            "or knock-back",
            leader->name(), At(place), body->name, glm::length(place - rest), At(rest), settledFor);
    const float up = t->up().y;
    if (player.motion().isAbovePlatform ? up <= 0.0f : up >= 0.0f)
        return fmt::format(
            "leader on body: {} runs {} (its up {:.2f} in y) while the body runs {}, {:.2f} s after the "
            "last switch or knock-back",
            leader->name(), up > 0.0f ? "upright" : "upside down", up,
            player.motion().isAbovePlatform ? "upright on a top face" : "upside down under a platform", settledFor);
    return "";
}

std::string InvariantChecker::CheckOnTrack(const game::PlayerController& player, double settledFor) {
    const game::AllyCharController* leader = Leader(player);
    if (!leader) return "";
    const glm::vec3 p = leader->transform()->position();
    if (!(std::abs(p.x) <= kTrackHalfWidth + kTrackSlack))
        return fmt::format("on the track: {} is at {}, off the side of the track (|x| at most {})", leader->name(),
                           At(p), kTrackHalfWidth);
    if (settledFor < kSettleSeconds) {
        // Between two faces: nowhere above the highest face of the level or below its lowest.
        float low = std::numeric_limits<float>::infinity(), high = -low;
        for (const platform::Collider* c : PlatformsAround(player, p.z, kWholeLevel)) {
            low = std::min(low, c->bounds().min().y);
            high = std::max(high, c->bounds().max().y);
        }
        if (!(p.y >= low - kFaceSlack && p.y <= high + kFaceSlack))
            return fmt::format(
                "on the track: {} is at {} while it switches or is knocked back, outside the level's "
                "faces ({:.2f} to {:.2f})",
                leader->name(), At(p), low, high);
        return "";
    }
    std::string faces;
    for (const platform::Collider* c : PlatformsAround(player, p.z, kFaceSlack)) {
        const platform::Bounds b = c->bounds();
        if (std::abs(p.y - b.max().y) <= kFaceSlack || std::abs(p.y - b.min().y) <= kFaceSlack) return "";
        faces += fmt::format("{}{} {:.2f} and {:.2f}", faces.empty() ? "" : ", ", c->name(), b.max().y, b.min().y);
    }
    if (faces.empty())
        return fmt::format("on the track: {} at {} has no platform above or below it", leader->name(), At(p));
    return fmt::format("on the track: {} at {} is at no face of the platforms there ({})", leader->name(), At(p),
                       faces);
}

std::string InvariantChecker::CheckLevelEnds(const game::PlayerController& player, GameState state,
                                             const LevelEnd& end) {
    if (state != GameState::Gameplay) return "";
    const float z = player.transform()->position().z;
    constexpr float kPastLastTile = 10.0f;
    if (z > end.lastTileZ + kPastLastTile)
        return fmt::format(
            "every level ends: the runner is at z {:.2f}, {:.2f} past the last bonus tile, and the run "
            "has neither completed nor failed",
            z, z - end.lastTileZ);
    constexpr double kKnockbackGrace = 5.0;
    if (end.playedSeconds >= end.longestSeconds && end.sinceKnockback >= kKnockbackGrace)
        return fmt::format(
            "every level ends: the run has played {:.1f} s (a run takes at most {:.1f}) and is still in "
            "Gameplay at z {:.2f}",
            end.playedSeconds, end.longestSeconds, z);
    return "";
}

std::string InvariantChecker::CheckLeaderInPicture(const game::PlayerController& player, const platform::Camera& camera,
                                                   glm::vec2 screen) {
    const game::AllyCharController* leader = Leader(player);
    if (!leader || !(screen.x > 0.0f && screen.y > 0.0f)) return "";
    const glm::vec3 middle = MiddleOf(*leader->transform());
    // Some of it shows while its feet or its middle do: a climb around the edge of the track takes the
    // middle out to the picture's side.
    auto inView = [&](const glm::vec3& p) {
        const glm::vec3 s = camera.WorldToScreenPoint(p, screen);
        return s.z >= camera.nearClipPlane && s.z <= camera.farClipPlane && s.x >= 0.0f && s.x <= screen.x &&
               s.y >= 0.0f && s.y <= screen.y;
    };
    if (!inView(middle) && !inView(leader->transform()->position())) {
        const glm::vec3 s = camera.WorldToScreenPoint(middle, screen);
        return fmt::format(
            "the leader is in the picture: {} at {} falls outside {}'s view, its middle at ({:.0f}, {:.0f}) px of "
            "{:.0f}x{:.0f}, {:.2f} in front",
            leader->name(), At(leader->transform()->position()), camera.name(), s.x, s.y, screen.x, screen.y, s.z);
    }
    const glm::vec3 from = camera.transform()->position();
    const glm::vec3 way = middle - from;
    const float length = glm::length(way);
    if (length < 0.2f) return "";
    std::vector<platform::RaycastHit> hits;
    // Short of the middle by a little: a leader turned on its side in a switch has its middle on the face.
    constexpr float kShort = 0.1f;
    platform::Physics::BoxCastAll(from, glm::vec3(1e-3f), way / length, length - kShort, player.motion().platformLayer, hits,
                                  platform::QueryTriggerInteraction::Ignore);
    // A camera inside a platform sees none of it: its faces all look away and are not drawn.
    for (const platform::RaycastHit& hit : hits)
        if (hit.distance > 0.0f && Opaque(*hit.collider))
            return fmt::format("the leader is in the picture: {} stands opaque between {} at {} and {}'s middle {}",
                               hit.collider->name(), camera.name(), At(from), leader->name(), At(middle));
    return "";
}

void InvariantChecker::StartRun() {
    run_ = Run();
    run_.started = true;
    if (platform::Engine* engine = platform::Engine::CurrentOrNull()) run_.lastTime = engine->time();
    const game::PlayerController* player = game::PlayerController::Instance.Get();
    if (!player) return;
    if (const game::AllyCharController* main = player->crowd().mainChar.Get())
        if (const platform::GameObject* body = player->motion().character.Get())
            run_.leaderRest = body->transform()->InverseTransformPoint(main->transform()->position());
    const game::GameController* session = game::GameController::Instance.Get();
    const game::LevelDetailScript* level = session ? session->currentLevelInfo.Get() : nullptr;
    if (!level) return;
    if (const platform::GameObject* finish = level->finishLine.Get(); finish && player->motion().forwardSpeed > 0.0f)
        run_.end.longestSeconds = 3.0 * finish->transform()->position().z / player->motion().forwardSpeed;
    if (const platform::GameObject* endSystem = level->endSystem.Get()) {
        const std::vector<game::BonusTile*> tiles = endSystem->GetComponentsInChildren<game::BonusTile>(true);
        for (size_t i = 0; i < tiles.size(); ++i) {
            const float z = tiles[i]->transform()->position().z;
            run_.end.lastTileZ = i == 0 ? z : std::max(run_.end.lastTileZ, z);
        }
    }
}

// What the checks measure of the run after each of its frames: how long since a switch or a knock-back
// was under way, and how long the run has played.
void InvariantChecker::WatchRun(const game::PlayerController& player) {
    const platform::Engine* engine = platform::Engine::CurrentOrNull();
    if (!engine) return;
    const double now = engine->time();
    const bool knockedBack = player.motion().stopRecording || player.motion().obstacleFreeze;
    if (knockedBack) run_.lastKnockback = now;
    if (knockedBack || player.motion().switchingPos) run_.lastBusy = now;
    // Time stops for a tutorial step and all but stops for the HUD's pause: neither counts as play.
    if (state_ == GameState::Gameplay && engine->timeScale() == 1.0f) run_.end.playedSeconds += now - run_.lastTime;
    run_.lastTime = now;
    run_.end.sinceKnockback = now - run_.lastKnockback;
    run_.settledFor = now - run_.lastBusy;
}

std::string InvariantChecker::AfterFrame() {
    if (!fault_.empty()) return fault_;
    if (const game::PlayerController* player = game::PlayerController::Instance.Get()) {
        Fail(CheckRoster(*player));
        Fail(CheckCountLabel(*player));
        WatchRun(*player);
        if (state_ == GameState::Gameplay && run_.started)
            Fail(CheckLeaderOnBody(*player, run_.leaderRest, run_.settledFor));
        // The level on the screen, from the start screen on: its track and what the camera makes of it.
        const game::LevelManager* levels = game::LevelManager::Instance.Get();
        const platform::GameObject* level = levels ? levels->activeLevel() : nullptr;
        if (level && level->activeInHierarchy()) {
            Fail(CheckOnTrack(*player, run_.settledFor));
            // While a knock-back throws the crowd back along its trail (a third of a second) the camera
            // heads for the face it returns to and cannot follow every turn of the path on the way.
            const platform::Camera* camera = player->walkingBack() ? nullptr : platform::Camera::main();
            if (camera)
                Fail(CheckLeaderInPicture(*player, *camera,
                                          {static_cast<float>(platform::Input::screenWidth()),
                                           static_cast<float>(platform::Input::screenHeight())}));
        }
        if (run_.started) Fail(CheckLevelEnds(*player, state_, run_.end));
    }
    Fail(CheckBalance());
    // The crowd's trails every frame; the whole scene's (waiting allies, fallen members) every half second,
    // since a search of the scene costs more than the frame itself. A trail grows a mark a step at most,
    // so one past its cap stays past it until the sweep sees it.
    if (const game::PlayerController* player = game::PlayerController::Instance.Get())
        for (const auto& member : player->crowd().allyChars)
            if (const game::AllyCharController* m = member.Get())
                if (const game::MarkerManager* trail = m->GetComponent<game::MarkerManager>()) Fail(CheckTrail(*trail));
    if (++frames_ % kSweepFrames == 0)
        if (platform::Engine* engine = platform::Engine::CurrentOrNull()) Fail(CheckTrails(engine->activeScene()));
    // The state field itself, for a move made past the session's own setter (or set by the scene file).
    if (const game::GameController* session = game::GameController::Instance.Get(); session && session->state != state_)
        Fail(fmt::format("session state: the session holds {} but its last move was to {}",
                         GameStateName(session->state), GameStateName(state_)));
    return fault_;
}

// ---------------------------------------------------------------------------------------------------
// The runs

namespace {

struct SoakFlags {
    int runs = 20;
    uint32_t seed = 1;
    int level = 0;  // 0: 1, 2, 3 in turn
    double maxSeconds = 90.0;
    std::string out = ".";
    long keepRun = -1;  // saves this run's replay and trace even when it is clean (for tests)
    int fps = 60;
};

// One number per run, spread over the whole range even for neighbouring seeds and runs.
uint32_t RunSeed(uint32_t seed, long run) {
    uint64_t z = (static_cast<uint64_t>(seed) << 32 | static_cast<uint32_t>(run)) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(z ^ (z >> 31));
}

enum class Outcome { Won, Lost, Left, TimedOut, Broken, Stuck };

struct RunResult {
    Outcome outcome = Outcome::TimedOut;
    long frames = 0;
    int level = 0;
    std::string fault;
    Replay replay;
};

// The player: picks, before each frame, what a restless finger would do with what is on the screen.
class RandomPlayer {
public:
    // With a guide (a level's winning script) the player follows it on the game clock, so that a pause
    // holds it back too, and only taps and button presses come on top, once the run has begun: such runs
    // reach the finish, the bonus tiles and the level-complete screen, which random swiping never does.
    RandomPlayer(uint32_t seed, const std::vector<ScriptCommand>* guide) : rng_(seed ^ 0x5eed5eedu), guide_(guide) {}

    // The input of frame `frame`, in order, into `out`.
    void Frame(long frame, std::vector<ReplayEvent>& out, bool running) {
        if (guide_) {
            const double now = platform::Engine::Current().time() + 1e-9;
            for (; nextGuide_ < guide_->size() && (*guide_)[nextGuide_].time <= now; ++nextGuide_) {
                const ScriptCommand& c = (*guide_)[nextGuide_];
                if (c.kind == ScriptCommand::Kind::Button) {
                    ReplayEvent e;
                    e.frame = frame;
                    e.kind = ReplayEvent::Kind::Button;
                    e.object = c.argument;
                    e.line = c.line;
                    out.push_back(e);
                }
                for (const ScriptInput& input :
                     InputEventsFor(c, platform::Input::screenWidth(), platform::Input::screenHeight())) {
                    ReplayEvent e;
                    e.frame = frame + input.frame;
                    e.input = input.event;
                    Schedule(e);
                }
            }
        }
        while (!pending_.empty() && pending_.front().frame <= frame) {
            ReplayEvent e = pending_.front();
            e.frame = frame;
            out.push_back(e);
            pending_.pop_front();
        }
        // With time stopped (a menu, a tutorial step) the player acts at once rather than wait it out.
        const bool stopped = platform::Engine::Current().timeScale() == 0.0f;
        if (guide_) {
            if (!running || !pending_.empty() || !Chance(stopped ? 1.0 / 10.0 : 1.0 / 90.0)) return;
            if (Chance(0.3) || !PressButton(frame, out)) Tap(frame, 2);
            return;
        }
        if (!pending_.empty() || !Chance(stopped ? 1.0 / 10.0 : 1.0 / 20.0)) return;  // about three a second
        const double pick = Uniform(0.0, 1.0);
        if (pick < 0.50) {
            Swipe(frame);
        } else if (pick < 0.65) {
            Tap(frame);
        } else if (pick < 0.75) {
            KeyPress(frame);
        } else if (!PressButton(frame, out)) {
            Swipe(frame);
        }
    }

private:
    bool Chance(double p) { return Uniform(0.0, 1.0) < p; }
    double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
    int Whole(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    float Width() const { return static_cast<float>(platform::Input::screenWidth()); }
    float Height() const { return static_cast<float>(platform::Input::screenHeight()); }

    void Touch(long frame, platform::InputEvent::Kind kind, glm::vec2 at) {
        ReplayEvent e;
        e.frame = frame;
        e.input.kind = kind;
        e.input.position = at;
        Schedule(e);
    }
    // Into the waiting events, after every one due in the same frame or earlier.
    void Schedule(const ReplayEvent& e) {
        auto at = std::upper_bound(pending_.begin(), pending_.end(), e.frame,
                                   [](long f, const ReplayEvent& p) { return f < p.frame; });
        pending_.insert(at, e);
    }
    glm::vec2 Anywhere() {
        return {static_cast<float>(Uniform(0.0, Width())), static_cast<float>(Uniform(0.0, Height()))};
    }
    void Swipe(long frame) {
        // Mostly straight up or down (what the runner listens to), the rest any way at all.
        double angle = Chance(0.6) ? (Chance(0.5) ? 0.5 : 1.5) * M_PI : Uniform(0.0, 2.0 * M_PI);
        const float length = static_cast<float>(Uniform(0.05, 0.45)) * Width();
        const glm::vec2 dir(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        const glm::vec2 from(static_cast<float>(Uniform(0.1, 0.9)) * Width(),
                             static_cast<float>(Uniform(0.15, 0.85)) * Height());
        const int moves = Whole(1, Chance(0.15) ? 12 : 4);
        Touch(frame, platform::InputEvent::Kind::TouchDown, from);
        for (int i = 1; i <= moves; ++i)
            Touch(frame + i, platform::InputEvent::Kind::TouchMove, from + dir * (length * i / moves));
        Touch(frame + moves + Whole(0, 2), platform::InputEvent::Kind::TouchUp, from + dir * length);
    }
    void Tap(long frame, int longest = 6) {
        const glm::vec2 at = Anywhere();
        Touch(frame, platform::InputEvent::Kind::TouchDown, at);
        Touch(frame + Whole(0, longest), platform::InputEvent::Kind::TouchUp, at);
    }
    void KeyPress(long frame) {
        constexpr platform::Key keys[] = {platform::Key::Up, platform::Key::Down, platform::Key::Left,
                                          platform::Key::Right};
        ReplayEvent e;
        e.frame = frame;
        e.input.kind = platform::InputEvent::Kind::KeyDown;
        e.input.key = keys[Whole(0, 3)];
        Schedule(e);
        e.frame = frame + Whole(1, 5);
        e.input.kind = platform::InputEvent::Kind::KeyUp;
        Schedule(e);
    }
    // A press of a button a finger could press now: start, pause and resume, purchases, continue, retry.
    bool PressButton(long frame, std::vector<ReplayEvent>& out) {
        std::vector<platform::Button*> pressable;
        for (platform::Button* button :
             platform::Engine::Current().activeScene().FindObjectsOfType<platform::Button>(false))
            if (WhyNotPressable(*button).empty()) pressable.push_back(button);
        if (pressable.empty()) return false;
        std::vector<double> weights;
        for (platform::Button* button : pressable) weights.push_back(Weight(button->gameObject()->name));
        const size_t chosen = std::discrete_distribution<size_t>(weights.begin(), weights.end())(rng_);
        // A rare button stays rare when it is the only one on the screen.
        if (weights[chosen] < 1.0 && !Chance(weights[chosen])) return true;
        ReplayEvent e;
        e.frame = frame;
        e.kind = ReplayEvent::Kind::Button;
        e.object = pressable[chosen]->gameObject()->name;
        out.push_back(e);
        return true;
    }
    // Every button stays pressable, but the ones that lead on through a level come up more often than
    // the menu's and its backdrop's, or the runs would spend their time paused.
    static double Weight(const std::string& name) {
        static const std::pair<const char*, double> weights[] = {
            {"MenuButton", 0.15}, {"ResetButton", 0.15}, {"YesButton", 0.5},      {"Dim", 0.2},
            {"RateUs", 0.2},      {"Follow", 0.2},       {"Privacy", 0.2},        {"ResumeButton", 3.0},
            {"NoButton", 3.0},    {"RetryButton", 3.0},  {"ContinueButton", 3.0}, {"StartScreen", 3.0}};
        for (auto& [n, w] : weights)
            if (name == n) return w;
        return 1.0;
    }

    std::mt19937 rng_;
    const std::vector<ScriptCommand>* guide_;
    size_t nextGuide_ = 0;
    std::deque<ReplayEvent> pending_;  // in frame order
};

// Random but legal stored settings: a level of the three shipped, the tutorial done or not, a balance,
// bought upgrades and the three switches.
// A guided run keeps what its script was written for: the tutorial done and the runner at its base speed.
std::map<std::string, int> RandomSettings(uint32_t seed, int level, bool guided) {
    std::mt19937 rng(seed ^ 0x5e771265u);
    auto whole = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    namespace keys = game;
    std::map<std::string, int> s;
    s[keys::DataStrings::level] = level;
    s[keys::DataStrings::tutorial] = whole(0, 3) == 0 ? 0 : 1;
    s[keys::DataStrings::money] = whole(0, 2) == 0 ? 0 : whole(0, whole(0, 1) ? 400 : 20000);
    s[keys::DataStrings::speedLevel] = whole(0, 3) == 0 ? 0 : whole(0, 12);
    s[keys::DataStrings::multiplierLevel] = whole(0, 3) == 0 ? 0 : whole(0, 12);
    s[keys::DataStrings::musicVolume] = whole(0, 1);
    s[keys::DataStrings::sfxVolume] = whole(0, 1);
    s[keys::DataStrings::vibrations] = whole(0, 1);
    if (guided) {
        s[keys::DataStrings::tutorial] = 1;
        s[keys::DataStrings::speedLevel] = 0;
    }
    return s;
}

// Half the runs of each level follow its winning script: runs 3, 4, 5 of every six.
bool Guided(long run) { return run / 3 % 2 == 1; }

RunResult PlayRun(const SoakFlags& flags, long run, const std::vector<ScriptCommand>* guide,
                  const std::string& tracePath) {
    const uint32_t seed = RunSeed(flags.seed, run);
    Options options;
    options.headless = true;
    options.seed = seed;
    options.fps = flags.fps;
    options.seconds = flags.maxSeconds;
    options.tracePath = tracePath;
    const int level = flags.level > 0 ? flags.level : static_cast<int>(run % 3) + 1;
    options.startSettings = RandomSettings(seed, level, guide != nullptr);

    RunResult result;
    result.level = level;
    InvariantChecker checker;
    // The run is over once the level scene loads again: the level was won, lost or left (a retry, the
    // next level, the menu's reset).
    int scenes = 0;
    bool nextScene = false, won = false, lost = false;
    {
        GameSession session(options);
        session.OnTrace([&](const nlohmann::ordered_json& line) {
            checker.OnTrace(line);
            const std::string ev = line.value("ev", "");
            if (ev == "state" && !nextScene) {
                const std::string state = line.value("state", "");
                if (state == "Completed" || state == "Failed") {
                    won = state == "Completed";
                    lost = !won;
                }
            } else if (ev == "scene" && line.value("name", "") != "Loading") {
                nextScene = nextScene || ++scenes > 1;
            }
        });
        if (session.Start()) {
            result.outcome = Outcome::Stuck;
            result.fault = "the first scene did not load";
            return result;
        }
        result.replay = ReplayOf(options, session.startSettings());
        result.replay.checks = true;
        platform::Input::SetScreenSize(options.pictureWidth, options.pictureHeight);

        RandomPlayer player(seed, guide);
        platform::backend::VirtualClock clock(1.0 / options.fps);
        platform::Loop loop(session.engine(), clock);
        std::vector<ReplayEvent> frameInput;
        loop.SetBeforeFrame([&] {
            frameInput.clear();
            const game::GameController* gc = game::GameController::Instance.Get();
            player.Frame(loop.framesRun() + 1, frameInput, gc && gc->state != GameState::Idle);
            for (const ReplayEvent& e : frameInput) {
                if (e.kind == ReplayEvent::Kind::Input) platform::Input::Push(e.input);
                // Found again by name, the same way the replay will find it.
                if (e.kind == ReplayEvent::Kind::Button) PressButtonNamed(e.object, e.line);
                result.replay.events.push_back(e);
            }
            return true;
        });
        loop.SetAfterFrame([&] {
            session.EndFrame();
            if (!checker.AfterFrame().empty() || nextScene) loop.Stop();
        });
        const long frames = std::lround(options.seconds * options.fps);
        while (loop.framesRun() < frames && loop.Step()) {
            if (!session.stuckOnLoading().empty()) {
                result.outcome = Outcome::Stuck;
                result.fault = session.stuckOnLoading();
                break;
            }
        }
        platform::Trace::Emit("end");
        result.frames = loop.framesRun();
        result.replay.frames = result.frames;
    }
    // Whatever the scene's last callbacks did on the way out counts as well.
    if (!checker.fault().empty()) {
        result.outcome = Outcome::Broken;
        result.fault = checker.fault();
    } else if (result.outcome != Outcome::Stuck) {
        result.outcome = !nextScene ? Outcome::TimedOut : won ? Outcome::Won : lost ? Outcome::Lost : Outcome::Left;
    }
    return result;
}

}  // namespace

int RunSoak(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    SoakFlags flags;
    CLI::App cli{
        "flipcrowd soak: headless runs with random legal input over every shipped level, checking after "
        "every frame what must always hold. Exit status 0 when every run is clean, 1 at the first broken "
        "invariant (its run is saved as a replay), 2 on bad flags.",
        "flipcrowd soak"};
    cli.add_option("--runs", flags.runs, "Runs to play, one after another")->check(CLI::Range(1, 100000000));
    cli.add_option("--seed", flags.seed, "Seed of the whole soak; each run's own seed comes from it and its index");
    cli.add_option("--level", flags.level, "Play only this level (1 to 3; default: 1, 2, 3 in turn)")
        ->check(CLI::Range(1, 3));
    cli.add_option("--max-seconds", flags.maxSeconds, "Longest run, in unscaled seconds of the run (default 90)")
        ->check(CLI::Range(1.0, 3600.0));
    cli.add_option("--out", flags.out, "Folder for the replay of a run that breaks something (default: here)");
    cli.add_option("--keep-run", flags.keepRun, "Save this run's replay and trace even when it is clean")->group("");
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "flipcrowd soak: " << e.what() << "\nRun 'flipcrowd soak --help' for the flags.\n";
        return kUsageError;
    }
    if (!std::isfinite(flags.maxSeconds)) {
        err << "flipcrowd soak: --max-seconds takes a finite number of seconds\n";
        return kUsageError;
    }
    std::error_code ec;
    fs::create_directories(flags.out, ec);
    if (ec) {
        err << "flipcrowd soak: cannot make the folder " << flags.out << ": " << ec.message() << "\n";
        return kUsageError;
    }
    // No real device is touched; the trace still records every link and haptic.
    platform::Application::SetOpenUrlBackendEnabled(false);
    platform::Haptics::SetBackendEnabled(false);

    std::vector<ScriptCommand> guides[4];
    for (int level = 1; level <= 3; ++level) {
        const fs::path script = fs::path(FLIPCROWD_CONTENT_DIR) / "demo" / fmt::format("win-level-{}.input", level);
        std::string error;
        if (auto parsed = LoadInputScript(script.string(), error))
            guides[level] = std::move(*parsed);
        else
            err << "flipcrowd soak: no guided runs of level " << level << ": " << error << "\n";
    }
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto lastReport = started;
    long frames = 0;
    int won = 0, lost = 0, left = 0, timedOut = 0;
    int levels[4] = {};
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    auto report = [&](int done) {
        out << fmt::format(
                   "soak: {}/{} runs, {} frames, levels 1:{} 2:{} 3:{}, won {}, lost {}, left {}, timed out {}, {:.1f} "
                   "s\n",
                   done, flags.runs, frames, levels[1], levels[2], levels[3], won, lost, left, timedOut, seconds())
            << std::flush;
    };
    for (long run = 0; run < flags.runs; ++run) {
        const bool keep = run == flags.keepRun;
        const fs::path base = fs::path(flags.out) / fmt::format("soak-{}-run-{}", flags.seed, run);
        const int level = flags.level > 0 ? flags.level : static_cast<int>(run % 3) + 1;
        const std::vector<ScriptCommand>* guide = Guided(run) && !guides[level].empty() ? &guides[level] : nullptr;
        RunResult r = PlayRun(flags, run, guide, keep ? base.string() + ".trace" : "");
        frames += r.frames;
        ++levels[r.level];
        if (r.outcome == Outcome::Won) ++won;
        if (r.outcome == Outcome::Lost) ++lost;
        if (r.outcome == Outcome::Left) ++left;
        if (r.outcome == Outcome::TimedOut) ++timedOut;
        const bool broken = r.outcome == Outcome::Broken || r.outcome == Outcome::Stuck;
        if (broken || keep) {
            const std::string path = base.string() + ".replay";
            std::string error;
            if (!SaveReplay(path, r.replay, error)) {
                err << "flipcrowd soak: " << error << "\n";
                if (broken) return 1;
            } else if (!broken) {
                out << "soak: run " << run << " kept as " << path << "\n";
            }
            if (broken) {
                report(static_cast<int>(run));
                err << fmt::format("flipcrowd soak: run {} (seed {}, level {}) broke an invariant at frame {}: {}\n",
                                   run, RunSeed(flags.seed, run), r.level, r.frames, r.fault)
                    << fmt::format(
                           "flipcrowd soak: the run is saved as {}; see it again with\n"
                           "  flipcrowd --headless --replay {} --trace trace.jsonl\n",
                           path, path);
                return 1;
            }
        }
        if (Clock::now() - lastReport >= std::chrono::seconds(2) || run + 1 == flags.runs) {
            report(static_cast<int>(run + 1));
            lastReport = Clock::now();
        }
    }
    out << fmt::format("soak: all {} runs clean\n", flags.runs);
    return 0;
}

}  // namespace app
