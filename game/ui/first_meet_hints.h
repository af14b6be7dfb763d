// FirstMeetHints: a one-line hint on the screen the first time a player meets a kind of thing, once per
// install: other-coloured allies and strips ("Other colours cost you"), number walls, gates, boulders, saw
// blades, turrets, thrown balls, enemies and colour changers. One per level scene, on the screens' canvas.
//
// When play starts it lists the level's things of each kind with the z each stands at; every frame of
// play the first thing of a kind not yet seen that lies within `_Distance` ahead of the runner shows that
// kind's line for `_ShowTime` seconds of game time (a newer hint replaces an older one at once). A
// coloured thing counts as "other" when its colour is not the crowd's at that moment, so a strip of the
// crowd's own colour does not use up the colour hint, and what stands beyond a changer ahead waits until the
// changer is passed. Seen kinds are one bit each in the stored
// DataStrings::hintsSeen, written when the hint shows, so the menu's reset (which erases every key)
// brings the hints back. Flipping is the slide tutorial's and blockers have the blocker hint; neither is here.
//
// Each showing is traced: `hint` {kind, text}. It never touches time or input.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

namespace game {

enum class HintKind : int { Colour = 0, Wall, Gate, Boulder, Saw, Turret, Ball, Enemy, Changer, Count };
const char* HintKindName(HintKind kind);
// The line the player reads for a kind.
const char* HintKindText(HintKind kind);

class FirstMeetHints : public platform::Component {
public:
    platform::Ref<platform::GameObject> panel;  // switched on while a hint shows
    platform::Ref<platform::Text> line;         // the hint's text
    float distance = 12.0f;                     // units ahead of the runner at which a thing is met
    float showTime = 3.0f;                      // seconds of game time a hint stays

    void Start() override;
    void Update() override;

    // The kind on the screen, or Count when none shows.
    HintKind showing() const { return showing_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_Panel", panel);
        v.Field("_Line", line);
        v.Field("_Distance", distance);
        v.Field("_ShowTime", showTime);
    }

private:
    struct Thing {
        float z = 0.0f;
        HintKind kind = HintKind::Count;
        std::string colour;  // coloured things only: met as "other" when it is not the crowd's
    };
    void Survey();
    void Show(HintKind kind);

    platform::ObjectList<Thing> things_;  // in z order; in the objects' memory (made at the start tap)
    bool surveyed_ = false;
    HintKind showing_ = HintKind::Count;
    float left_ = 0.0f;  // game seconds the hint on the screen has left
};

}  // namespace game
