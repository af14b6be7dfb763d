// ContactTable: the runner's contacts, one of PlayerController's three parts. The main character's volume
// meets another; the table finds the row of the other volume's tag and calls its handler, which guards
// (an object handled once, walls and gates by their depth) and hands the effect to the roster or the
// movement. Contacts are dispatched in every session state. Colour platforms act on entry and on every
// step they stay (not while knocked back).
//
// The rows are the one list of the tags the dispatch compares: `flipcrowd check` reads them through
// Tags(), so a new tag is one row here. A plain class owned by the PlayerController component (its `host`).
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "game/util/known_tag.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"

namespace game {

class PlayerController;

class ContactTable {
public:
    explicit ContactTable(PlayerController& host) : host_(host) {}
    ContactTable(const ContactTable&) = delete;
    ContactTable& operator=(const ContactTable&) = delete;

    // The tags the dispatch compares, in its order, with what each needs on its volume.
    static std::span<const KnownTag> Tags();

    void OnTriggerEnter(platform::Collider& other);
    void OnTriggerStay(platform::Collider& other);
    // Clears the hold of a number wall or boulder: its count-down is over.
    void OnObstacleWallDestroyed();

    // The knock-back by one blocker that fails the level instead: a runner left to bounce off the same
    // blocker would otherwise never reach an end (the swipe prompt shows from the second).
    static constexpr int kKnockbacksToFail = 6;

private:
    // One row's handler: the volume, its object and its depth along the track.
    using Handler = void (ContactTable::*)(platform::Collider& other, platform::GameObject* object, float z);
    static const Handler kHandlers[];

    void OnSawBlade(platform::Collider& other, platform::GameObject* object, float z);
    void OnBlocker(platform::Collider& other, platform::GameObject* object, float z);
    void OnBullet(platform::Collider& other, platform::GameObject* object, float z);
    void OnGate(platform::Collider& other, platform::GameObject* object, float z);
    void OnFinishLine(platform::Collider& other, platform::GameObject* object, float z);
    void OnWallOrBoulder(platform::Collider& other, platform::GameObject* object, float z);
    void OnColorChanger(platform::Collider& other, platform::GameObject* object, float z);
    void OnBonus(platform::Collider& other, platform::GameObject* object, float z);
    void OnTutorial(platform::Collider& other, platform::GameObject* object, float z);
    void OnColorPlatform(platform::Collider& other, platform::GameObject* object, float z);

    // True when `object` was handled before; otherwise it is recorded as handled now.
    bool Handled(platform::ObjectList<platform::Ref<platform::GameObject>>& list, platform::GameObject* object);
    void Dispatched(const platform::Collider& other);

    PlayerController& host_;
    // In the objects' memory, like the lists of the copies a level makes: a contact in play adds to them.
    platform::ObjectList<platform::Ref<platform::GameObject>> obstaclesHit;
    platform::ObjectList<platform::Ref<platform::GameObject>> bonusHit;
    platform::ObjectList<platform::Ref<platform::GameObject>> tutorialsHit;
    // Knock-backs so far by each blocker met.
    platform::ObjectList<std::pair<platform::Ref<platform::GameObject>, int>> blockerHits;
    float lastObstaclePos = 0.0f;
    float lastGatePos = 0.0f;
};

}  // namespace game
