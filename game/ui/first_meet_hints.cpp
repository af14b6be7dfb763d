/*
 * Builds a list of the level's things sorted by z, then looks through it on each frame of play for
 * a kind of thing the player has not met. The first Update in Gameplay runs Survey and later ones
 * reuse things_, so the search can stop at the first thing out of range. Update runs down the hint
 * on the screen before it looks for a new one, and both steps go through Show, which keeps
 * showing_, left_ and the panel in step. HintKind::Count stands for no hint, and the other values
 * double as bit numbers in the stored mask.
 */
#include "game/ui/first_meet_hints.h"

#include <algorithm>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/color_changer.h"
#include "game/crowd/color_platform.h"
#include "game/crowd/enemy_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_manager.h"
#include "game/obstacles/boulder.h"
#include "game/obstacles/multiplier.h"
#include "game/obstacles/number_wall.h"
#include "game/obstacles/throw_ball.h"
#include "game/obstacles/turret.h"
#include "game/util/data_strings.h"
#include "game/util/show.h"
#include "platform/physics/collider.h"
#include "platform/runtime/time.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"

namespace game {

const char* HintKindName(HintKind kind) {
    switch (kind) {
        case HintKind::Colour:
            return "colour";
        case HintKind::Wall:
            return "wall";
        case HintKind::Gate:
            return "gate";
        case HintKind::Boulder:
            return "boulder";
        case HintKind::Saw:
            return "saw";
        case HintKind::Turret:
            return "turret";
        case HintKind::Ball:
            return "ball";
        case HintKind::Enemy:
            return "enemy";
        case HintKind::Changer:
            return "changer";
        case HintKind::Count:
            break;
    }
    return "none";
}

const char* HintKindText(HintKind kind) {
    switch (kind) {
        case HintKind::Colour:
            return "Other colours cost you";
        case HintKind::Wall:
            return "A wall takes its number";
        case HintKind::Gate:
            return "Green gates help, red gates cost";
        case HintKind::Boulder:
            return "A boulder takes its number too";
        case HintKind::Saw:
            return "Saw blades cut five";
        case HintKind::Turret:
            return "Each bullet costs one";
        case HintKind::Ball:
            return "A rolling ball costs one";
        case HintKind::Enemy:
            return "Enemies take one each";
        case HintKind::Changer:
            return "A changer gives its colour";
        case HintKind::Count:
            break;
    }
    return "";
}

namespace {

// The kind's enum value is its bit number: a mask of 5 has bits 0 and 2 set, so Colour and Gate
// are seen. Reordering HintKind would make masks already stored on a device mean other kinds.
bool Seen(int mask, HintKind kind) { return (mask >> static_cast<int>(kind)) & 1; }

template <class T, class Add>
void AddEach(const platform::GameObject& level, HintKind kind, Add& add) {
    level.ForEachComponentInChildren<T>(true, [&](const T* c) { add(*c, kind); });
}

}  // namespace

void FirstMeetHints::Start() {
    if (platform::GameObject* p = panel.Get()) p->SetActive(false);
    // The line holds the longest hint from here, so showing one allocates nothing.
    if (platform::Text* text = line.Get()) {
        size_t longest = 0;
        // Runs up to Count, so a new kind is measured too as long as it is declared before Count.
        for (int k = 0; k < static_cast<int>(HintKind::Count); ++k)
            longest = std::max(longest, std::string_view(HintKindText(static_cast<HintKind>(k))).size());
        text->text.reserve(longest);
    }
}

void FirstMeetHints::Survey() {
    // Set before the level is looked up, so the survey runs once even when it finds no level and
    // the list stays empty.
    surveyed_ = true;
    const LevelManager* levels = LevelManager::Instance.Get();
    platform::GameObject* level = levels ? levels->activeLevel() : nullptr;
    if (!level) return;
    // The z is copied here, so a thing that moves later is still met at the place it had at the
    // survey. Kinds without a colour leave the last argument out.
    auto add = [this](const platform::Component& c, HintKind kind, std::string colour = {}) {
        things_.push_back({c.transform()->position().z, kind, std::move(colour)});
    };
    level->ForEachComponentInChildren<AllyCharController>(true, [&](const AllyCharController* a) { add(*a, HintKind::Colour, a->color); });
    level->ForEachComponentInChildren<ColorPlatform>(true, [this](const ColorPlatform* s) {
        // A strip is met where it begins.
        const auto* box = s->GetComponent<platform::Collider>();
        things_.push_back({box ? box->bounds().min().z : s->transform()->position().z, HintKind::Colour, s->color});
    });
    AddEach<NumberWall>(*level, HintKind::Wall, add);
    AddEach<Multiplier>(*level, HintKind::Gate, add);
    AddEach<Boulder>(*level, HintKind::Boulder, add);
    AddEach<Turret>(*level, HintKind::Turret, add);
    AddEach<ThrowBall>(*level, HintKind::Ball, add);
    AddEach<EnemyCharController>(*level, HintKind::Enemy, add);
    AddEach<ColorChanger>(*level, HintKind::Changer, add);
    // Blades are known by their tag, not by a component type. An object with two tagged colliders
    // is listed twice, and the second entry is skipped once the kind is seen.
    level->ForEachComponentInChildren<platform::Collider>(true, [&](const platform::Collider* c) {
        if (c->gameObject()->CompareTag("SawBlade")) add(*c, HintKind::Saw);
    });
    // By z, things at the same z in the order found (an insertion sort: stable without a buffer).
    for (size_t i = 1; i < things_.size(); ++i)
        for (size_t j = i; j > 0 && things_[j].z < things_[j - 1].z; --j) std::swap(things_[j], things_[j - 1]);
}

void FirstMeetHints::Update() {
    const GameController* session = GameController::Instance.Get();
    const PlayerController* runner = PlayerController::Instance.Get();
    // Comes before the Gameplay check below, so a hint is also taken down when play ends or the
    // session is gone.
    if (showing_ != HintKind::Count) {
        left_ -= platform::Time::deltaTime();
        const bool playing = session && session->state == GameState::Gameplay;
        if (left_ <= 0.0f || !playing) Show(HintKind::Count);
    }
    if (!session || !runner || session->state != GameState::Gameplay) return;
    if (!surveyed_) Survey();
    const int seen = platform::Settings::GetInt(DataStrings::hintsSeen, DataDefaults::HintsSeen);
    const float z = runner->transform()->position().z;
    const std::string& crowd = runner->crowd().color;
    // Beyond a changer the crowd will have another colour: what stands there is judged when it is passed.
    bool changerAhead = false;
    for (const Thing& t : things_) {
        // With the runner at z 100 and a distance of 12, things from 100 to 112 are looked at; the
        // first one beyond 112 ends the loop, which relies on the z order.
        if (t.z < z) continue;
        if (t.z > z + distance) break;
        const bool judged = t.kind != HintKind::Colour || (!changerAhead && t.colour != crowd);
        // Set before the seen check, because a changer whose own hint was shown long ago must
        // still hold back the coloured things behind it. With a changer at 104 and a blue ally at
        // 106, a red crowd at 100 gets no colour hint from that ally yet.
        if (t.kind == HintKind::Changer) changerAhead = true;
        // The showing_ test matters when the stored mask is erased while a hint is up: the same
        // kind would otherwise be picked again each frame and keep later things from their turn.
        if (!judged || Seen(seen, t.kind) || t.kind == showing_) continue;
        // The other bits are kept: with 1 stored, meeting a Gate writes 1 | 4 = 5.
        platform::Settings::SetInt(DataStrings::hintsSeen, seen | (1 << static_cast<int>(t.kind)));
        Show(t.kind);
        // One hint a frame: seen is now out of date, and a second write made from it would drop
        // the bit just stored.
        return;
    }
}

void FirstMeetHints::Show(HintKind kind) {
    if (kind == showing_) return;
    showing_ = kind;
    left_ = showTime;
    // The new line is in place before the panel comes on. Hiding leaves the old text, which the
    // next hint overwrites.
    if (kind != HintKind::Count) ShowText(line.Get(), HintKindText(kind));
    ShowPanel(panel.Get(), kind != HintKind::Count);
    if (kind != HintKind::Count && platform::Trace::Enabled())
        platform::Trace::Emit("hint", {{"kind", HintKindName(kind)}, {"text", HintKindText(kind)}});
}

}  // namespace game
