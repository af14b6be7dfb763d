/*
 * Drives one crowd character: its colour, its animation and what happens when it meets the crowd.
 * Colour is a name looked up in the scene's colour table and applied to the body renderers.
 * Animation requests are recorded first, then pass through Prepare, which finds the animator and
 * clears old triggers. A contact during gameplay either adds the character to the runner's roster
 * or destroys it and costs the crowd an ally, depending on whether the colour names match.
 */
#include "game/crowd/ally_char_controller.h"

#include "game/crowd/anim_param_manager.h"
#include "game/crowd/material_with_string.h"
#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/runner/camera_shake.h"
#include "game/runner/marker_manager.h"
#include "game/util/text_case.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"

namespace game {

void AllyCharController::Awake() {
    RefreshComponents();
    GetAnim();
    SetColor("");
}

void AllyCharController::Start() {
    if (PlayerController* runner = PlayerController::Instance.Get()) player_ = runner->transform();
}

void AllyCharController::RefreshComponents() {
    rb = GetComponent<platform::Rigidbody>();
    marker = GetComponent<MarkerManager>();
}

// An empty name keeps the current colour and only reapplies its material. A new name is stored
// before the lookup, so with no table, or a name the table lacks, contacts compare the new name
// while the bodies keep their old material.
void AllyCharController::SetColor(const std::string& newColor) {
    if (!newColor.empty()) color = newColor;
    const MaterialWithString* table = ColorTable();
    if (!table) table = gameObject()->scene() ? gameObject()->scene()->FindObjectOfType<MaterialWithString>() : nullptr;
    if (!table) return;
    platform::MaterialPtr m = table->GetMaterialForName(color);
    if (!m) return;
    // A crowd's copies each pass here as they join: one list kept for all of them.
    static std::vector<platform::SkinnedMeshRenderer*> bodies;
    // The list is static and still holds the previous character's renderers, so it must be emptied
    // before use.
    bodies.clear();
    gameObject()->GetComponentsInChildren<platform::SkinnedMeshRenderer>(bodies, false);
    for (platform::SkinnedMeshRenderer* body : bodies)
        if (body->enabled()) body->SetSharedMaterial(m);
}

void AllyCharController::Warnings(std::vector<std::string>& out) const { CheckColorName(*this, "_Color", color, out); }

// --- animation ---

void AllyCharController::GetAnim() { anim = GetComponentInChildren<platform::Animator>(false); }

// Goes through all parameters by name, so a trigger set earlier but not yet consumed cannot fire
// after the next request.
void AllyCharController::ResetTriggers() {
    platform::Animator* a = anim.Get();
    if (!a) return;
    for (const auto& parameter : a->parameters()) a->ResetTrigger(parameter.name);
}

// False means there is no animator, and callers must then leave anim alone. Idle and Die pass
// false for switchOn, so an animator turned off by DisableAnimator stays off for them; the other
// requests turn it back on.
bool AllyCharController::Prepare(bool switchOn) {
    if (!anim) GetAnim();
    platform::Animator* a = anim.Get();
    if (!a) return false;
    if (switchOn && !a->enabled()) a->SetEnabled(true);
    ResetTriggers();
    return true;
}

// Called before Prepare, so lastTrigger_ holds the last request even when no animator could play
// it. For PlayAnim that is a state name, not a trigger.
void AllyCharController::Note(const std::string& what) {
    lastTrigger_ = what;
    if (platform::Trace::Enabled()) platform::Trace::Emit("anim", {{"object", name()}, {"trigger", what}});
}

void AllyCharController::RunAnim() {
    const std::string& name = AnimParamManager::Names().runParam;
    Note(name);
    if (Prepare(true)) anim->SetTrigger(name);
}

void AllyCharController::WalkAnim() {
    const std::string& name = AnimParamManager::Names().walkParam;
    Note(name);
    if (Prepare(true)) anim->SetTrigger(name);
}

void AllyCharController::Idle() {
    const std::string& name = AnimParamManager::Names().idleParam;
    Note(name);
    if (Prepare(false)) anim->SetTrigger(name);
}

void AllyCharController::Die() {
    const std::string& name = AnimParamManager::Names().deathParam;
    Note(name);
    if (Prepare(false)) anim->SetTrigger(name);
}

void AllyCharController::Dance() {
    const std::string& name = AnimParamManager::Names().danceParam;
    Note(name);
    if (Prepare(true)) anim->SetTrigger(name);
}

void AllyCharController::PlayAnim(const std::string& stateName, float time) {
    Note(stateName);
    if (Prepare(true)) anim->Play(stateName, 0, time);
}

void AllyCharController::DisableAnimator() {
    if (!anim) GetAnim();
    if (platform::Animator* a = anim.Get()) a->SetEnabled(false);
}

// Unlike the requests, this does not search for a missing animator; it returns 0.
float AllyCharController::CurrentNormalizedTime() const {
    const platform::Animator* a = anim.Get();
    return a ? a->GetCurrentAnimatorStateInfo(0).normalizedTime : 0.0f;
}

// --- freezing and contacts ---

void AllyCharController::OnLevelFailed() {
    if (platform::Rigidbody* body = rb.Get()) {
        body->velocity = glm::vec3(0.0f);
        body->isKinematic = true;
    }
    // A kinematic body can still be moved by a tween, so those on the transform have to end too.
    platform::Tweens::Kill(transform());
}

void AllyCharController::OnTriggerEnter(platform::Collider& other) {
    const GameController* session = GameController::Instance.Get();
    if (!session || session->state != GameState::Gameplay) return;
    if (!other.CompareTag("Ally")) return;
    PlayerController* runner = PlayerController::Instance.Get();
    // Characters already in the roster stop here, so one that has joined is neither added twice
    // nor destroyed by a colour mismatch.
    if (!runner || runner->InRoster(this)) return;
    // Case is ignored: "red" joins a "Red" crowd.
    if (EqualsIgnoringCase(runner->crowd().color, color)) {
        runner->AddAlly(this);
        return;
    }
    if (LevelScreens* ui = session->uiManager.Get()) ui->OnWrongColorCollected();
    if (platform::Collider* own = GetComponent<platform::Collider>()) own->SetEnabled(false);
    platform::Destroy(gameObject());
    runner->RemoveAlly(nullptr, 1);
    if (CameraShake* shake = runner->motion().camShake.Get()) shake->ShakeCamera(CameraShakeType::PlayerEnemyCollision);
}

}  // namespace game
