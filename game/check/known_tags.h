// The tags a trigger volume can usefully carry: each is compared by something of the game, which acts on
// a volume of that tag when the two meet. The content check (content_check.h) reports a trigger volume
// whose tag is none of these, unless its own object (or the object of its rigid body) reacts to contacts
// itself, or a TriggeredList records that tag.
//
// One table, so a new reader of tags is one row: when the runner's dispatch (game/crowd/player_controller.cpp
// OnTriggerEnter), a character or a pickup starts comparing a new tag, add it here. tests/check holds the
// table to every tag compared in game/.
#pragma once

#include <string_view>

namespace game {

struct KnownTag {
    // Where a volume of this tag must carry `component` for its reader to act on it.
    enum class Where { Self, SelfOrAncestor, SelfOrDescendant };

    std::string_view tag;
    std::string_view readBy;          // who compares it, for messages
    std::string_view component = {};  // the component the reader looks for on the volume; empty: none
    Where where = Where::Self;
};

inline constexpr KnownTag kKnownTags[] = {
    // The runner's contact dispatch, in its order.
    {"SawBlade", "the runner's contact dispatch"},
    {"Blocker", "the runner's contact dispatch"},
    {"Bullet", "the runner's contact dispatch"},
    {"Multiplier", "the runner's contact dispatch", "Multiplier"},
    {"FinishLine", "the runner's contact dispatch"},
    {"NumberWall", "the runner's contact dispatch", "NumberWall", KnownTag::Where::SelfOrAncestor},
    {"Boulder", "the runner's contact dispatch", "Boulder", KnownTag::Where::SelfOrAncestor},
    {"ColorChanger", "the runner's contact dispatch", "ColorChanger"},
    {"Bonus", "the runner's contact dispatch", "BonusTile"},
    {"Tutorial", "the runner's contact dispatch"},
    {"ColorPlatform", "the runner's contact stay", "ColorPlatform", KnownTag::Where::SelfOrDescendant},
    // Components that react through their own volumes.
    {"Ally", "waiting allies and enemies (the crowd's volume and the allies' own)"},
    {"Player", "coins and thrown balls"},
    {"Wall", "thrown items"},
};

inline const KnownTag* FindKnownTag(std::string_view tag) {
    for (const KnownTag& known : kKnownTags)
        if (known.tag == tag) return &known;
    return nullptr;
}

}  // namespace game
