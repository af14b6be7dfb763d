// The level-building components: the formation generators and the triggered list.
#include <fmt/format.h>

#include <algorithm>

#include "game/crowd/circle_generater.h"
#include "game/crowd/pattern_generator.h"
#include "game/crowd/triggered_list.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh.h"
#include "platform/scene/scene.h"
#include "platform/services/app.h"

namespace game {

// Names the holder after its owner, so "Gate" gets a child "Gate Pattern". An owner outside a
// scene gets null, which leaves the caller's parent unset.
platform::Transform* MakeHolder(platform::Component& owner) {
    platform::Scene* scene = owner.gameObject()->scene();
    if (!scene) return nullptr;
    return scene->CreateObject(owner.name() + " Pattern", owner.transform())->transform();
}

// --- PatternGenerator ---

void PatternGenerator::Update() {
    if (!createPattern || platform::Application::IsPlaying()) return;
    // Cleared before the work starts, so a request that stops early, for want of a template or a
    // mesh, is not repeated on the next update.
    createPattern = false;
    ran_.clear();
    if (numberOfFloors == 0) numberOfFloors = 1;
    if (pattern == Pattern::Mesh) CreatePatternFromMesh();
    if (pattern == Pattern::CupPattern) CreateCupPattern();
    // This chain is separate from the two tests above, and its last branch takes every pattern
    // that is not a triangle. A Mesh request therefore records "mesh" and then "rectangle", a
    // CupPattern request "cup" and then "rectangle".
    if (pattern == Pattern::TriangleFill)
        CreateTriangleFill();
    else if (pattern == Pattern::Triangle)
        CreateTriangle();
    else
        CreatePattern();
}

void PatternGenerator::CreatePatternFromMesh() {
    ran_.push_back("mesh");
    platform::BuiltinMesh mesh;
    // On success `mesh` holds the built-in mesh, whose vertex count is logged; an unknown name
    // ends here with a warning.
    if (!platform::MeshFromName(meshToGenerateFrom, mesh)) {
        platform::Log::WarningF("{}: no mesh \"{}\" to generate from", name(), meshToGenerateFrom);
        return;
    }
    platform::Log::InfoF("{}", platform::GetBuiltinMesh(mesh).vertices.size());
}

bool PatternGenerator::Begin(const char* generator) {
    // Recorded before the template check, so ran() also lists a generator that stopped for lack of
    // one.
    ran_.push_back(generator);
    if (!objPrefab) return false;
    if (!parent) parent = MakeHolder(*this);
    GetPrefabScale();
    return true;
}

void PatternGenerator::GetPrefabScale() {
    const platform::GameObject* templ = objPrefab.Get();
    const platform::Collider* shape = templ ? templ->GetComponentInChildren<platform::Collider>(true) : nullptr;
    // Without a collider the three sizes keep their earlier values. A box of size (1, 2, 3) gives
    // width 1, height 2 and length 3.
    if (!shape) return;
    const glm::vec3 size = shape->bounds().size();
    prefabLength = size.z;
    prefabWidth = size.x;
    prefabHeight = size.y;
}

// The shipped generators end after their shared start: the levels' formations are placed by hand.
void PatternGenerator::CreatePattern() { Begin("rectangle"); }
void PatternGenerator::CreateCupPattern() { Begin("cup"); }
void PatternGenerator::CreateTriangleFill() { Begin("triangle_fill"); }
void PatternGenerator::CreateTriangle() { Begin("triangle"); }

// --- CircleGenerater ---

void CircleGenerater::Update() {
    if (!generate || !platform::Application::IsPlaying()) return;
    generate = false;
    // The ring's centre falls back to this object's own position when no centre is assigned.
    const platform::Transform* c = center.Get();
    InstantiateInCircle(objPrefab.Get(), c ? c->position() : transform()->position(), radius, count);
}

void CircleGenerater::InstantiateInCircle(platform::GameObject* templ, const glm::vec3&, float, int) {
    if (!templ) return;
    // An existing parent is kept, so repeated requests share one holder.
    if (!parent) parent = MakeHolder(*this);
}

// --- TriggeredList ---

void TriggeredList::OnTriggerEnter(platform::Collider& other) {
    if (!other.CompareTag(tagToRecord)) return;
    // Entries are compared by address, so a collider that leaves and enters again is listed once,
    // in the order of first contact.
    for (const auto& seen : triggeredCols)
        if (seen.Get() == &other) return;
    triggeredCols.emplace_back(&other);
}

}  // namespace game
