#include "game/dressing/occluder_fade.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <memory>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace game {

void OccluderFade::Awake() {
    hits_.reserve(64);
    renderers_.reserve(64);
}

void OccluderFade::LateUpdate() {
    for (Faded& f : faded_) f.seen = false;
    PlayerController* runner = PlayerController::Instance.Get();
    // What the player watches is the crowd's leader; a knock-back walks it back along its trail apart
    // from the body for a moment, so the leader it is (the body while there is no crowd).
    platform::Transform* watched = nullptr;
    if (runner && !runner->crowd().allyChars.empty() && runner->crowd().allyChars[0]) watched = runner->crowd().allyChars[0]->transform();
    if (!watched && runner && runner->motion().character) watched = runner->motion().character->transform();
    if (watched) {
        const glm::vec3 from = transform()->position();
        // Its middle, on whichever side of its face it runs.
        const glm::vec3 to = watched->position() + watched->up() * 0.9f;
        const glm::vec3 way = to - from;
        const float length = glm::length(way);
        if (length > 0.01f) {
            platform::Physics::BoxCastAll(from, glm::vec3(0.05f), way / length, length, runner->motion().platformLayer, hits_,
                                          platform::QueryTriggerInteraction::Ignore);
            for (const platform::RaycastHit& hit : hits_) {
                // The platform the body runs on is faded too when it is in the way: a switch makes its
                // target the current platform at once, while the camera takes a second to follow.
                platform::GameObject* platformObject = hit.collider->gameObject();
                renderers_.clear();
                platformObject->GetComponentsInChildren<platform::MeshRenderer>(renderers_, false);
                for (platform::MeshRenderer* r : renderers_) {
                    auto it = std::find_if(faded_.begin(), faded_.end(),
                                           [r](const Faded& f) { return f.renderer.Get() == r; });
                    if (it != faded_.end()) {
                        it->seen = true;
                        continue;
                    }
                    Faded f{platform::Ref<platform::MeshRenderer>(r), r->sharedMaterial(), nullptr, true};
                    // The platform's own mesh shows faintly; what dresses it (a slab's lips and underside)
                    // goes, or the layers would add up to a veil.
                    f.seeThrough = SeeThroughOf(f.original, r->gameObject() == platformObject ? opacity : 0.0f);
                    r->SetSharedMaterial(f.seeThrough);
                    faded_.push_back(std::move(f));
                }
            }
        }
    }
    for (Faded& f : faded_)
        if (!f.seen) Restore(f);
    std::erase_if(faded_, [](const Faded& f) { return !f.seen; });
}

void OccluderFade::OnDisable() {
    for (Faded& f : faded_) Restore(f);
    faded_.clear();
}

platform::MaterialPtr OccluderFade::SeeThroughOf(const platform::MaterialPtr& original, float alpha) {
    platform::MaterialPtr copy;
    for (const platform::MaterialPtr& kept : copies_) {
        // Free: no faded renderer holds it and no renderer was left drawing with it.
        if (kept.use_count() > 1) continue;
        copy = kept;
        break;
    }
    if (copy) {
        *copy = *original;
    } else {
        copy = std::allocate_shared<platform::Material>(platform::ObjectAllocator<platform::Material>(), *original);
        copies_.push_back(copy);
    }
    copy->mainColor.a = std::min(copy->mainColor.a, alpha);
    return copy;
}

void OccluderFade::Restore(Faded& f) {
    platform::MeshRenderer* r = f.renderer.Get();
    // A different material here means the renderer was repainted meanwhile; a renderer that is
    // gone gives null and is passed over.
    if (r && r->sharedMaterial() == f.seeThrough) r->SetSharedMaterial(f.original);
}

}  // namespace game
