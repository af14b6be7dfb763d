#include "game/ui/blocker_hint.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/ui/ui_manager.h"
#include "game/util/show.h"
#include "platform/services/trace.h"

namespace game {

platform::Ref<BlockerHint> BlockerHint::Instance;

const char* HintSwipeName(HintSwipe swipe) {
    switch (swipe) {
        case HintSwipe::Up:
            return "up";
        case HintSwipe::Down:
            return "down";
        case HintSwipe::None:
            break;
    }
    return "none";
}

namespace {

// A platform face the body can run on: the top of a platform, or upside down under it.
struct Face {
    const platform::Collider* platform = nullptr;
    bool top = true;
    bool operator==(const Face&) const = default;
};

// The level as the runner's switches see it at one blocker.
class WayFinder {
public:
    WayFinder(const PlayerController& runner, const platform::Bounds& blocker) : runner_(runner), blocker_(blocker) {}

    HintSwipe Find() {
        const platform::Collider* own =
            runner_.motion().currentPlatform ? runner_.motion().currentPlatform->GetComponent<platform::Collider>() : nullptr;
        const AllyCharController* leader = runner_.crowd().mainChar.Get();
        const platform::BoxCollider* volume = leader ? leader->GetComponent<platform::BoxCollider>() : nullptr;
        const platform::Transform* body = runner_.motion().character ? runner_.motion().character->transform() : nullptr;
        if (!own || !volume || !body) return HintSwipe::None;
        // The volume's reach below and above the body's feet, upright.
        const float scale = leader->transform()->lossyScale().y;
        low_ = (volume->center().y - volume->size().y / 2.0f) * scale;
        high_ = (volume->center().y + volume->size().y / 2.0f) * scale;
        x_ = body->position().x;

        const Face start{own, runner_.motion().isAbovePlatform};
        if (Passes(start)) return HintSwipe::None;  // the face it runs on clears the blocker: nothing to show
        for (HintSwipe first : {HintSwipe::Up, HintSwipe::Down})
            if (std::optional<Face> f = After(start, first); f && Passes(*f)) return first;
        for (HintSwipe first : {HintSwipe::Up, HintSwipe::Down}) {
            const std::optional<Face> f = After(start, first);
            if (!f) continue;
            for (HintSwipe second : {HintSwipe::Up, HintSwipe::Down})
                if (std::optional<Face> g = After(*f, second); g && *g != start && Passes(*g)) return first;
        }
        return HintSwipe::None;
    }

private:
    static float Height(const Face& f) {
        const platform::Bounds b = f.platform->bounds();
        return f.top ? b.max().y : b.min().y;
    }

    // The runner's volume on this face, abreast of the blocker, shares no room with it, and the face's
    // platform carries the runner the whole way along it.
    bool Passes(const Face& f) const {
        const platform::Bounds p = f.platform->bounds();
        if (p.min().z > blocker_.min().z || p.max().z < blocker_.max().z) return false;
        const float y = Height(f);
        const float from = f.top ? y + low_ : y - high_;
        const float to = f.top ? y + high_ : y - low_;
        // Touching faces do not meet, as for the contacts themselves.
        return to <= blocker_.min().y || from >= blocker_.max().y;
    }

    // Where a swipe from this face takes the body, as the switches do it.
    std::optional<Face> After(const Face& f, HintSwipe swipe) {
        const bool up = swipe == HintSwipe::Up;
        if (f.top != up) return Face{f.platform, !f.top};  // around the edge of its own platform
        const platform::Collider* next = Nearest(f, up);
        if (!next) return std::nullopt;
        return Face{next, !up};
    }

    // The nearest platform straight above (or below) the face at the blocker, that is neither the
    // face's own nor touching the switch casts' box where it starts.
    const platform::Collider* Nearest(const Face& f, bool up) {
        const glm::vec3 from(x_, Height(f), blocker_.center.z);
        const glm::vec3 half = glm::vec3(runner_.motion().charWidth, 0.1f, 0.2f) / 2.0f;
        platform::Physics::BoxCastAll(from, half, glm::vec3(0.0f, up ? 1.0f : -1.0f, 0.0f), platform::Physics::Infinity,
                                      runner_.motion().platformLayer, hits_);
        for (const platform::RaycastHit& hit : hits_)
            if (hit.distance > 0.0f && hit.collider != f.platform) return hit.collider;
        return nullptr;
    }

    const PlayerController& runner_;
    const platform::Bounds blocker_;
    float low_ = 0.0f, high_ = 0.0f, x_ = 0.0f;
    std::vector<platform::RaycastHit> hits_;
};

}  // namespace

HintSwipe WayPast(const PlayerController& runner, const platform::Bounds& blocker) {
    return WayFinder(runner, blocker).Find();
}

void BlockerHint::Awake() {
    if (!Instance) Instance = this;
    KnockbackListener::Instance = Instance;
}

void BlockerHint::Start() {
    // Written switched off or not, the prompts start hidden.
    if (platform::GameObject* u = up.Get()) u->SetActive(false);
    if (platform::GameObject* d = down.Get()) d->SetActive(false);
}

void BlockerHint::Update() {
    if (!blocker_.IsUnset()) Refresh();
}

void BlockerHint::OnKnockback(platform::Collider& blocker) {
    if (blocker_.Get() == &blocker) {
        ++inARow_;
    } else {
        Show(HintSwipe::None);
        blocker_ = &blocker;
        inARow_ = 1;
    }
    Refresh();
}

void BlockerHint::Refresh() {
    const platform::Collider* blocker = blocker_.Get();
    const PlayerController* runner = PlayerController::Instance.Get();
    const GameController* session = GameController::Instance.Get();
    if (!blocker || !runner || !session || session->state != GameState::Gameplay) return Forget();
    // Beyond it once the runner's volume is: its leader carries it.
    const AllyCharController* leader = runner->crowd().mainChar.Get();
    const platform::Collider* volume = leader ? leader->GetComponent<platform::Collider>() : nullptr;
    const float back = volume ? volume->bounds().min().z : runner->transform()->position().z;
    if (back >= blocker->bounds().max().z) return Forget();
    if (inARow_ < 2) return;
    const LevelScreens* ui = session->uiManager.Get();
    if (ui && ui->SlideTutorialWaiting()) return Show(HintSwipe::None);
    // Held while a switch is under way (the face it goes to is not the one it runs on yet) and while a
    // knock-back holds the runner's swipes: a prompt shown then would ask for a swipe that does nothing.
    if (runner->motion().switchingPos || runner->motion().stopRecording) return;
    Show(WayPast(*runner, blocker->bounds()));
}

void BlockerHint::Show(HintSwipe swipe) {
    if (swipe == showing_) return;
    showing_ = swipe;
    ShowPanel(up.Get(), swipe == HintSwipe::Up);
    ShowPanel(down.Get(), swipe == HintSwipe::Down);
    if (swipe != HintSwipe::None && platform::Trace::Enabled())
        if (const platform::Collider* blocker = blocker_.Get())
            platform::Trace::Emit("hint",
                                  {{"kind", "blocker"}, {"object", blocker->name()}, {"dir", HintSwipeName(swipe)}});
}

void BlockerHint::Forget() {
    Show(HintSwipe::None);
    blocker_.Reset();
    inARow_ = 0;
}

}  // namespace game
