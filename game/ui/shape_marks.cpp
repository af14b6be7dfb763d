#include "game/ui/shape_marks.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/color_changer.h"
#include "game/crowd/color_platform.h"
#include "game/crowd/enemy_char_controller.h"
#include "game/crowd/material_with_string.h"
#include "game/crowd/player_controller.h"
#include "game/util/data_strings.h"
#include "platform/physics/box_collider.h"
#include "platform/render/text_mesh.h"
#include "platform/runtime/engine.h"
#include "platform/scene/scene.h"
#include "platform/services/settings.h"

namespace game {

using platform::Settings;

platform::Ref<ShapeMarks> ShapeMarks::Instance;

namespace {

// One per colour table entry, in its order; shapes that differ by outline alone, not by colour or size.
constexpr const char* kShapes[] = {
    "\u25CF",  // circle
    "\u25B2",  // triangle
    "\u25A0",  // square
    "\u25C6",  // diamond
    "\u2605",  // star
    "\u25BC",  // triangle down
    "\u271A",  // heavy plus
};

constexpr double kScanInterval = 0.5;

bool HasMark(const platform::Transform& t) {
    for (platform::Transform* child : t.children())
        if (child->gameObject()->name == ShapeMarks::kMarkName) return true;
    return false;
}

// A badge under `parent` at `local` (in the parent's units), undoing the parent's own scale so a badge
// on a stretched strip keeps its shape; `size` is its world height.
ShapeMark* AddMark(platform::Transform& parent, const glm::vec3& local, float size, const std::string& fixedShape,
                   const std::string& color = "") {
    platform::Scene* scene = parent.gameObject()->scene();
    platform::GameObject* mark = scene->CreateObject(ShapeMarks::kMarkName, &parent);
    platform::Transform* t = mark->transform();
    t->SetLocalPosition(local);
    const glm::vec3 s = parent.lossyScale();
    auto inverse = [](float v) { return std::abs(v) > 1e-4f ? 1.0f / std::abs(v) : 1.0f; };
    t->SetLocalScale({inverse(s.x), inverse(s.y), inverse(s.z)});
    auto* text = mark->AddComponent<platform::TextMesh>();
    text->size = size;
    text->faceCamera = true;
    // A light badge with a dark shape reads on every track colour, sky and platform alike.
    text->color = platform::Color{0.12f, 0.16f, 0.27f, 1.0f};
    text->backgroundColor = platform::Color{1.0f, 1.0f, 1.0f, 0.92f};
    text->backgroundPadding = 0.18f;
    text->backgroundRadius = 0.5f;
    auto* shape = mark->AddComponent<ShapeMark>();
    shape->fixedShape = fixedShape;
    // Right from the start, also for a mark on something switched off (which updates only once on).
    text->text = fixedShape.empty() ? ShapeMarks::ShapeForColor(color) : fixedShape;
    return shape;
}

}  // namespace

platform::Transform* CrowdHolder() {
    const PlayerController* runner = PlayerController::Instance.Get();
    const AllyCharController* leader = runner ? runner->crowd().mainChar.Get() : nullptr;
    return leader ? leader->transform()->parent() : nullptr;
}

namespace {

}  // namespace

void ShapeMarks::Awake() {
    if (!Instance) Instance = this;
    on = StoredOn();
}

void ShapeMarks::Start() { Apply(); }

void ShapeMarks::OnDestroy() {
    if (Instance.Get() == this) Instance = nullptr;
}

bool ShapeMarks::StoredOn() { return Settings::GetInt(DataStrings::shapes, DataDefaults::Shapes) != 0; }

void ShapeMarks::SwitchShapes() {
    on = !StoredOn();
    Settings::SetInt(DataStrings::shapes, on ? 1 : 0);
    Apply();
}

void ShapeMarks::Apply() {
    if (platform::GameObject* marker = offMarker.Get()) marker->SetActive(!on);
    if (on) {
        MarkAll();
    } else {
        RemoveAll();
    }
}

void ShapeMarks::LateUpdate() {
    if (!on) return;
    const double now = platform::Engine::Current().unscaledTime();
    if (now - lastScan_ < kScanInterval) return;
    MarkAll();
}

void ShapeMarks::MarkAll() {
    lastScan_ = platform::Engine::Current().unscaledTime();
    platform::Scene* scene = gameObject()->scene();
    if (!scene) return;
    // The crowd shares one colour: a single badge beside its count says it, where a badge over every
    // member would bury the crowd under them. The members themselves carry none.
    const platform::Transform* holder = CrowdHolder();
    if (const PlayerController* runner = PlayerController::Instance.Get())
        if (const platform::Text* count = runner->crowd().playerCount.Get())
            if (platform::Transform* label = count->transform()->parent(); label && !HasMark(*label))
                AddMark(*label, {-countMarkOffset, 0.0f, 0.0f}, markSize * 0.8f, "", runner->crowd().color)
                    ->followCrowd = true;
    for (AllyCharController* c : scene->FindObjectsOfType<AllyCharController>(true)) {
        platform::Transform* t = c->transform();
        // Members, and those the crowd left behind (fallen, or standing on a bonus tile: no parent), are
        // the crowd's badge's business or no one's.
        if (!t->parent() || (holder && t->parent() == holder)) continue;
        if (!HasMark(*t)) AddMark(*t, {0.0f, characterMarkHeight, 0.0f}, markSize, "", c->color);
    }
    for (EnemyCharController* e : scene->FindObjectsOfType<EnemyCharController>(true))
        if (!HasMark(*e->transform()))
            AddMark(*e->transform(), {0.0f, characterMarkHeight, 0.0f}, markSize, kEnemyShape);
    for (ColorChanger* changer : scene->FindObjectsOfType<ColorChanger>(true)) {
        platform::Transform* t = changer->transform();
        if (HasMark(*t)) continue;
        const auto* box = changer->GetComponent<platform::BoxCollider>();
        const glm::vec3 at = box ? box->center() : glm::vec3(0.0f, 1.2f, 0.0f);
        AddMark(*t, at, markSize * 1.4f, "", changer->color);
    }
    for (ColorPlatform* platform : scene->FindObjectsOfType<ColorPlatform>(true)) {
        // The volume the runner stands in tells where the platform's surface is and how long it is.
        const auto* box = platform->GetComponentInChildren<platform::BoxCollider>(true);
        platform::Transform* t = box ? box->transform() : platform->transform();
        if (HasMark(*t)) continue;
        const glm::vec3 centre = box ? box->center() : glm::vec3(0.0f);
        const glm::vec3 size = box ? box->size() : glm::vec3(0.0f);
        const float scaleZ = std::max(std::abs(t->lossyScale().z), 1e-4f);
        const float worldLength = size.z * scaleZ;
        const int count = std::max(1, static_cast<int>(std::floor(worldLength / stripSpacing)));
        // Just above the surface (the volume's floor), a little over half a badge up.
        const float scaleY = std::max(std::abs(t->lossyScale().y), 1e-4f);
        const float y = centre.y - 0.5f * size.y + 0.45f * markSize / scaleY;
        for (int i = 0; i < count; ++i) {
            const float z = centre.z + size.z * ((static_cast<float>(i) + 0.5f) / static_cast<float>(count) - 0.5f);
            AddMark(*t, {centre.x, y, z}, markSize, "", platform->color);
        }
    }
}

void ShapeMarks::RemoveAll() {
    platform::Scene* scene = gameObject()->scene();
    if (!scene) return;
    for (ShapeMark* mark : scene->FindObjectsOfType<ShapeMark>(true)) platform::Destroy(mark->gameObject());
}

const char* ShapeMarks::ShapeForIndex(int index) {
    if (index < 0) return "";
    return kShapes[static_cast<size_t>(index) % std::size(kShapes)];
}

std::string ShapeMarks::ShapeForColor(const std::string& color) {
    const MaterialWithString* table = ColorTable();
    return table ? ShapeForIndex(table->IndexOf(color)) : "";
}

void ShapeMark::LateUpdate() {
    platform::TextMesh* text = GetComponent<platform::TextMesh>();
    if (!text) return;
    if (!fixedShape.empty()) {
        if (text->text != fixedShape) text->text = fixedShape;
        return;
    }
    if (followCrowd) {
        const PlayerController* runner = PlayerController::Instance.Get();
        if (!runner) return;
        Show(*text, runner->crowd().color);
        return;
    }
    if (!looked_) {
        looked_ = true;
        if (const platform::Transform* parent = transform()->parent()) {
            platform::GameObject* above = parent->gameObject();
            character_ = above->GetComponentInParent<AllyCharController>();
            if (!character_) platformOwner_ = above->GetComponentInParent<ColorPlatform>();
            if (!character_ && !platformOwner_) changer_ = above->GetComponentInParent<ColorChanger>();
        }
    }
    const std::string* color = nullptr;
    if (const AllyCharController* c = character_.Get()) {
        // A waiting ally that joined the crowd is told by the crowd's badge from then on, and one the
        // crowd left behind (no parent) needs none.
        const platform::Transform* above = c->transform()->parent();
        const bool joined = !above || above == CrowdHolder();
        if (text->enabled() == joined) text->SetEnabled(!joined);
        color = &c->color;
    }
    else if (const ColorPlatform* p = platformOwner_.Get())
        color = &p->color;
    else if (const ColorChanger* g = changer_.Get())
        color = &g->color;
    if (color) Show(*text, *color);
}

void ShapeMark::Show(platform::TextMesh& text, const std::string& color) {
    if (shown_ && color == shownColor_) return;
    shownColor_ = color;
    shown_ = true;
    text.text = ShapeMarks::ShapeForColor(shownColor_);
}

}  // namespace game
