// ThrowBall: a ball rolling down the track towards the runner (towards -z at `_Vel`). Its velocity is
// forced every frame from the first frame on, so its body must be one that integrates (not kinematic;
// without gravity while it rolls as a trigger). Only while the session plays: a trigger volume tagged
// "Player" turns it solid (agent off, body under gravity, its collider solid, moving at the runner's
// speed for that step); a solid "Player" collider plays the hoop-hit sound, once. A crowd member's
// volume (tagged "Ally") costs the crowd that member and destroys the ball; so does a solid collision
// with an object tagged "Ally", in any session state. Every member it touches in that physics step
// pays, each once; none after.
//
// A ball that meets the runner's own character takes the crowd's last member instead: the runner's
// character leads the crowd and carries its contacts, so it never leaves the roster on its own.
#pragma once

#include <vector>

#include "platform/core/coroutine.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class ThrowBall : public platform::Component {
public:
    bool moveWithRb = false;
    float vel = 0.0f;
    platform::Ref<platform::Rigidbody> rb;
    platform::Ref<platform::NavMeshAgent> agent;
    platform::Ref<platform::Collider> col;
    bool playedSound = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void OnCollisionEnter(const platform::Collision& collision) override;

    // Turns the ball solid while the session plays. The argument is the runner's object; not used.
    void CollidedWithPlayer(platform::GameObject* player);

    template <class V>
    void Fields(V& v) {
        v.Field("moveWithRb", moveWithRb);
        v.Field("_Vel", vel);
        v.Field("playedSound", playedSound);
    }

private:
    void HitAlly(platform::GameObject& other);
    platform::Coroutine GoAfterTheStep();

    long hitStep_ = -1;                     // the physics step of its first hit
    platform::ObjectList<platform::ObjectHandle> hit_;  // the members it took in that step
};

}  // namespace game
