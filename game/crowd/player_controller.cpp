// PlayerController's crowd: the roster and every gain and loss of members, the contact dispatch, the
// colour rules and the finish run. Its movement is in game/runner/player_movement.cpp.
#include "game/crowd/player_controller.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "game/audio/haptic_types.h"
#include "game/audio/sound_manager.h"
#include "game/crowd/ally_char_controller.h"
#include "game/crowd/ally_parent.h"
#include "game/crowd/anim_param_manager.h"
#include "game/crowd/color_changer.h"
#include "game/crowd/color_platform.h"
#include "game/crowd/material_with_string.h"
#include "game/finish/bonus_tile.h"
#include "game/finish/incremental_system.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/obstacles/boulder.h"
#include "game/obstacles/multiplier.h"
#include "game/obstacles/number_wall.h"
#include "game/ui/blocker_hint.h"
#include "game/ui/ui_manager.h"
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

UIManager* Hud() {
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

platform::Ref<PlayerController> PlayerController::Instance;

void PlayerController::Awake() {
    if (!Instance) Instance = this;
    if (character) previousPlatPos = character->transform()->position();
    score = 0;
    if (character) defCharScale = character->transform()->localScale();
    allyChars.clear();
    if (mainChar) allyChars.push_back(mainChar);
    if (platform::Text* label = playerCount.Get())
        if (platform::Transform* holder = label->transform()->parent()) playerCountScale = holder->localScale();
}

void PlayerController::Start() {
    // After the crowd's own set-up. The bought speed levels run from the first frame, and the casts of
    // platform switching start where the body will be once a switch has ended at that speed.
    if (const IncrementalSystem* upgrades = IncrementalSystem::Instance.Get())
        forwardSpeed += upgrades->CurrentSpeedIncrease();
    boxcastSize = {charWidth, 0.1f, 0.2f};
    boxCenterOffset = {0.0f, 0.0f, switchAnimTime * forwardSpeed - 0.1f};
    if (platform::Text* label = playerCount.Get()) label->text = std::to_string(GetAllyCount());
}

void PlayerController::Warnings(std::vector<std::string>& out) const { CheckColorName(*this, "_Color", color, out); }

// ---------------------------------------------------------------------------------------------------
// The roster

bool PlayerController::InRoster(const AllyCharController* acc) const {
    if (!acc) return false;
    for (const auto& member : allyChars)
        if (member.Get() == acc) return true;
    return false;
}

float PlayerController::LeaderCycle() const {
    const AllyCharController* leader = allyChars.empty() ? nullptr : allyChars[0].Get();
    const platform::Animator* a = leader ? leader->GetComponentInChildren<platform::Animator>(true) : nullptr;
    if (!a) return 0.0f;
    const float t = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    return t - std::floor(t);
}

void PlayerController::AddAlly(AllyCharController* acc) {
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

void PlayerController::AddAlly(int count) {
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

void PlayerController::RemoveAlly(AllyCharController* acc, int count) {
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
    if (GetAllyCount() != before) TraceCrowd("remove");
}

void PlayerController::DropAllies(int count) {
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
            StartCoroutine(DespawnAllyAfterTime(t, 2.0f));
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
    if (GetAllyCount() != before) TraceCrowd("drop");
}

platform::Coroutine PlayerController::DespawnAllyAfterTime(platform::Ref<platform::Transform> ally, float time) {
    co_await platform::WaitForSeconds(time);
    if (platform::Transform* t = ally.Get()) platform::Destroy(t->gameObject());
}

void PlayerController::OnCountDecreased(int amount, bool useGroup) {
    score -= amount;
    if (UIManager* ui = Hud()) ui->UpdateScore(score);
    if (platform::Trace::Enabled()) platform::Trace::Emit("score", {{"score", score}});
    const float lift = useGroup ? 0.4f * platform::Random::InsideUnitCircle().y : 0.0f;
    ShowFloatingText(redScoreAnim.Get(), "-" + std::to_string(amount), lift);
}

void PlayerController::CoinAcquired(int amount) {
    score += amount;
    if (UIManager* ui = Hud()) ui->UpdateScore(score);
    if (platform::Trace::Enabled()) platform::Trace::Emit("score", {{"score", score}});
    ShowFloatingText(scoreAnim.Get(), "+" + std::to_string(amount), 0.0f);
}

void PlayerController::ShowFloatingText(platform::GameObject* templ, const std::string& text, float lift) {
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
    copy->SetActive(true);
}

void PlayerController::ShowSplash() {
    platform::ObjectPool* pool = platform::Pools::Get(pool3D);
    platform::GameObject* templ = splashParticle.Get();
    if (!pool || !templ) return;
    platform::GameObject* copy = pool->Spawn(templ, transform()->position(), templ->transform()->rotation());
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

void PlayerController::AnimatePlayerCount() {
    platform::Text* label = playerCount.Get();
    if (!label) return;
    int shown = 0;
    const std::string& text = label->text;
    if (auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), shown);
        ec != std::errc() || end != text.data() + text.size())
        shown = 0;
    platform::Ref<platform::Text> ref = label;
    Tweens::Count(
        shown, GetAllyCount(), 0.2f,
        [ref](int value) {
            if (platform::Text* l = ref.Get()) l->text = std::to_string(value);
        },
        label);
    if (platform::Transform* holder = label->transform()->parent())
        Tweens::NewSequence()
            .Append(Tweens::Scale(holder, playerCountScale * 1.5f, 0.2f).SetEase(platform::Ease::InSine))
            .Append(Tweens::Scale(holder, playerCountScale, 0.1f).SetEase(platform::Ease::OutSine));
}

platform::Coroutine PlayerController::ShowPassThroughEffect() {
    const float step = platform::Time::fixedDeltaTime();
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

void PlayerController::OnLevelFailed() {
    move = false;
    if (platform::Text* label = playerCount.Get())
        if (platform::Transform* holder = label->transform()->parent()) holder->gameObject()->SetActive(false);
    if (!failTraced_ && platform::Trace::Enabled()) platform::Trace::Emit("fail", {{"size", GetAllyCount()}});
    failTraced_ = true;
    if (GameController* session = GameController::Instance.Get()) session->OnLevelFailed();
}

void PlayerController::TraceCrowd(const char* why) {
    if (platform::Trace::Enabled()) platform::Trace::Emit("crowd", {{"size", GetAllyCount()}, {"why", why}});
}

// ---------------------------------------------------------------------------------------------------
// Gates, the finish run

void PlayerController::MultiplyAllies(Multiplier& multi) {
    const int64_t n = GetAllyCount();
    const int64_t value = multi.value;
    auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    switch (multi.type) {
        case MultiplierType::Add:
            AddAlly(multi.value);
            break;
        case MultiplierType::Subtract:
            RemoveAlly(nullptr, multi.value);
            break;
        case MultiplierType::Multiply:
            AddAlly(clamp(n * (value - 1)));
            break;
        case MultiplierType::Divide:
            // Content refuses such a gate when it loads; one made or changed at run time must not divide
            // by zero (or grow the crowd through a negative divisor).
            if (value < 1) {
                platform::Log::WarningF(
                    "The gate {} divides by {}: it needs a divisor of at least 1 and changes nothing", multi.name(),
                    multi.value);
                break;
            }
            // Whole members: the quotient rounds down.
            RemoveAlly(nullptr, clamp(n - n / value));
            break;
    }
    if (platform::Trace::Enabled())
        platform::Trace::Emit("gate", {{"kind", platform::EnumNameOf(multi.type)},
                                       {"value", multi.value},
                                       {"before", n},
                                       {"after", GetAllyCount()}});
}

void PlayerController::RemoveAllyAtFinishLine(int count) {
    const int before = GetAllyCount();
    for (int i = 0; i < count && !allyChars.empty(); ++i) {
        AllyCharController* m = allyChars.back().Get();
        allyChars.pop_back();
        if (!m) continue;
        platform::Transform* t = m->transform();
        // Past the finish line a follower the trail does not reach glides into line; left on a tile, it
        // must not glide on from where it is put.
        Tweens::Kill(t);
        t->SetParent(nullptr, true);
        t->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        SwitchOffFirstCollider(*m);
        t->SetPosition(transform()->position());
        m->Idle();
    }
    AnimatePlayerCount();
    if (GetAllyCount() != before) TraceCrowd("finish");
}

void PlayerController::OnLevelComplete(float multi) {
    move = false;
    if (GameController* session = GameController::Instance.Get()) StartCoroutine(session->OnLevelComplete(multi));
    auto roster = allyChars;  // Idle must not change the list under us
    for (auto& member : roster)
        if (AllyCharController* m = member.Get()) m->Idle();
}

void PlayerController::OnObstacleWallDestroyed() { obstacleWallHit = false; }

// ---------------------------------------------------------------------------------------------------
// Contacts

bool PlayerController::Handled(std::vector<platform::Ref<platform::GameObject>>& list, platform::GameObject* object) {
    for (const auto& seen : list)
        if (seen.Get() == object) return true;
    list.emplace_back(object);
    return false;
}

void PlayerController::Dispatched(const platform::Collider& other) {
    if (platform::Trace::Enabled()) platform::Trace::Emit("contact", {{"tag", other.tag()}, {"object", other.name()}});
}

void PlayerController::OnTriggerEnter(platform::Collider& other) {
    platform::GameObject* object = other.gameObject();
    const float z = other.transform()->position().z;
    const std::string& tag = other.tag();
    if (tag == "SawBlade") {
        if (Handled(obstaclesHit, object)) return;
        Dispatched(other);
        Vibrate(HapticTypes::Warning);
        OnCountDecreased(removeCountPerObstacle, false);
        if (UIManager* ui = Hud()) ui->OnWrongColorCollected();
        DropAllies(removeCountPerObstacle);
        if (allyChars.empty()) OnLevelFailed();
    } else if (tag == "Blocker") {
        Dispatched(other);
        Vibrate(HapticTypes::Warning);
        StartCoroutine(KnockbackPlayer());
        if (BlockerHint* hint = BlockerHint::Instance.Get()) hint->OnKnockback(other);
    } else if (tag == "Bullet") {
        if (Handled(obstaclesHit, object)) return;
        Dispatched(other);
        if (platform::Trace::Enabled()) platform::Trace::Emit("bullet", {{"hit", object->name}});
        platform::Destroy(object);
        RemoveAlly(nullptr, 1);
    } else if (tag == "Multiplier") {
        if (std::abs(lastGatePos - z) < 1.0f) return;
        Multiplier* gate = object->GetComponent<Multiplier>();
        if (!gate) {
            platform::Log::ErrorF("The gate {} has no Multiplier", object->name);
            return;
        }
        Dispatched(other);
        lastGatePos = z;
        other.SetEnabled(false);
        MultiplyAllies(*gate);
        StartCoroutine(ShowPassThroughEffect());
        Vibrate(HapticTypes::LightImpact);
    } else if (tag == "FinishLine") {
        if (finishLineReached) return;
        Dispatched(other);
        CrossFinishLine(z);
    } else if (tag == "NumberWall" || tag == "Boulder") {
        if (z - lastObstaclePos < 1.0f) return;
        for (const auto& seen : obstaclesHit)
            if (seen.Get() == object) return;
        const bool wall = tag == "NumberWall";
        NumberWall* numberWall = wall ? object->GetComponentInParent<NumberWall>() : nullptr;
        Boulder* boulder = wall ? nullptr : object->GetComponentInParent<Boulder>();
        if (!numberWall && !boulder) {
            // Holding the runner for a count-down nobody runs would hold it for ever.
            platform::Log::ErrorF("{} {} has no {} on it or above it", tag, object->name, tag);
            return;
        }
        Dispatched(other);
        obstaclesHit.emplace_back(object);
        Vibrate(HapticTypes::Warning);
        lastObstaclePos = z;
        obstacleWallHit = true;
        platform::Ref<PlayerController> self = this;
        auto done = [self] {
            if (PlayerController* p = self.Get()) p->OnObstacleWallDestroyed();
        };
        if (numberWall)
            numberWall->ReduceCountInTime(1.0f, done, true);
        else
            boulder->ReduceCountInTime(1.0f, done, true);
    } else if (tag == "ColorChanger") {
        ColorChanger* changer = object->GetComponent<ColorChanger>();
        if (!changer) {
            platform::Log::ErrorF("The colour changer {} has no ColorChanger", object->name);
            return;
        }
        Dispatched(other);
        ChangeColor(changer->color);
        Vibrate(HapticTypes::LightImpact);
    } else if (tag == "Bonus") {
        BonusTile* tile = object->GetComponent<BonusTile>();
        if (!tile) {
            platform::Log::ErrorF("The bonus tile {} has no BonusTile", object->name);
            return;
        }
        if (Handled(bonusHit, object)) return;
        Dispatched(other);
        if (GetAllyCount() > 5) {
            RemoveAllyAtFinishLine(5);
            if (platform::Trace::Enabled()) platform::Trace::Emit("bonus", {{"tile", object->name}, {"kept", 5}});
        } else {
            CompleteOnTile(*tile);
        }
    } else if (tag == "Tutorial") {
        if (Handled(tutorialsHit, object)) return;
        Dispatched(other);
        if (UIManager* ui = Hud()) {
            if (switchingPos)
                ui->CompleteSlideTutorial();
            else
                ui->ShowSlideTutorial();
        }
    } else if (tag == "ColorPlatform") {
        Dispatched(other);
        // The engine reports a stay from the second step of a contact on; the platform acts from the first.
        OnTriggerStay(other);
    }
}

void PlayerController::CrossFinishLine(float lineZ) {
    if (finishLineReached) return;
    finishLineReached = true;
    forwardSpeed *= 2.0f;
    if (platform::Trace::Enabled()) platform::Trace::Emit("finish", {{"z", lineZ}, {"speed", forwardSpeed}});
    LandForFinish();
}

void PlayerController::LandForFinish() {
    platform::Transform* body = character ? character->transform() : nullptr;
    if (!body) return;
    const bool onTiles = isAbovePlatform && !switchingPos && std::abs(body->position().y - startFaceY_) < 0.05f;
    if (!onTiles) Switch(SwitchKind::Land, nullptr);
}

BonusTile* PlayerController::LastBonusTile() {
    if (lastTile_) return lastTile_.Get();
    const GameController* session = GameController::Instance.Get();
    const LevelDetailScript* level = session ? session->currentLevelInfo.Get() : nullptr;
    const platform::GameObject* zone = level ? level->endSystem.Get() : nullptr;
    if (!zone) return nullptr;
    BonusTile* last = nullptr;
    for (BonusTile* tile : zone->GetComponentsInChildren<BonusTile>(false))
        if (!last || tile->transform()->position().z > last->transform()->position().z) last = tile;
    lastTile_ = last;
    return last;
}

void PlayerController::CompleteOnTile(BonusTile& tile) {
    StartCoroutine(tile.AnimateTile());
    if (platform::Trace::Enabled())
        platform::Trace::Emit(
            "bonus", {{"tile", tile.gameObject()->name}, {"completed", true}, {"multiplier", DecimalValue(tile.multiplier)}});
    OnLevelComplete(tile.multiplier);
}

void PlayerController::OnTriggerStay(platform::Collider& other) {
    if (stopRecording || !other.CompareTag("ColorPlatform")) return;
    ColorPlatform* platformColor = other.GetComponentInChildren<ColorPlatform>(true);
    if (!platformColor) return;
    if (color == platformColor->color)
        OnRightPlatform();
    else
        OnWrongPlatform();
}

// ---------------------------------------------------------------------------------------------------
// Colour

void PlayerController::SetLevel() {
    GameController* session = GameController::Instance.Get();
    if (!session || !session->currentLevelInfo) return;
    SetColor(session->currentLevelInfo->color);
}

void PlayerController::SetColor(const std::string& newColor) {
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

void PlayerController::ChangeColor(const std::string& col) {
    color = col;
    if (platform::Trace::Enabled()) platform::Trace::Emit("color", {{"name", color}});
    auto roster = allyChars;
    for (auto& member : roster)
        if (AllyCharController* m = member.Get()) m->SetColor(col);
}

void PlayerController::OnWrongPlatform() {
    const double now = platform::Time::timeAsDouble();
    if (now - lastLavaTime + kTimeTolerance < lavalObstacleTimeInterval) return;
    if (UIManager* ui = Hud()) ui->OnWrongColorCollected();
    lastLavaTime = now;
    RemoveAlly(nullptr, 1);
    Vibrate(HapticTypes::LightImpact);
}

void PlayerController::OnRightPlatform() {
    const double now = platform::Time::timeAsDouble();
    if (now - lastLavaTime + kTimeTolerance < lavalObstacleTimeInterval) return;
    lastLavaTime = now;
    AddAlly(1);
    ShowSplash();
    Vibrate(HapticTypes::LightImpact);
}

void PlayerController::OnStartLevel() {
    move = true;
    groundPoseIndex_ = currentCharPosIndex;
    if (AllyCharController* main = mainChar.Get()) {
        main->RunAnim();
        leaderRest_ = main->transform()->localPosition();
        leaderRestTurn_ = main->transform()->localRotation();
    }
    GameController* session = GameController::Instance.Get();
    if (session && session->currentLevelInfo) currentPlatform = session->currentLevelInfo->startPlatform;
    if (platform::Transform* body = character ? character->transform() : nullptr) {
        bodyRest_ = body->localPosition();
        startFaceY_ = body->position().y;
        platformPos = body->position();
    }
    switchOrigin_ = CurrentFace();
    FindFaceTiers();
}

}  // namespace game
