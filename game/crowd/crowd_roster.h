// CrowdRoster: the crowd, one of PlayerController's three parts. Every gain and loss of members goes
// through its operations, which keep the count label, the score and the floating texts in step and fail
// the level when the roster runs empty. The roster never holds a character twice, removals take the last
// entry (entry 0 is the main character, which goes last), and it never grows beyond kMaxCrowd members
// (AddAlly clamps and warns). It also holds the crowd's colour (the colour platforms' effects) and the
// finish run's share: members left on the bonus tiles and the level's completion.
//
// A plain class owned by the PlayerController component (its `host`), which binds its scene keys and
// hosts its timed routines.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/crowd/floating_text.h"
#include "platform/core/coroutine.h"
#include "platform/tween/tween.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

namespace game {

class AllyCharController;
class BonusTile;
class Multiplier;
class PlayerController;

class CrowdRoster {
public:
    explicit CrowdRoster(PlayerController& host) : host_(host) { olderPulses_.reserve(4); }
    CrowdRoster(const CrowdRoster&) = delete;
    CrowdRoster& operator=(const CrowdRoster&) = delete;

    // The most members a crowd can have; AddAlly clamps to it (a gate could otherwise ask for millions).
    static constexpr int kMaxCrowd = 20000;
    platform::Ref<AllyCharController> mainChar;
    platform::Ref<platform::Text> playerCount;
    glm::vec3 playerCountScale{1.0f};
    int removeCountPerObstacle = 5;
    std::string pool3D;
    platform::Ref<platform::GameObject> scoreAnim;
    platform::Ref<platform::GameObject> redScoreAnim;
    // In the objects' memory, as the members are: joining in play costs no heap allocation.
    platform::ObjectList<platform::Ref<AllyCharController>> allyChars;
    int score = 0;
    // --- colour ---
    std::string color;
    platform::Ref<platform::Transform> allyParent;
    platform::Ref<platform::GameObject> splashParticle;
    float lavalObstacleTimeInterval = 0.1f;

    // The host's lifecycle: the roster starts with the main character; the label shows its size.
    void Awake(platform::GameObject* body);
    void Start();

    int GetAllyCount() const { return static_cast<int>(allyChars.size()); }
    bool InRoster(const AllyCharController* acc) const;
    // A waiting ally joins: score +1, under the crowd holder, running in step with the leader, its
    // volume off. Nothing for one already in the roster or when the roster is empty.
    void AddAlly(AllyCharController* acc);
    // The crowd grows by `count` copies of the main character (the score rises by `count` whatever).
    void AddAlly(int count = 1);
    // Destroys the last `count` members at once (after taking `acc` out of the roster, if given).
    void RemoveAlly(AllyCharController* acc = nullptr, int count = 1);
    // The last `count` members fall away as bodies and vanish 2 s later. The score is the caller's.
    void DropAllies(int count = 1);
    // The score falls by `amount` and the loss text shows it.
    void OnCountDecreased(int amount = 1, bool useGroup = false);
    // The score rises by `amount` and the gain text shows it.
    void CoinAcquired(int amount = 1);
    // A gate's operation on the crowd: the gate says how many come or go.
    void MultiplyAllies(Multiplier& multi);
    // The last `count` members stay standing where the runner is (a bonus tile).
    void RemoveAllyAtFinishLine(int count);
    // The pulse down the crowd when it passes a gate.
    platform::Coroutine ShowPassThroughEffect();

    // --- colour ---
    // Level set-up: the crowd takes the level's colour.
    void SetLevel();
    // Sets the crowd colour (when given), hands it to every character under the crowd holder and
    // paints their bodies with its material.
    void SetColor(const std::string& newColor = "");
    // A colour changer: every member takes the new colour.
    void ChangeColor(const std::string& col);
    void OnRightPlatform();
    void OnWrongPlatform();
    // A crowd colour the table does not hold is reported when the scene loads.
    void Warnings(std::vector<std::string>& out) const;

    // --- the end of a level ---
    void OnLevelComplete(float multi);
    void OnLevelFailed();
    // The crowd still with the runner dances (the level-complete panel has opened).
    void Dance();
    // The level completes on `tile`: it flashes and its multiplier is the level's.
    void CompleteOnTile(BonusTile& tile);

private:
    void AnimatePlayerCount();
    platform::Coroutine DespawnAllyAfterTime(platform::Ref<platform::Transform> ally, float time);
    // The normalized time of the leader's run cycle, for a member that joins.
    float LeaderCycle() const;
    // A floating text from the pool at the count label (x fixed at 0.5), lifted by `lift` in y and z;
    // the texts still rising near it step up a line, so a burst stacks instead of piling up.
    void ShowFloatingText(platform::GameObject* templ, const std::string& text, float lift);
    // A splash from the pool at the runner, in the crowd's plain colour.
    void ShowSplash();
    void TraceCrowd(const char* why);

    PlayerController& host_;
    glm::vec3 defCharScale{1.0f};
    bool pulsed_ = false;  // a gate's pulse has run down the crowd: members' own scale is defCharScale
    double lastLavaTime = 0.0;
    bool failTraced_ = false;
    bool capWarned_ = false;
    FloatingTextColumn floating_;  // the texts shown lately
    // The count label's newest counter and pulse, the frame whose animations first run that pulse and
    // whether it is made in that frame, and the older pulses it may still depend on.
    platform::Tween count_;
    platform::Sequence pulse_;
    long pulseRuns_ = 0;
    bool pulseFromZero_ = false;
    std::vector<platform::Sequence> olderPulses_;
};

}  // namespace game
