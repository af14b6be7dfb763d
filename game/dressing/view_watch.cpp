#include "game/dressing/view_watch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/dressing/picture_geometry.h"
#include "game/dressing/picture_labels.h"
#include "game/flow/level_detail_script.h"
#include "game/finish/coin.h"
#include "game/flow/game_controller.h"
#include "game/runner/camera_shake.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/services/trace.h"
#include "platform/ui/text.h"

namespace game {

namespace {

using picture::Picture;

double Round3(float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; }

bool Playing() {
    const GameController* session = GameController::Instance.Get();
    return session && session->state == GameState::Gameplay;
}

// The box a solid collider fills, as a model matrix of the unit box.
glm::mat4 ColliderBox(const platform::BoxCollider& c) {
    return glm::scale(glm::translate(c.transform()->localToWorldMatrix(), c.center()), c.size());
}

// Whether a platform's own mesh is drawn opaque (an OccluderFade copy is see-through).
float Opacity(const platform::GameObject& object) {
    const platform::MeshRenderer* r = object.GetComponent<platform::MeshRenderer>();
    return r && r->enabled() ? r->sharedMaterial()->mainColor.a : 0.0f;
}

// The height of the face the leader would run on at `z`: its own while its platform lasts there,
// else the highest top face below it that reaches there (where a fall or a drop would take it).
float FaceAhead(const RunnerMotion& motion, const std::vector<platform::BoxCollider*>& platforms, float face, float z) {
    auto covers = [z](const platform::Bounds& b) { return b.min().z <= z && z <= b.max().z && b.min().x <= 0.0f && 0.0f <= b.max().x; };
    if (const platform::GameObject* current = motion.currentPlatform.Get())
        if (const platform::BoxCollider* c = current->GetComponent<platform::BoxCollider>(); c && covers(c->bounds()))
            return face;
    float best = face;
    bool found = false;
    for (const platform::BoxCollider* c : platforms) {
        const platform::Bounds b = c->bounds();
        const float top = b.max().y;
        if (!covers(b) || top > face + 0.01f) continue;
        if (!found || top > best) best = top;
        found = true;
    }
    return found ? best : face;
}

}  // namespace

void ViewWatch::OnEnable() { StartCoroutine(Watch()); }

platform::Coroutine ViewWatch::Watch() {
    for (;;) {
        co_await platform::WaitForEndOfFrame();
        if (platform::Trace::Enabled() && Playing()) {
            const double now = platform::Time::time();
            if (now + 1e-6 >= next_) {
                next_ = std::floor(now + 1e-6) + 1.0;
                nlohmann::json fields = Measure();
                if (!fields.is_null()) platform::Trace::Emit("view", fields);
            }
        }
        co_await platform::NextFrame();
    }
}

nlohmann::json ViewWatch::Measure() const {
    const platform::Camera* camera = GetComponent<platform::Camera>();
    const PlayerController* runner = PlayerController::Instance.Get();
    if (!camera || !runner) return nullptr;
    const RunnerMotion& motion = runner->motion();
    const platform::Transform* watched = nullptr;
    if (!runner->crowd().allyChars.empty() && runner->crowd().allyChars[0])
        watched = runner->crowd().allyChars[0]->transform();
    if (!watched && motion.character) watched = motion.character->transform();
    if (!watched) return nullptr;
    Picture pic = Picture::Of(*camera);
    // The line describes the framing, not a shake's wobble: a shake is a few frames of noise, and its
    // random offsets are the one thing this line would otherwise read that no other line shows.
    if (const CameraShake* shake = GetComponent<CameraShake>();
        shake && shake->camTransform.Get() == camera->transform()) {
        const platform::Transform* parent = camera->transform()->parent();
        pic.eye = parent ? parent->TransformPoint(shake->restingPosition()) : shake->restingPosition();
    }

    // The leader's middle, and whether an opaque platform stands in front of it.
    const glm::vec3 centre = watched->position() + watched->up() * 0.9f;
    glm::vec2 lead(-1.0f);
    const bool inFront = pic.ToPicture(centre, lead);
    bool visible = inFront && lead.x >= 0.0f && lead.x <= 1.0f && lead.y >= 0.0f && lead.y <= 1.0f;
    if (visible) {
        const glm::vec3 way = centre - pic.eye;
        const float length = glm::length(way);
        std::vector<platform::RaycastHit> hits;
        if (length > 0.01f)
            platform::Physics::BoxCastAll(pic.eye, glm::vec3(0.01f), way / length, length, motion.platformLayer, hits,
                                          platform::QueryTriggerInteraction::Ignore);
        for (const platform::RaycastHit& hit : hits)
            if (Opacity(*hit.collider->gameObject()) >= 0.999f) visible = false;
    }

    // The level's platforms: their solid boxes.
    std::vector<platform::BoxCollider*> platforms;
    const GameController* session = GameController::Instance.Get();
    if (const LevelDetailScript* level = session ? session->currentLevelInfo.Get() : nullptr)
        for (platform::BoxCollider* c : level->gameObject()->GetComponentsInChildren<platform::BoxCollider>(false))
            if (c->enabled() && !c->isTrigger() && platform::InMask(motion.platformLayer, c->gameObject()->layer()))
                platforms.push_back(c);

    float covered = 0.0f;
    for (const platform::BoxCollider* c : platforms)
        covered = std::max(covered, picture::BoxShare(pic, ColliderBox(*c)) * Opacity(*c->gameObject()));
    // Characters and pickups: their meshes' boxes, as opaque as they are drawn.
    for (const platform::Renderer* r : platform::Renderer::All()) {
        const bool character = dynamic_cast<const platform::SkinnedMeshRenderer*>(r) != nullptr;
        if (!character && !r->gameObject()->GetComponentInParent<Coin>()) continue;
        platform::BuiltinMesh mesh;
        if (!r->GetMesh(mesh)) continue;
        const platform::MeshData& data = platform::GetBuiltinMesh(mesh);
        const glm::mat4 model = r->transform()->localToWorldMatrix();
        const glm::vec3 centre(model * glm::vec4(data.boundingCenter, 1.0f));
        const float fade = r->fadeNearCamera ? camera->NearFade(glm::length(centre - pic.eye)) : 1.0f;
        const float alpha = fade * r->sharedMaterial()->mainColor.a;
        if (alpha <= 0.0f) continue;
        const glm::mat4 box = glm::scale(glm::translate(model, data.boundingCenter), 2.0f * data.boundingHalfSize);
        covered = std::max(covered, picture::BoxShare(pic, box) * alpha);
    }
    // World labels: wall and gate numbers, floating texts, tile labels.
    std::array<glm::vec3, 4> corners;
    for (const platform::TextMesh* t : platform::TextMesh::All())
        if (picture::LabelCorners(*t, pic, corners))
            covered = std::max(covered, picture::QuadShare(pic, corners) * picture::LabelOpacity(*t, pic, *camera));

    // The track's centre ahead of the leader, on the face it would run on there.
    const float face = watched->position().y;  // its feet: on the face, either side up
    const float aheadZ = watched->position().z + pathSeconds * motion.forwardSpeed;
    const glm::vec3 ahead(0.0f, FaceAhead(motion, platforms, face, aheadZ), aheadZ);
    glm::vec2 path;
    const float lo = 0.5f - middle * 0.5f, hi = 0.5f + middle * 0.5f;
    const bool pathInside =
        pic.ToPicture(ahead, path) && path.x >= lo && path.x <= hi && path.y >= lo && path.y <= hi;

    // The count label against the numbers of the walls, boulders and gates in the picture.
    bool labelOverlap = false;
    const platform::Text* count = runner->crowd().playerCount.Get();
    picture::Rect label;
    if (count && count->gameObject()->activeInHierarchy() && picture::FollowerRect(pic, *count->gameObject(), label)) {
        std::vector<platform::Ref<platform::TextMesh>> labels;
        picture::NumberLabels(labels);
        std::vector<picture::Rect> numbers;
        picture::NumberRects(pic, *camera, labels, numbers);
        for (const picture::Rect& n : numbers) labelOverlap = labelOverlap || n.Overlaps(label);
    }

    return {{"lead_sx", Round3(lead.x)},   {"lead_sy", Round3(lead.y)},        {"visible", visible},
            {"covered", Round3(covered)},  {"path_inside", pathInside},        {"label_overlap", labelOverlap}};
}

}  // namespace game
