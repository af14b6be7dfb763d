// The tags a trigger volume can usefully carry: each is compared by something of the game, which acts on
// a volume of that tag when the two meet. The content check (content_check.h) reports a trigger volume
// whose tag is none of these, unless its own object (or the object of its rigid body) reacts to contacts
// itself, or a TriggeredList records that tag.
//
// The runner's rows are its contact table's own (game/crowd/contact_table.h): a new tag the dispatch
// compares is a row there. The components that react through their own volumes are listed here.
// tests/game/check holds the list to every tag compared in game/.
#pragma once

#include <string_view>
#include <vector>

#include "game/crowd/contact_table.h"
#include "game/util/known_tag.h"

namespace game {

// Components that react through their own volumes.
inline constexpr KnownTag kOwnVolumeTags[] = {
    {"Ally", "waiting allies and enemies (the crowd's volume and the allies' own)"},
    {"Player", "coins and thrown balls"},
    {"Wall", "thrown items"},
};

// Every known tag: the runner's contact table in its order, then the rest.
inline const std::vector<KnownTag>& KnownTags() {
    static const std::vector<KnownTag> all = [] {
        std::vector<KnownTag> out(ContactTable::Tags().begin(), ContactTable::Tags().end());
        out.insert(out.end(), std::begin(kOwnVolumeTags), std::end(kOwnVolumeTags));
        return out;
    }();
    return all;
}

inline const KnownTag* FindKnownTag(std::string_view tag) {
    for (const KnownTag& known : KnownTags())
        if (known.tag == tag) return &known;
    return nullptr;
}

}  // namespace game
