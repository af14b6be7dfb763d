// Contents:
//   1. Start, the frame and level progress
//   2. The costly-contact flash
//   3. The slide tutorial
//   4. Level set-up, the start screen, score and coins
//   5. The end screens and their buttons
//   6. The level-complete presentation

#include "game/ui/ui_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/audio/sound_manager.h"
#include "game/crowd/player_controller.h"
#include "game/finish/incremental_system.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_par.h"
#include "game/ui/despawn_to_pool.h"
#include "game/ui/gui_manager.h"
#include "game/util/data_strings.h"
#include "game/util/show.h"
#include "game/util/time_scale.h"
#include "game/util/utilities.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/pool/object_pool.h"
#include "platform/render/camera.h"
#include "platform/runtime/time.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"

namespace game {

using platform::Settings;

namespace {
// Game time is a double, the flash's end a float: a contact's end that the float rounded up a hair
// must not keep the flash on a frame longer.
constexpr float kTimeTolerance = 1e-5f;
// The pool of the interface coins that fly to the counter.
constexpr const char* kUIPool = "UIPool";
// A balance plus coins, held to 0 .. the largest 32-bit value: a full purse stays full instead of
// wrapping to 0 or below.
int CoinSum(long long balance, long long coins) {
    // Both operands are 64-bit, so the sum cannot overflow before the clamp: 2147483640 plus 20
    // gives 2147483647, and a negative total gives 0.
    return static_cast<int>(std::clamp<long long>(balance + coins, 0, std::numeric_limits<int>::max()));
}
}  // namespace

// ---------------------------------------------------------------------------------------------------
// Start, the frame and level progress

void UIManager::Start() {
    // OnLevelCompleted later asks LevelPar for the par and the stars.
    LevelPar::Load();
    // Shown, not stored again: loading a level writes nothing.
    shownCoins_ = std::max(0, Settings::GetInt(DataStrings::money, DataDefaults::Money));
    ShowText(coinsTxt.Get(), shownCoins_);
    // Only direct children with a UIImage are gathered. The references are kept so that each flash
    // need not search the hierarchy again.
    colorEffectImgs.clear();
    if (platform::GameObject* effect = wrongColorEffect.Get())
        for (platform::Transform* child : effect->transform()->children())
            if (auto* image = child->gameObject()->GetComponent<platform::UIImage>())
                colorEffectImgs.emplace_back(image);
    // The first image's alpha becomes the peak for all of them. It has to be read before
    // ShowEffect runs, since that sets the alphas to 0.
    defaultFade = colorEffectImgs.empty() ? 0.0f : colorEffectImgs.front()->color.a;
    // The slide tutorial starts again at step 1 with every load of the level scene.
    slideTutCount = 1;
    Settings::SetInt(DataStrings::slideTutorialCount, 1);
    if (platform::GameObject* screen = startScreen.Get(); screen && screen->activeSelf() && platform::Trace::Enabled())
        platform::Trace::Emit("panel", {{"name", screen->name}, {"on", true}});
}

// Drives two things each frame: the progress bar during gameplay, from the runner's z, and the end
// of the flash that OnWrongColorCollected began.
void UIManager::Update() {
    GameController* session = GameController::Instance.Get();
    if (session && session->state == GameState::Gameplay) {
        PlayerController* runner = PlayerController::Instance.Get();
        const float z = runner ? runner->transform()->position().z : 0.0f;
        // A finish distance of 0 counts as a full bar and avoids the division. Otherwise z = 30
        // with the line at 120 gives 0.25.
        UpdateLevelProgress(finishLineDist == 0.0f ? 1.0f : z / finishLineDist);
    }
    // lastEffectTime holds the moment the flash is to end, not when it began. While it lies ahead,
    // ShowEffect returns at once if the flash already runs.
    if (lastEffectTime > platform::Time::time() + kTimeTolerance)
        ShowEffect();
    else if (effectActive)
        HideEffect();
}

// Clamped because the runner may stand before the origin or run past the finish line, and neither
// may push the marker off its track.
void UIManager::UpdateLevelProgress(float progress) {
    const float p = std::clamp(progress, 0.0f, 1.0f);
    if (platform::UIImage* bar = levelProgressImg.Get()) platform::Tweens::Fill(bar, p, 0.01f);
    // The marker's place is linear in p: with a minimum of -200 and a range of 400, p = 0.25 puts
    // it at -100.
    if (platform::RectTransform* marker = levelProgressIndicator.Get())
        platform::Tweens::AnchorPosX(marker, progressIndicatorExtent.min + p * progressIndicatorExtent.range(), 0.01f);
}

// ---------------------------------------------------------------------------------------------------
// The costly-contact flash

void UIManager::OnWrongColorCollected() {
    // Every contact moves the end forward without restarting the fade. With effectTime 0.5,
    // contacts at 10.0 and 10.3 make one flash that ends at 10.8.
    lastEffectTime = platform::Time::time() + effectTime;
    if (!effectActive && platform::Trace::Enabled()) platform::Trace::Emit("flash", {{"on", true}});
    // ShowEffect must come before effectActive is set: it returns early when the flag is on, and
    // no fade would be built.
    ShowEffect();
    effectActive = true;
    if (platform::GameObject* effect = wrongColorEffect.Get()) effect->SetActive(true);
}

// Gives each image an endless fade up to defaultFade and back to 0. One cycle takes twice
// effectTime, so repeated contacts keep it blinking until HideEffect kills it.
void UIManager::ShowEffect() {
    if (effectActive) return;
    for (auto& ref : colorEffectImgs) {
        platform::UIImage* image = ref.Get();
        if (!image) continue;
        platform::Tweens::Kill(image);
        // HideEffect leaves the alpha wherever the fade stopped, so each new flash begins from 0
        // here.
        image->color.a = 0.0f;
        platform::Sequence fade = platform::Tweens::NewSequence();
        fade.Append(platform::Tweens::Fade(image, defaultFade, effectTime));
        fade.Append(platform::Tweens::Fade(image, 0.0f, effectTime));
        fade.SetLoops(-1);
    }
}

// Clearing effectActive lets the next contact build new fades and report a new flash.
void UIManager::HideEffect() {
    effectActive = false;
    for (auto& ref : colorEffectImgs)
        if (platform::UIImage* image = ref.Get()) platform::Tweens::Kill(image);
    if (platform::GameObject* effect = wrongColorEffect.Get()) effect->SetActive(false);
    if (platform::Trace::Enabled()) platform::Trace::Emit("flash", {{"on", false}});
}

void UIManager::AllyCollectFeedback(const std::string& txt) {
    platform::Text* line = allyCollectFeedback.Get();
    if (!line) return;
    ShowText(line, txt);
    // Switching the holder off first makes switching it on a real change, so whatever reacts to
    // being enabled runs again even while an earlier message is still up.
    if (platform::Transform* holder = line->transform()->parent()) {
        holder->gameObject()->SetActive(false);
        holder->gameObject()->SetActive(true);
    }
    if (platform::Trace::Enabled()) platform::Trace::Emit("feedback", {{"text", txt}});
}

// ---------------------------------------------------------------------------------------------------
// The slide tutorial

int UIManager::TutorialComplete() const { return Settings::GetInt(DataStrings::tutorial, DataDefaults::Tutorial); }

// Shows the current step and freezes game time until CompleteSlideTutorial lets it run again. Once
// the tutorial is stored as done (1), the call does nothing and time keeps running.
void UIManager::ShowSlideTutorial() {
    if (TutorialComplete() == 1) return;
    if (slideTutCount <= 4) {
        if (platform::GameObject* parent = slideTutScreenParent.Get()) {
            // Steps count from 1 in child order, so at slideTutCount 2 the second child is shown
            // and the others are hidden. Reordering the children reorders the tutorial.
            int position = 1;
            for (platform::Transform* child : parent->transform()->children())
                ShowPanel(child->gameObject(), position++ == slideTutCount);
        }
        if (PlayerController* runner = PlayerController::Instance.Get()) {
            // Steps 1 and 4 pass false, steps 2 and 3 pass true.
            runner->SetTutorialSwipe(!(slideTutCount == 1 || slideTutCount == 4));
        }
    }
    SetTimeScale(0.0f);
    stepWaiting_ = true;
    if (platform::Trace::Enabled()) platform::Trace::Emit("tutorial", {{"step", slideTutCount}, {"done", false}});
}

// Closes the step on show, stores the count and restarts game time. The count goes up first, so
// what is stored is the next step, and the trace below subtracts 1 to name the one just finished.
void UIManager::CompleteSlideTutorial() {
    ++slideTutCount;
    if (platform::GameObject* parent = slideTutScreenParent.Get())
        for (platform::Transform* child : parent->transform()->children()) ShowPanel(child->gameObject(), false);
    Settings::SetInt(DataStrings::slideTutorialCount, slideTutCount);
    // Finishing step 4 makes the count 5, which marks the whole tutorial done. Leaving earlier
    // stores no completion, and Start goes back to step 1.
    if (slideTutCount > 4) Settings::SetInt(DataStrings::tutorial, 1);
    SetTimeScale(1.0f);
    stepWaiting_ = false;
    if (platform::Trace::Enabled()) platform::Trace::Emit("tutorial", {{"step", slideTutCount - 1}, {"done", true}});
}

// ---------------------------------------------------------------------------------------------------
// Level set-up, the start screen, score and coins

void UIManager::SetValues() {
    // Takes the level's number and finish distance for the progress display. Without a finish line
    // the previous finishLineDist stays in use by Update.
    if (LevelManager* levels = LevelManager::Instance.Get())
        ShowText(currentLevelInProgress.Get(), levels->externalLevel);
    GameController* session = GameController::Instance.Get();
    if (session && session->currentLevelInfo && session->currentLevelInfo->finishLine)
        finishLineDist = session->currentLevelInfo->finishLine->transform()->position().z;
}

void UIManager::StartLevel() {
    GameController* session = GameController::Instance.Get();
    // A second tap during gameplay is ignored, so the hiding is not scheduled twice and StartGame
    // is not called again.
    if (!session || session->state == GameState::Gameplay) return;
    // The start screen stays up for a second of game time after the tap.
    Invoke(&UIManager::DisableStartScreen, 1.0f);
    // The fade takes 0.3 seconds, so the screen is already invisible for most of the second before
    // DisableStartScreen switches it off.
    FadeStartScreen();
    session->StartGame();
}

// The panel is hidden before the alphas come back, so the restored screen does not flash up over
// the game, yet is opaque if shown again.
void UIManager::DisableStartScreen() {
    ShowPanel(startScreen.Get(), false);
    RestoreStartScreen();
}

void UIManager::FadeStartScreen() {
    platform::GameObject* screen = startScreen.Get();
    if (!screen || !screen->activeInHierarchy()) return;
    // Undoes any unfinished fade before alphas are recorded. Otherwise an image caught at 0.4
    // would have 0.4 saved as its normal alpha.
    RestoreStartScreen();
    constexpr float kFade = 0.3f;
    screen->ForEachComponentInChildren<platform::UIImage>(false, [this](platform::UIImage* image) {
        // The alpha is saved before its fade is created, for RestoreStartScreen to put back.
        fadedImages_.emplace_back(image, image->color.a);
        startFades_.push_back(platform::Tweens::Fade(image, 0.0f, kFade));
    });
    screen->ForEachComponentInChildren<platform::Text>(false, [this](platform::Text* text) {
        fadedTexts_.emplace_back(text, text->color.a);
        startFades_.push_back(platform::Tweens::Fade(text, 0.0f, kFade));
    });
}

void UIManager::RestoreStartScreen() {
    // Fades are killed before the alphas are written, or one still running would overwrite them.
    // With the lists emptied at the end, a second call changes nothing.
    for (platform::Tween& fade : startFades_) fade.Kill();
    startFades_.clear();
    for (auto& [image, alpha] : fadedImages_)
        if (platform::UIImage* i = image.Get()) i->color.a = alpha;
    for (auto& [text, alpha] : fadedTexts_)
        if (platform::Text* t = text.Get()) t->color.a = alpha;
    fadedImages_.clear();
    fadedTexts_.clear();
}

void UIManager::UpdateScore(int score) { ShowText(scoreTxt.Get(), score); }

// Shown and stored balance are set together here. At the end of a level they part for a while:
// OnLevelCompleted stores the reward at once, and AnimateMoneyIncrease lets the shown number catch
// up.
void UIManager::UpdateCoins(int balance) {
    shownCoins_ = std::max(0, balance);
    ShowText(coinsTxt.Get(), shownCoins_);
    Settings::SetInt(DataStrings::money, shownCoins_);
}

// ---------------------------------------------------------------------------------------------------
// The end screens and their buttons

bool UIManager::MenuOpen() const {
    // The menu is looked for on this same object; without one it counts as closed.
    const GUIManager* menu = GetComponent<GUIManager>();
    return menu && menu->MenuOpen();
}

void UIManager::HideMenuButton() {
    if (platform::GameObject* button = menuButton.Get()) button->SetActive(false);
}

void UIManager::OnLevelFailed() {
    HideMenuButton();
    ShowPanel(levelFailPanel.Get(), true);
    if (platform::Trace::Enabled()) platform::Trace::Emit("screen", {{"screen", "fail"}});
}

// ---------------------------------------------------------------------------------------------------
// The level-complete presentation

int UIManager::RewardFor(float factor, int score) {
    if (score <= 0 || !std::isfinite(factor)) return 0;
    // Working in whole hundredths removes float error before the truncation: 2.3f is slightly
    // below 2.3, so times 10 it would truncate to 22, while 230 * 10 / 100 gives 23.
    const double hundredths = std::round(static_cast<double>(factor) * 100.0);
    if (hundredths <= 0.0) return 0;
    constexpr int kMost = std::numeric_limits<int>::max();
    // Beyond the largest balance there is nothing to count (and the product would not fit).
    if (hundredths * score >= 100.0 * kMost) return kMost;
    return static_cast<int>(static_cast<long long>(hundredths) * score / 100);  // truncated toward zero
}

// Works out and stores the reward, fills the complete screen, then starts the chain of reveal,
// CountReward and FlyRewardCoins. The chain is display only: the balance is already stored before
// it begins.
void UIManager::OnLevelCompleted(float multiplier) {
    lastMultiplier_ = multiplier;
    LevelManager* levels = LevelManager::Instance.Get();
    char heading[48];
    const auto written = fmt::format_to_n(heading, sizeof heading, "Level {}\nCompleted", levels ? levels->externalLevel : 0);
    // format_to_n adds no terminator and reports the full length even when it had to cut, so the
    // view is limited to the buffer.
    ShowText(levelNumberText.Get(), std::string_view(heading, std::min(written.size, sizeof heading)));
    HideMenuButton();
    ShowPanel(levelCompletePanel.Get(), true);
    // Everyone still with the runner has stood idle since the finish; now they celebrate.
    if (PlayerController* runner = PlayerController::Instance.Get()) runner->crowd().Dance();
    // The final tile's multiplier and the bought multiplier levels, to hundredths as the reward uses it,
    // so the label and the coins agree.
    const IncrementalSystem* upgrades = IncrementalSystem::Instance.Get();
    const float sum = multiplier + (upgrades ? upgrades->CurrentMultiplier() : 0.0f);
    // A tile of 1.4 with bought levels worth 0.25 gives 1.65, and a score of 40 then pays 66. A
    // sum that is not finite becomes 0 and pays nothing.
    const float factor = std::isfinite(sum) ? std::round(sum * 100.0f) / 100.0f : 0.0f;
    ShowText(multiplierTxt.Get(), "X " + GeneralNumber(factor));
    PlayerController* runner = PlayerController::Instance.Get();
    score_ = runner ? runner->crowd().score : 0;
    totalScore_ = RewardFor(factor, score_);
    ShowText(levelScoreTxt.Get(), score_);
    // The total starts at the bare score; CountReward moves it on to the reward.
    ShowText(totalEndScore.Get(), score_);
    // The stars compare the player's own play with par: the score times the tile's multiplier, without the
    // bought reward factor, which par (found at upgrade level 0) never had.
    const float tile = std::isfinite(multiplier) ? std::round(multiplier * 100.0f) / 100.0f : 0.0f;
    // With the same 1.4 tile and score of 40, par is compared with 56, not with the 66 paid out.
    // Par is looked up by internalLevel plus 1, or by 0 without a LevelManager.
    stars_ = LevelPar::StarsFor(RewardFor(tile, score_), LevelPar::Of(levels ? levels->internalLevel + 1 : 0));
    // The first stars_ entries light up: 2 stars colour indices 0 and 1 and dim the rest.
    for (size_t i = 0; i < stars.size(); ++i)
        if (platform::Text* star = stars[i].Get()) star->color = static_cast<int>(i) < stars_ ? starColor : starDimColor;
    // The reward is the player's from here: stored at once, whatever becomes of the presentation.
    Settings::SetInt(DataStrings::money, CoinSum(Settings::GetInt(DataStrings::money, DataDefaults::Money), totalScore_));
    if (platform::Trace::Enabled())
        platform::Trace::Emit("screen", {{"screen", "complete"},
                                         {"multiplier", std::round(static_cast<double>(multiplier) * 1e4) / 1e4},
                                         {"factor", GeneralNumber(factor)},
                                         {"score", score_},
                                         {"reward", totalScore_},
                                         {"stars", stars_}});
    // Without a multiplier label an equal pause takes the place of its fade, so the count starts
    // at the same moment either way.
    platform::Sequence reveal = platform::Tweens::NewSequence();
    if (platform::Text* label = multiplierTxt.Get())
        reveal.Append(platform::Tweens::Fade(label, 1.0f, 0.2f));
    else
        reveal.AppendInterval(0.2f);
    reveal.AppendCallback([this] { CountReward(); });
    // The callback captures this, so the sequence is linked to the component.
    reveal.SetLink(this);
}

// Runs the shown total from score to reward in one second, and only on completion sends the coins
// off.
void UIManager::CountReward() {
    platform::Tweens::Count(
        score_, totalScore_, 1.0f, [this](int value) { ShowText(totalEndScore.Get(), value); }, this)
        .OnComplete([this] { FlyRewardCoins(); });
}

glm::vec2 UIManager::CentreOf(const platform::Ref<platform::RectTransform>& rect) const {
    const platform::RectTransform* r = rect.Get();
    // A missing rectangle gives the middle of the screen, so callers always get a usable point in
    // screen pixels.
    return r ? Utilities::RectTransformToScreenSpace(*r).center() : Utilities::ScreenSize() * 0.5f;
}

// Both routines run side by side: the counter does not wait for coins to land, and still rises if
// none can be spawned.
void UIManager::FlyRewardCoins() {
    const glm::vec2 start = CentreOf(coinImgInLevelComplete), target = CentreOf(coinsImg);
    StartCoroutine(AnimateCoins(start, target));
    StartCoroutine(AnimateMoneyIncrease(static_cast<float>(totalScore_)));
}

// Takes a coin from the pool and places it at a screen point. Returns null when the pool, the
// prefab or the coin's RectTransform is missing, so callers must check; the warning is logged once
// per UIManager.
platform::RectTransform* UIManager::SpawnCoinAt(glm::vec2 screenPoint) {
    platform::ObjectPool* pool = platform::Pools::Get(kUIPool);
    platform::GameObject* coin = pool && coinAnimObj ? pool->Spawn(coinAnimObj.Get()) : nullptr;
    auto* rect = coin ? coin->GetComponent<platform::RectTransform>() : nullptr;
    if (!rect) {
        if (!coinWarned_)
            platform::Log::WarningF(
                "UIManager: no interface coin to fly (a pool named \"{}\" with _CoinAnimObj, "
                "a RectTransform on the coin)",
                kUIPool);
        coinWarned_ = true;
        // A coin without a RectTransform goes back to the pool at once, since the caller gets null
        // and could not return it.
        if (coin && pool) pool->Despawn(coin);
        return nullptr;
    }
    platform::Tweens::Kill(coin);
    coin->SetActive(true);
    // Placed before the caller adds its movement, which starts from the current position.
    rect->anchoredPosition = Utilities::AnchoredPositionAt(*rect, screenPoint);
    return rect;
}

void UIManager::ReturnCoinLater(platform::GameObject* coin, float seconds) {
    // An existing component is reused, so a coin that comes round again does not gather one more
    // per flight.
    auto* back = coin->GetComponent<DespawnToPool>();
    if (!back) back = coin->AddComponent<DespawnToPool>();
    back->time = seconds;
    back->poolName = kUIPool;
    back->Initialize();
}

// Twenty coins spread into a ring, then leave one after another for the target.
platform::Coroutine UIManager::AnimateCoins(glm::vec2 start, glm::vec2 target) {
    co_await platform::NextFrame();
    constexpr int kCoins = 20;
    constexpr float kTwoPi = 6.28318530718f;
    // References rather than plain pointers, because a coin may be destroyed while the routine
    // waits; the second loop skips those.
    std::array<platform::Ref<platform::RectTransform>, kCoins> coins;
    int flying = 0;
    for (int i = 0; i < kCoins; ++i) {
        // Twenty coins stand 18 degrees apart, each at its own random radius.
        const float angle = kTwoPi * static_cast<float>(i) / kCoins;
        const float radius = platform::Random::Range(50.0f, 100.0f);
        platform::RectTransform* coin = SpawnCoinAt(start);
        // One failed spawn ends the whole flight. Coins already out have their return scheduled
        // and need no clean-up here.
        if (!coin) co_return;
        // The ring's radius is in canvas units, so it looks the same on every screen size.
        const glm::vec2 c = Utilities::RectTransformToScreenSpace(*coin).center();
        const glm::vec2 out =
            c + glm::vec2(std::cos(angle), std::sin(angle)) * radius * Utilities::PixelsPerUnit(*coin);
        platform::Tweens::AnchorPos(coin, Utilities::AnchoredPositionAt(*coin, out), 0.2f);
        // The extra second must cover the waits before a coin leaves. The last one starts after
        // about 0.22 + 19 * 0.03 = 0.79 seconds and needs coinAnimateTime more. More coins or
        // longer gaps would use up the remaining 0.21, and coins would vanish in flight.
        ReturnCoinLater(coin->gameObject(), coinAnimateTime + 1.0f);
        coins[static_cast<size_t>(flying++)] = coin;
    }
    // Slightly longer than the 0.2 second spread, so the ring is complete before the first coin
    // leaves.
    co_await platform::WaitForSeconds(0.22f);
    for (int i = 0; i < flying; ++i) {
        platform::RectTransform* coin = coins[static_cast<size_t>(i)].Get();
        if (!coin) continue;
        platform::Tweens::Kill(coin->gameObject());
        coin->gameObject()->SetActive(true);
        // Each coin jumps back to the start point when its turn comes, so all fly the same path
        // instead of leaving from the ring.
        coin->anchoredPosition = Utilities::AnchoredPositionAt(*coin, start);
        platform::Tweens::AnchorPos(coin, Utilities::AnchoredPositionAt(*coin, target), coinAnimateTime)
            .OnComplete([] {
                if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayCoinArriveSound();
            });
        co_await platform::WaitForSeconds(0.03f);
    }
}

// Counts the shown balance up in steps of a tenth of the reward, at least 1, every 0.1 seconds. A
// reward of 45 has a step of 4.5, floored to 4: eleven additions of 4 and a last one of 1. Nothing
// is stored here, as OnLevelCompleted already did that.
platform::Coroutine UIManager::AnimateMoneyIncrease(float extraMoney) {
    int current = shownCoins_;
    ShowText(coinsTxt.Get(), current);
    float step = extraMoney / 10.0f;
    // A reward of 0 ends here, without steps or vibration.
    if (step == 0.0f) {
        shownCoins_ = CoinSum(current, static_cast<long long>(extraMoney));
        ShowText(coinsTxt.Get(), shownCoins_);
        co_return;
    }
    if (step < 1.0f) step = 1.0f;
    for (;;) {
        shownCoins_ = current;
        ShowText(coinsTxt.Get(), current);
        // Tested after the text is updated, so the final balance is shown before the routine ends.
        if (!(extraMoney > 0.0f)) co_return;
        if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayVibration(HapticTypes::LightImpact);
        if (step > extraMoney) step = extraMoney;
        // The loop relies on a whole extraMoney, which the caller's int provides: a remaining 0.5
        // would floor to 0 coins and never run out.
        const int add = static_cast<int>(std::floor(step));
        current = CoinSum(current, add);
        extraMoney -= static_cast<float>(add);
        co_await platform::WaitForSeconds(0.1f);
    }
}

// Handles one coin picked up during play. The flight is decoration: the balance rises and is
// stored at once, even if no coin could be spawned.
void UIManager::AnimateCoinInGP(const glm::vec3& position) {
    glm::vec2 from = Utilities::ScreenSize() * 0.5f;
    // The projected depth is dropped; without a main camera the coin starts from the middle of the
    // screen.
    if (platform::Camera* cam = platform::Camera::main())
        from = glm::vec2(cam->WorldToScreenPoint(position, Utilities::ScreenSize()));
    if (platform::RectTransform* coin = SpawnCoinAt(from)) {
        platform::Tweens::AnchorPos(coin, Utilities::AnchoredPositionAt(*coin, CentreOf(coinsImg)), coinAnimateTime);
        // The coin stays a tenth of the flight time past its arrival: with 0.5 seconds it goes
        // back at 0.55.
        ReturnCoinLater(coin->gameObject(), coinAnimateTime * 1.1f);
    }
    UpdateCoins(CoinSum(shownCoins_, 1));
    if (SoundManager* sound = SoundManager::Instance.Get()) {
        if (platform::AudioSource* source = sound->audioSource.Get()) {
            source->PlayOneShot(sound->itemCollect, static_cast<float>(sound->sfxVolume));
            if (platform::Trace::Enabled())
                platform::Trace::Emit("sound", {{"clip", sound->itemCollect.path()},
                                                {"pitch", source->pitch},
                                                {"volume", std::clamp(source->volume, 0.0f, 1.0f) * sound->sfxVolume}});
        }
        sound->PlayVibration(HapticTypes::LightImpact);
    }
    if (platform::Trace::Enabled()) platform::Trace::Emit("coin", {{"balance", shownCoins_}});
}

// Throws eight coins outward from an element as pure decoration; the balance is not touched.
void UIManager::BurstCoins(const platform::RectTransform& from) {
    constexpr int kCoins = 8;
    constexpr float kTwoPi = 6.28318530718f;
    const glm::vec2 at = Utilities::RectTransformToScreenSpace(from).center();
    for (int i = 0; i < kCoins; ++i) {
        platform::RectTransform* coin = SpawnCoinAt(at);
        if (!coin) return;
        // The half step puts the first coin at 22.5 degrees and the rest 45 degrees apart, so none
        // flies exactly sideways or straight up.
        const float angle = kTwoPi * (static_cast<float>(i) + 0.5f) / kCoins;
        // Radii alternate between 70 and 90 canvas units, giving the ring an uneven edge.
        const float radius = 70.0f + 20.0f * static_cast<float>(i % 2);
        const glm::vec2 out =
            at + glm::vec2(std::cos(angle), std::sin(angle)) * radius * Utilities::PixelsPerUnit(*coin);
        platform::Tweens::AnchorPos(coin, Utilities::AnchoredPositionAt(*coin, out), 0.3f);
        // Returned just after the 0.3 second spread has ended.
        ReturnCoinLater(coin->gameObject(), 0.35f);
    }
}

void UIManager::OnLevelContinue() {
    if (GameController* session = GameController::Instance.Get()) session->GoToNextLevel();
}

void UIManager::OnLevelRetry() {
    if (GameController* session = GameController::Instance.Get()) session->Restart();
}

void UIManager::OnLevelReset() { OnLevelRetry(); }

// Pausing slows game time to a hundredth instead of stopping it: one second of game time then
// takes 100 real seconds. The tutorial, by contrast, uses a full stop.
void UIManager::OnGamePaused() { SetTimeScale(0.01f); }

void UIManager::OnGameResumed() { SetTimeScale(1.0f); }

void UIManager::TurnOffAfterTime(platform::GameObject* obj) {
    // The object is held by reference through the one second wait, so TurnOff can find it gone and
    // do nothing. A null object starts no routine.
    if (obj) StartCoroutine(TurnOff(platform::Ref<platform::GameObject>(obj)));
}

platform::Coroutine UIManager::TurnOff(platform::Ref<platform::GameObject> obj) {
    co_await platform::WaitForSeconds(1.0f);
    if (platform::GameObject* o = obj.Get()) o->SetActive(false);
}

}  // namespace game
