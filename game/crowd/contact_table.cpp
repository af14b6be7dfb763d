// ContactTable: the runner's contacts (see contact_table.h). Contents: the rows and the dispatch, then
// one handler a row in the rows' order, then the colour platforms' stay.
#include "game/crowd/contact_table.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/audio/sound_manager.h"
#include "game/crowd/color_changer.h"
#include "game/crowd/color_platform.h"
#include "game/crowd/knockback_listener.h"
#include "game/crowd/player_controller.h"
#include "game/finish/bonus_tile.h"
#include "game/flow/game_controller.h"
#include "game/obstacles/boulder.h"
#include "game/obstacles/multiplier.h"
#include "game/obstacles/number_wall.h"
#include "game/util/haptic_types.h"
#include "platform/core/log.h"
#include "platform/services/trace.h"

namespace game {

namespace {

void Vibrate(HapticTypes kind) {
    if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayVibration(kind);
}

// Null when there is no session or the session has no UI, so callers test the result and the
// contact keeps its other effects without a HUD.
LevelScreens* Hud() {
    GameController* session = GameController::Instance.Get();
    return session ? session->uiManager.Get() : nullptr;
}

constexpr std::string_view kDispatch = "the runner's contact dispatch";

// The rows, in the order the dispatch compares them (a volume has one tag, so at most one applies).
constexpr KnownTag kRows[] = {
    {"SawBlade", kDispatch},
    {"Blocker", kDispatch},
    {"Bullet", kDispatch},
    {"Multiplier", kDispatch, "Multiplier"},
    {"FinishLine", kDispatch},
    {"NumberWall", kDispatch, "NumberWall", KnownTag::Where::SelfOrAncestor},
    {"Boulder", kDispatch, "Boulder", KnownTag::Where::SelfOrAncestor},
    {"ColorChanger", kDispatch, "ColorChanger"},
    {"Bonus", kDispatch, "BonusTile"},
    {"Tutorial", kDispatch},
    {"ColorPlatform", "the runner's contact stay", "ColorPlatform", KnownTag::Where::SelfOrDescendant},
};

}  // namespace

// Matched to kRows by position alone: entry i serves row i, so a new or moved row needs the same
// change here. Number walls and boulders share one handler, which is why it stands twice.
const ContactTable::Handler ContactTable::kHandlers[] = {
    &ContactTable::OnSawBlade,     &ContactTable::OnBlocker,       &ContactTable::OnBullet, &ContactTable::OnGate,
    &ContactTable::OnFinishLine,   &ContactTable::OnWallOrBoulder, &ContactTable::OnWallOrBoulder,
    &ContactTable::OnColorChanger, &ContactTable::OnBonus,         &ContactTable::OnTutorial,
    &ContactTable::OnColorPlatform,
};

// The span views a static array, so it stays valid for the whole run.
std::span<const KnownTag> ContactTable::Tags() { return kRows; }

void ContactTable::OnTriggerEnter(platform::Collider& other) {
    // This compares the lengths only; two handlers in the wrong order would still compile.
    static_assert(std::size(kHandlers) == std::size(kRows), "one handler a row");
    const std::string& tag = other.tag();
    const KnownTag* row = std::find_if(std::begin(kRows), std::end(kRows), [&](const KnownTag& r) { return r.tag == tag; });
    if (row == std::end(kRows)) return;
    // The row's distance from the start of the table is the handler's index: "Blocker" is row 1,
    // so kHandlers[1], OnBlocker, runs.
    const Handler handler = kHandlers[row - std::begin(kRows)];
    (this->*handler)(other, other.gameObject(), other.transform()->position().z);
}

// Tests and records in one call, so a handler that can still reject the object must do so first,
// as OnBonus does with a missing tile.
bool ContactTable::Handled(platform::ObjectList<platform::Ref<platform::GameObject>>& list, platform::GameObject* object) {
    for (const auto& seen : list)
        if (seen.Get() == object) return true;
    list.emplace_back(object);
    return false;
}

// Handlers call this once their guards have passed, so repeated contacts they ignore leave no
// trace event.
void ContactTable::Dispatched(const platform::Collider& other) {
    if (platform::Trace::Enabled()) platform::Trace::Emit("contact", {{"tag", other.tag()}, {"object", other.name()}});
}

// --- the rows' handlers ---

void ContactTable::OnSawBlade(platform::Collider& other, platform::GameObject* object, float) {
    if (Handled(obstaclesHit, object)) return;
    Dispatched(other);
    Vibrate(HapticTypes::Warning);
    CrowdRoster& crowd = host_.crowd();
    // DropAllies leaves the score alone, unlike RemoveAlly, so the score and the red floating text
    // are handled here.
    crowd.OnCountDecreased(crowd.removeCountPerObstacle, false);
    if (LevelScreens* ui = Hud()) ui->OnWrongColorCollected();
    crowd.DropAllies(crowd.removeCountPerObstacle);
    // DropAllies reports the failure itself when it takes the last member. This check also covers
    // a count below 1, for which it returns before testing for an empty roster.
    if (crowd.allyChars.empty()) crowd.OnLevelFailed();
}

// Blockers are counted, not handled once: the same one can knock the crowd back again and again
// until its own count reaches the limit.
void ContactTable::OnBlocker(platform::Collider& other, platform::GameObject* object, float) {
    Dispatched(other);
    Vibrate(HapticTypes::Warning);
    auto hits = std::find_if(blockerHits.begin(), blockerHits.end(), [object](const auto& b) { return b.first.Get() == object; });
    if (hits == blockerHits.end()) hits = blockerHits.insert(blockerHits.end(), {platform::Ref<platform::GameObject>(object), 0});
    // A new entry starts at 0 and is raised before the test, so with a limit of 6 contacts one to
    // five knock back and the sixth drops the crowd. Emptying the roster makes DropAllies fail the
    // level, so no separate call is needed.
    if (++hits->second >= kKnockbacksToFail) {
        // The crowd gives up against it: it falls where it stands and the fail screen offers a retry.
        host_.crowd().DropAllies(host_.crowd().GetAllyCount());
        return;
    }
    host_.StartCoroutine(host_.motion().KnockbackPlayer());
    if (KnockbackListener* hint = KnockbackListener::Instance.Get()) hint->OnKnockback(other);
}

void ContactTable::OnBullet(platform::Collider& other, platform::GameObject* object, float) {
    // Recorded before the object is destroyed, so a second contact with the same bullet costs
    // nothing.
    if (Handled(obstaclesHit, object)) return;
    Dispatched(other);
    if (platform::Trace::Enabled()) platform::Trace::Emit("bullet", {{"hit", object->name}});
    platform::Destroy(object);
    // With no ally named, the member at the end of the roster goes; RemoveAlly also lowers the
    // score and fails the level if nobody is left.
    host_.crowd().RemoveAlly(nullptr, 1);
}

void ContactTable::OnGate(platform::Collider& other, platform::GameObject* object, float z) {
    // Gates side by side count as one: after a gate at depth 40, one at 40.5 is ignored and one at
    // 41 works.
    if (std::abs(lastGatePos - z) < 1.0f) return;
    Multiplier* gate = object->GetComponent<Multiplier>();
    if (!gate) {
        platform::Log::ErrorF("The gate {} has no Multiplier", object->name);
        return;
    }
    Dispatched(other);
    lastGatePos = z;
    other.SetEnabled(false);
    // The crowd changes size first, so copies the gate adds are already in the roster when the
    // pulse runs along it.
    host_.crowd().MultiplyAllies(*gate);
    host_.StartCoroutine(host_.crowd().ShowPassThroughEffect());
    Vibrate(HapticTypes::LightImpact);
}

void ContactTable::OnFinishLine(platform::Collider& other, platform::GameObject*, float z) {
    if (host_.motion().finishLineReached) return;
    Dispatched(other);
    host_.motion().CrossFinishLine(z);
}

void ContactTable::OnWallOrBoulder(platform::Collider& other, platform::GameObject* object, float z) {
    // The difference is signed, unlike the gates': after an obstacle at depth 50, one at 50.6 and
    // one at 30 are both ignored.
    if (z - lastObstaclePos < 1.0f) return;
    // Looked up without Handled, which would record the object even when the component search
    // below fails.
    for (const auto& seen : obstaclesHit)
        if (seen.Get() == object) return;
    const std::string& tag = other.tag();
    const bool wall = tag == "NumberWall";
    NumberWall* numberWall = wall ? object->GetComponentInParent<NumberWall>() : nullptr;
    game::Boulder* boulder = wall ? nullptr : object->GetComponentInParent<game::Boulder>();
    if (!numberWall && !boulder) {
        // Holding the runner for a count-down nobody runs would hold it for ever.
        platform::Log::ErrorF("{} {} has no {} on it or above it", tag, object->name, tag);
        return;
    }
    Dispatched(other);
    obstaclesHit.emplace_back(object);
    Vibrate(HapticTypes::Warning);
    lastObstaclePos = z;
    // The hold is set before the count-down starts, so a count-down that ended at once would still
    // clear it.
    host_.motion().obstacleWallHit = true;
    // The callback runs later, so it holds a Ref and does nothing if the runner is gone by then.
    platform::Ref<PlayerController> self = &host_;
    auto done = [self] {
        if (PlayerController* p = self.Get()) p->OnObstacleWallDestroyed();
    };
    if (numberWall)
        numberWall->ReduceCountInTime(1.0f, done, true);
    else
        boulder->ReduceCountInTime(1.0f, done, true);
}

// Only the hold is cleared; the obstacle stays recorded, so it cannot stop the runner again.
void ContactTable::OnObstacleWallDestroyed() { host_.motion().obstacleWallHit = false; }

void ContactTable::OnColorChanger(platform::Collider& other, platform::GameObject* object, float) {
    game::ColorChanger* changer = object->GetComponent<game::ColorChanger>();
    if (!changer) {
        platform::Log::ErrorF("The colour changer {} has no ColorChanger", object->name);
        return;
    }
    Dispatched(other);
    // No record is kept, since entering the same changer twice just sets the same colour again.
    host_.crowd().ChangeColor(changer->color);
    Vibrate(HapticTypes::LightImpact);
}

void ContactTable::OnBonus(platform::Collider& other, platform::GameObject* object, float) {
    BonusTile* tile = object->GetComponent<BonusTile>();
    if (!tile) {
        platform::Log::ErrorF("The bonus tile {} has no BonusTile", object->name);
        return;
    }
    if (Handled(bonusHit, object)) return;
    Dispatched(other);
    CrowdRoster& crowd = host_.crowd();
    // Each tile keeps five members while more than five remain: a crowd of 12 leaves 5, then 5
    // more, and the last 2 complete the level with the third tile's multiplier.
    if (crowd.GetAllyCount() > 5) {
        crowd.RemoveAllyAtFinishLine(5);
        if (platform::Trace::Enabled()) platform::Trace::Emit("bonus", {{"tile", object->name}, {"kept", 5}});
    } else {
        crowd.CompleteOnTile(*tile);
    }
}

void ContactTable::OnTutorial(platform::Collider& other, platform::GameObject* object, float) {
    if (Handled(tutorialsHit, object)) return;
    Dispatched(other);
    if (LevelScreens* ui = Hud()) {
        // The same kind of volume opens or completes the slide tutorial, depending on whether the
        // runner is switching position at that moment.
        if (host_.motion().switchingPos)
            ui->CompleteSlideTutorial();
        else
            ui->ShowSlideTutorial();
    }
}

void ContactTable::OnColorPlatform(platform::Collider& other, platform::GameObject*, float) {
    Dispatched(other);
    // The engine reports a stay from the second step of a contact on; the platform acts from the first.
    OnTriggerStay(other);
}

// --- contact stay ---

void ContactTable::OnTriggerStay(platform::Collider& other) {
    if (host_.motion().stopRecording || !other.CompareTag("ColorPlatform")) return;
    game::ColorPlatform* platformColor = other.GetComponentInChildren<game::ColorPlatform>(true);
    if (!platformColor) return;
    CrowdRoster& crowd = host_.crowd();
    // Called every step, but both outcomes share one timer in the roster, so at most one member is
    // gained or lost per interval, even across neighbouring platforms.
    if (crowd.color == platformColor->color)
        crowd.OnRightPlatform();
    else
        crowd.OnWrongPlatform();
}

}  // namespace game
