// CrowdRoster: the crowd (see crowd_roster.h).
//
// Contents:
//   1. Set-up
//   2. The roster: joining, copies, removals, falls
//   3. The score, the floating texts, the splash and the count label
//   4. Gates and the finish run
//   5. Colour
//   6. The end of a level
#include "game/crowd/crowd_roster.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "game/audio/sound_manager.h"
#include "game/crowd/ally_char_controller.h"
#include "game/crowd/ally_parent.h"
#include "game/crowd/anim_param_manager.h"
#include "game/crowd/floating_text.h"
#include "game/crowd/material_with_string.h"
#include "game/crowd/player_controller.h"
#include "game/finish/bonus_tile.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/obstacles/multiplier.h"
#include "game/util/haptic_types.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/pool/object_pool.h"
#include "platform/reflect/instantiate.h"
#include "platform/render/particle_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"

namespace game {

namespace {

using platform::Tweens;

void Vibrate(HapticTypes kind) {
    if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayVibration(kind);
}

// Every way of losing members (walls, boulders, saws, wrong colours, enemies, bullets, balls, gates)
// comes through the roster's removals, so the loss sound is played here once for all of them.
void SoundLoss() {
    if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayMemberLostSound();
}

LevelScreens* Hud() {
    GameController* session = GameController::Instance.Get();
    return session ? session->uiManager.Get() : nullptr;
}

void SwitchOffFirstCollider(platform::Component& c) {
    if (platform::Collider* col = c.GetComponentInChildren<platform::Collider>(true)) col->SetEnabled(false);
}

// A platform effect waits until at least the interval has passed; the tolerance keeps five fixed
// steps of 0.02 s counting as 0.1 s whatever the rounding of the clock.
constexpr double kTimeTolerance = 1e-4;

}  // namespace

// ---------------------------------------------------------------------------------------------------
// 1. Set-up

void CrowdRoster::Awake(platform::GameObject* body) {
    score = 0;
    if (body) defCharScale = body->transform()->localScale();
    allyChars.clear();
    if (mainChar) allyChars.push_back(mainChar);
    if (platform::Text* label = playerCount.Get())
        if (platform::Transform* holder = label->transform()->parent()) playerCountScale = holder->localScale();
}

void CrowdRoster::Start() {
    if (platform::Text* label = playerCount.Get()) label->text = std::to_string(GetAllyCount());
}

void CrowdRoster::Warnings(std::vector<std::string>& out) const { CheckColorName(host_, "_Color", color, out); }

// ---------------------------------------------------------------------------------------------------
// 2. The roster

bool CrowdRoster::InRoster(const AllyCharController* acc) const {
    if (!acc) return false;
    for (const auto& member : allyChars)
        if (member.Get() == acc) return true;
    return false;
}

float CrowdRoster::LeaderCycle() const {
    const AllyCharController* leader = allyChars.empty() ? nullptr : allyChars[0].Get();
    const platform::Animator* a = leader ? leader->GetComponentInChildren<platform::Animator>(true) : nullptr;
    if (!a) return 0.0f;
    const float t = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    return t - std::floor(t);
}

void CrowdRoster::AddAlly(AllyCharController* acc) {
    if (!acc || InRoster(acc) || allyChars.empty()) return;
    if (GetAllyCount() >= kMaxCrowd) {
        if (!capWarned_)
            platform::Log::WarningF("The crowd is full ({} members): {} does not join", kMaxCrowd, acc->name());
        capWarned_ = true;
        return;
    }
    CoinAcquired(1);
    // The group is read before the ally leaves it: a whole group taken shows the HUD's "Perfect!".
    AllyParent* group = acc->transform()->parent() ? acc->GetComponentInParent<AllyParent>() : nullptr;
    platform::Transform* holder = mainChar ? mainChar->transform()->parent() : allyChars[0]->transform()->parent();
    acc->transform()->SetParent(holder, true);
    acc->PlayAnim(AnimParamManager::Names().runParam, LeaderCycle());
    allyChars.emplace_back(acc);
    SwitchOffFirstCollider(*acc);
    AnimatePlayerCount();
    TraceCrowd("ally");
    if (group) group->OnAllyAdded(acc);
}

void CrowdRoster::AddAlly(int count) {
    if (allyChars.empty()) return;
    AllyCharController* source = mainChar ? mainChar.Get() : allyChars[0].Get();
    if (!source) return;
    const int room = kMaxCrowd - GetAllyCount();
    if (count > room) {
        if (!capWarned_)
            platform::Log::WarningF("The crowd is full at {} members: {} asked for, {} added", kMaxCrowd, count,
                                    std::max(room, 0));
        capWarned_ = true;
        count = std::max(room, 0);
    }
    CoinAcquired(count);
    platform::Transform* holder = source->transform()->parent();
    const std::string& run = AnimParamManager::Names().runParam;
    for (int i = 0; i < count; ++i) {
        platform::GameObject* copy = platform::Instantiate(*source->gameObject(), holder, false);
        AllyCharController* member = copy ? copy->GetComponent<AllyCharController>() : nullptr;
        if (!member) break;
        member->PlayAnim(run, LeaderCycle());
        SwitchOffFirstCollider(*member);
        allyChars.emplace_back(member);
    }
    AnimatePlayerCount();
    if (count > 0) TraceCrowd("copy");
}

void CrowdRoster::RemoveAlly(AllyCharController* acc, int count) {
    const int before = GetAllyCount();
    if (acc) {
        auto it = std::find_if(allyChars.begin(), allyChars.end(),
                               [acc](const platform::Ref<AllyCharController>& m) { return m.Get() == acc; });
        if (it != allyChars.end()) allyChars.erase(it);
    }
    for (int i = 0; i < count; ++i) {
        if (allyChars.empty()) {
            OnLevelFailed();
            break;
        }
        if (AllyCharController* last = allyChars.back().Get()) platform::Destroy(last->gameObject());
        allyChars.pop_back();
    }
    OnCountDecreased(count, false);
    if (allyChars.empty())
        OnLevelFailed();
    else
        AnimatePlayerCount();
    if (GetAllyCount() != before) {
        TraceCrowd("remove");
        SoundLoss();
    }
}

void CrowdRoster::DropAllies(int count) {
    if (count < 1) {
        AnimatePlayerCount();
        return;
    }
    const int before = GetAllyCount();
    GameController* session = GameController::Instance.Get();
    const platform::MaterialPtr dead = session ? session->deadPlayerMat : nullptr;
    while (true) {
        if (allyChars.empty()) {
            OnLevelFailed();
            break;
        }
        AllyCharController* m = allyChars.back().Get();
        if (m) {
            platform::Transform* t = m->transform();
            host_.StartCoroutine(DespawnAllyAfterTime(t, 2.0f));
            platform::Rigidbody* body = m->GetComponent<platform::Rigidbody>();
            if (!body) body = m->gameObject()->AddComponent<platform::Rigidbody>();
            m->Die();
            SwitchOffFirstCollider(*m);
            const glm::vec2 c = platform::Random::InsideUnitCircle();
            body->useGravity = true;
            body->isKinematic = false;
            body->constraints = platform::RigidbodyConstraints::None;
            // Where the front of the crowd is (the member itself when it is the last one).
            const AllyCharController* front = allyChars[0].Get();
            const glm::vec3 at = (front ? front : m)->transform()->position();
            t->SetParent(nullptr, true);
            t->SetPosition(at + glm::vec3(0.4f * c.x, 0.0f, std::min(0.4f * c.y, 0.3f)));
            body->AddForce(glm::vec3(0.0f, -platform::Random::Range(2.0f, 8.0f), 0.0f), platform::ForceMode::Impulse);
            if (platform::SkinnedMeshRenderer* skin = m->GetComponentInChildren<platform::SkinnedMeshRenderer>(true);
                skin && dead)
                skin->SetSharedMaterial(dead);
            m->RefreshComponents();
        }
        allyChars.pop_back();
        if (allyChars.empty()) {
            OnLevelFailed();
            break;
        }
        if (--count == 0) break;
    }
    AnimatePlayerCount();
    if (GetAllyCount() != before) {
        TraceCrowd("drop");
        SoundLoss();
    }
}

platform::Coroutine CrowdRoster::DespawnAllyAfterTime(platform::Ref<platform::Transform> ally, float time) {
    co_await platform::WaitForSeconds(time);
    if (platform::Transform* t = ally.Get()) platform::Destroy(t->gameObject());
}

// ---------------------------------------------------------------------------------------------------
// 3. The score, the floating texts, the splash and the count label

void CrowdRoster::OnCountDecreased(int amount, bool useGroup) {
    score -= amount;
    if (LevelScreens* ui = Hud()) ui->UpdateScore(score);
    if (platform::Trace::Enabled()) platform::Trace::Emit("score", {{"score", score}});
    const float lift = useGroup ? 0.4f * platform::Random::InsideUnitCircle().y : 0.0f;
    ShowFloatingText(redScoreAnim.Get(), "-" + std::to_string(amount), lift);
}

void CrowdRoster::CoinAcquired(int amount) {
    score += amount;
    if (LevelScreens* ui = Hud()) ui->UpdateScore(score);
    if (platform::Trace::Enabled()) platform::Trace::Emit("score", {{"score", score}});
    ShowFloatingText(scoreAnim.Get(), "+" + std::to_string(amount), 0.0f);
}

void CrowdRoster::ShowFloatingText(platform::GameObject* templ, const std::string& text, float lift) {
    if (platform::Trace::Enabled()) platform::Trace::Emit("float", {{"text", text}});
    platform::ObjectPool* pool = platform::Pools::Get(pool3D);
    const platform::Text* label = playerCount.Get();
    if (!pool || !templ || !label) return;
    const glm::vec3 at = label->transform()->position();
    platform::GameObject* copy = pool->Spawn(templ, {0.5f, at.y + lift, at.z + lift}, templ->transform()->rotation());
    if (!copy) return;
    if (platform::TextMesh* world = copy->GetComponentInChildren<platform::TextMesh>(true))
        world->text = text;
    else if (platform::Text* plain = copy->GetComponentInChildren<platform::Text>(true))
        plain->text = text;
    floating_.Show(copy->GetComponent<FloatingText>(), copy->transform()->position().z);
    copy->SetActive(true);
}

void CrowdRoster::ShowSplash() {
    platform::ObjectPool* pool = platform::Pools::Get(pool3D);
    platform::GameObject* templ = splashParticle.Get();
    if (!pool || !templ) return;
    platform::GameObject* copy = pool->Spawn(templ, host_.transform()->position(), templ->transform()->rotation());
    if (!copy) return;
    const MaterialWithString* table = ColorTable();
    const std::optional<platform::Color> tint = table ? table->GetColorForName(color) : std::nullopt;
    if (!tint) return;
    // Bursts made on the spawn keep the colour they were born with: burst again in the crowd's.
    auto paint = [&tint](platform::GameObject* o) {
        if (platform::ParticleSystem* ps = o->GetComponent<platform::ParticleSystem>()) {
            ps->startColor = *tint;
            ps->Clear();
            ps->Play();
        }
    };
    paint(copy);
    for (platform::Transform* child : copy->transform()->children()) paint(child->gameObject());
}

void CrowdRoster::AnimatePlayerCount() {
    platform::Text* label = playerCount.Get();
    if (!label) return;
    int shown = 0;
    const std::string& text = label->text;
    if (auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), shown);
        ec != std::errc() || end != text.data() + text.size())
        shown = 0;
    platform::Ref<platform::Text> ref = label;
    // Every counter writes the label each frame, oldest first, and none outlasts a newer one: only the
    // newest is ever seen, so the one there is starts over instead (a wall's count-down starts one a
    // member).
    if (!count_.RestartTo(shown, GetAllyCount()))
        count_ = Tweens::Count(
            shown, GetAllyCount(), 0.2f,
            [ref](int value) {
                if (platform::Text* l = ref.Get()) l->text = std::to_string(value);
            },
            label);
    platform::Transform* holder = label->transform()->parent();
    if (!holder) return;
    // The same holds for the pulses once the newest has run. Until then a pulse yet to run starts from
    // the scale written just before it in its first frame of animations: by the newest pulse that has run,
    // or by an older one yet to run. One made before this frame's animations writes that very scale in
    // its first frame, as a new one would from the same clock: it stands for the new one. One made after
    // the last frame's animations is a frame into its pulse by then and stays.
    platform::Engine& engine = platform::Engine::Current();
    const platform::TweenSystem& tweens = platform::TweenSystem::Current();
    const bool beforeAnimations = tweens.animatedFrame() != engine.frameCount();
    if (pulse_.IsActive()) {
        if (tweens.animatedFrame() >= pulseRuns_) {
            for (platform::Sequence& older : olderPulses_) older.Kill();
            olderPulses_.clear();
            olderPulses_.push_back(pulse_);
        } else if (pulseFromZero_) {
            return;
        } else {
            olderPulses_.push_back(pulse_);
        }
    }
    pulse_ = Tweens::NewSequence()
                 .Append(Tweens::Scale(holder, playerCountScale * 1.5f, 0.2f).SetEase(platform::Ease::InSine))
                 .Append(Tweens::Scale(holder, playerCountScale, 0.1f).SetEase(platform::Ease::OutSine));
    pulseRuns_ = beforeAnimations ? engine.frameCount() : engine.frameCount() + 1;
    pulseFromZero_ = beforeAnimations;
}

platform::Coroutine CrowdRoster::ShowPassThroughEffect() {
    const float step = platform::Time::fixedDeltaTime();
    pulsed_ = true;
    for (size_t i = 0; i < allyChars.size(); ++i) {
        AllyCharController* member = allyChars[i].Get();
        if (!member) continue;
        platform::Transform* t = member->transform();
        t->SetLocalScale(defCharScale);
        Tweens::NewSequence()
            .AppendInterval(2.0f * static_cast<float>(i) * step)
            .Append(Tweens::Scale(t, glm::vec3(1.2f), 10.0f * step))
            .Append(Tweens::Scale(t, defCharScale, 10.0f * step));
    }
    co_return;
}

void CrowdRoster::TraceCrowd(const char* why) {
    if (platform::Trace::Enabled()) platform::Trace::Emit("crowd", {{"size", GetAllyCount()}, {"why", why}});
}

// ---------------------------------------------------------------------------------------------------
// 4. Gates and the finish run

void CrowdRoster::MultiplyAllies(Multiplier& multi) {
    const int before = GetAllyCount();
    const Multiplier::Change change = multi.ChangeFor(before);
    if (change.op == Multiplier::Change::Op::Add)
        AddAlly(change.count);
    else if (change.op == Multiplier::Change::Op::Remove)
        RemoveAlly(nullptr, change.count);
    if (platform::Trace::Enabled())
        platform::Trace::Emit("gate", {{"kind", platform::EnumNameOf(multi.type)},
                                       {"value", multi.value},
                                       {"before", before},
                                       {"after", GetAllyCount()}});
}

void CrowdRoster::RemoveAllyAtFinishLine(int count) {
    const int before = GetAllyCount();
    for (int i = 0; i < count && !allyChars.empty(); ++i) {
        AllyCharController* m = allyChars.back().Get();
        allyChars.pop_back();
        if (!m) continue;
        platform::Transform* t = m->transform();
        // Past the finish line a follower the trail does not reach glides into line; left on a tile, it
        // must not glide on from where it is put. A gate's pulse may be under way on it too: it stands
        // at its own size, not where the pulse was cut.
        Tweens::Kill(t);
        if (pulsed_) t->SetLocalScale(defCharScale);
        t->SetParent(nullptr, true);
        t->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        SwitchOffFirstCollider(*m);
        t->SetPosition(host_.transform()->position());
        m->Idle();
    }
    AnimatePlayerCount();
    if (GetAllyCount() != before) TraceCrowd("finish");
}

void CrowdRoster::CompleteOnTile(BonusTile& tile) {
    host_.StartCoroutine(tile.AnimateTile());
    if (platform::Trace::Enabled())
        platform::Trace::Emit(
            "bonus", {{"tile", tile.gameObject()->name}, {"completed", true}, {"multiplier", DecimalValue(tile.multiplier)}});
    OnLevelComplete(tile.multiplier);
}

// ---------------------------------------------------------------------------------------------------
// 5. Colour

void CrowdRoster::SetLevel() {
    GameController* session = GameController::Instance.Get();
    if (!session || !session->currentLevelInfo) return;
    SetColor(session->currentLevelInfo->color);
}

void CrowdRoster::SetColor(const std::string& newColor) {
    if (!newColor.empty()) color = newColor;
    if (platform::Trace::Enabled()) platform::Trace::Emit("color", {{"name", color}});
    platform::Transform* holder = allyParent.Get();
    if (!holder) return;
    const MaterialWithString* table = ColorTable();
    const platform::MaterialPtr m = table ? table->GetMaterialForName(color) : nullptr;
    for (platform::SkinnedMeshRenderer* body :
         holder->gameObject()->GetComponentsInChildren<platform::SkinnedMeshRenderer>(false)) {
        if (!body->enabled()) continue;
        if (AllyCharController* ally = body->GetComponentInParent<AllyCharController>()) ally->color = color;
        if (m) body->SetSharedMaterial(m);
    }
}

void CrowdRoster::ChangeColor(const std::string& col) {
    color = col;
    if (platform::Trace::Enabled()) platform::Trace::Emit("color", {{"name", color}});
    auto roster = allyChars;
    for (auto& member : roster)
        if (AllyCharController* m = member.Get()) m->SetColor(col);
}

void CrowdRoster::OnWrongPlatform() {
    const double now = platform::Time::timeAsDouble();
    if (now - lastLavaTime + kTimeTolerance < lavalObstacleTimeInterval) return;
    if (LevelScreens* ui = Hud()) ui->OnWrongColorCollected();
    lastLavaTime = now;
    RemoveAlly(nullptr, 1);
    Vibrate(HapticTypes::LightImpact);
}

void CrowdRoster::OnRightPlatform() {
    const double now = platform::Time::timeAsDouble();
    if (now - lastLavaTime + kTimeTolerance < lavalObstacleTimeInterval) return;
    lastLavaTime = now;
    AddAlly(1);
    ShowSplash();
    Vibrate(HapticTypes::LightImpact);
}

// ---------------------------------------------------------------------------------------------------
// 6. The end of a level

void CrowdRoster::OnLevelComplete(float multi) {
    host_.motion().Stop();
    if (GameController* session = GameController::Instance.Get()) host_.StartCoroutine(session->OnLevelComplete(multi));
    auto roster = allyChars;  // Idle must not change the list under us
    for (auto& member : roster)
        if (AllyCharController* m = member.Get()) m->Idle();
}

void CrowdRoster::Dance() {
    auto roster = allyChars;
    for (auto& member : roster)
        if (AllyCharController* m = member.Get()) m->Dance();
}

void CrowdRoster::OnLevelFailed() {
    GameController* session = GameController::Instance.Get();
    // Members lost after the win (on the tiles) change nothing: the level stays won.
    if (session && session->state == GameState::Completed) return;
    host_.motion().Stop();
    if (platform::Text* label = playerCount.Get())
        if (platform::Transform* holder = label->transform()->parent()) holder->gameObject()->SetActive(false);
    if (!failTraced_ && platform::Trace::Enabled()) platform::Trace::Emit("fail", {{"size", GetAllyCount()}});
    failTraced_ = true;
    if (session) session->OnLevelFailed();
}

}  // namespace game
