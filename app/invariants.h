// What must hold after every frame of a run, checked by the soak after each of its frames and by a
// headless replay that asks for it (--check): the session's moves, the roster and its labels, the
// trails, the leader on its body, on the track and in the picture, and how a level ends.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "game/flow/game_state.h"

namespace platform {
class Scene;
class Camera;
}  // namespace platform
namespace game {
class PlayerController;
class MarkerManager;
}  // namespace game

namespace app {

// What must hold after every frame of a run. Fed the run's trace lines (session moves, scene loads,
// logged errors) as they come and asked after each frame; the first fault found is kept.
class InvariantChecker {
public:
    // The shipped track: 4 wide about x = 0. A climb takes the leader out to its edge, no farther.
    static constexpr float kTrackHalfWidth = 2.0f;
    static constexpr float kTrackSlack = 0.1f;
    // How far off a platform's face, in height (or past its end, in z), the leader still runs on it.
    static constexpr float kFaceSlack = 0.05f;
    // How long after a switch or a knock-back the crowd has to be back in its place on the body.
    static constexpr double kSettleSeconds = 0.1;
    static constexpr float kRestSlack = 0.05f;
    // The leader's middle above its pivot, along its up: what the player looks at.
    static constexpr float kLeaderMiddle = 0.9f;

    // What the level-end check needs of the run, measured by the checker from the run's start.
    struct LevelEnd {
        float lastTileZ = std::numeric_limits<float>::infinity();         // the last bonus tile's z
        double longestSeconds = std::numeric_limits<double>::infinity();  // 3 x the finish's z / the start speed
        double playedSeconds = 0.0;                                       // unpaused seconds in Gameplay
        double sinceKnockback = std::numeric_limits<double>::infinity();  // game seconds
    };

    void OnTrace(const nlohmann::ordered_json& line);
    // Checks the live scene; returns the first fault of the run so far, or empty.
    std::string AfterFrame();
    const std::string& fault() const { return fault_; }

    // The single checks, each empty when it holds.
    static std::string CheckRoster(const game::PlayerController& player);
    static std::string CheckCountLabel(const game::PlayerController& player);
    static std::string CheckBalance();
    static std::string CheckTrail(const game::MarkerManager& trail);
    static std::string CheckTrails(platform::Scene& scene);
    // The main character leading the roster stands on its resting place on the body (`rest`, local to
    // the body), upright when the body runs on a top face and upside down under one, once nothing has
    // moved it for kSettleSeconds (`settledFor`: game seconds since a switch or knock-back was last
    // under way). Meant for Gameplay only.
    static std::string CheckLeaderOnBody(const game::PlayerController& player, const glm::vec3& rest,
                                         double settledFor);
    // The leader is over the track, and at the height of a face of a platform spanning its z; while a
    // switch or knock-back moves it (`settledFor` below kSettleSeconds), anywhere between the lowest and
    // the highest face of the level.
    static std::string CheckOnTrack(const game::PlayerController& player, double settledFor);
    // A runner past the last bonus tile by 10 has completed or failed; a run played for the longest a
    // run takes has ended, unless a blocker knocked it back in the last 5 s.
    static std::string CheckLevelEnds(const game::PlayerController& player, game::GameState state, const LevelEnd& end);
    // The leader's middle projects into `camera`'s picture of `screen` pixels, and no opaque platform
    // stands between the camera and it (one the camera's occluder fade has made see-through does not
    // count).
    static std::string CheckLeaderInPicture(const game::PlayerController& player, const platform::Camera& camera,
                                            glm::vec2 screen);
    // The moves of the session state one scene allows.
    static bool Allowed(game::GameState from, game::GameState to);

private:
    void Fail(const std::string& what) {
        if (fault_.empty()) fault_ = what;
    }
    // The run begins (the session moved to Gameplay): what the checks measure against.
    void StartRun();
    void WatchRun(const game::PlayerController& player);
    static constexpr long kSweepFrames = 30;
    std::string fault_;
    game::GameState state_ = game::GameState::Idle;
    long frames_ = 0;
    // Of the run in play; reset with every scene load.
    struct Run {
        bool started = false;
        glm::vec3 leaderRest{0.0f};
        LevelEnd end;
        // Game times: the last frame a switch or a knock-back was under way, the last a knock-back was,
        // and the last frame's.
        double lastBusy = -std::numeric_limits<double>::infinity();
        double lastKnockback = -std::numeric_limits<double>::infinity();
        double lastTime = 0.0;
        double settledFor = std::numeric_limits<double>::infinity();
    } run_;
};

}  // namespace app
