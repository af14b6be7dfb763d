// Contents:
//   1. Session moves and the trace
//   2. The roster, the count label, the balance and the trails
//   3. The leader: on its body, on the track, in the picture; the level's end
//   4. Watching a run and checking after a frame

#include "app/invariants.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/finish/bonus_tile.h"
#include "game/util/data_strings.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/runner/marker_manager.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/services/settings.h"
#include "platform/tween/tween.h"

namespace app {

using game::GameState;

// ---------------------------------------------------------------------------------------------------
// Session moves and the trace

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

// ---------------------------------------------------------------------------------------------------
// The roster, the count label, the balance and the trails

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

// ---------------------------------------------------------------------------------------------------
// The leader: on its body, on the track, in the picture; the level's end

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

// ---------------------------------------------------------------------------------------------------
// Watching a run and checking after a frame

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
        if (platform::Engine* engine = platform::Engine::CurrentOrNull()) Fail(CheckTrails(engine->ActiveScene()));
    // The state field itself, for a move made past the session's own setter (or set by the scene file).
    if (const game::GameController* session = game::GameController::Instance.Get(); session && session->state != state_)
        Fail(fmt::format("session state: the session holds {} but its last move was to {}",
                         GameStateName(session->state), GameStateName(state_)));
    return fault_;
}

}  // namespace app
