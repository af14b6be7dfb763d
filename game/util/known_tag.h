// KnownTag: a tag a trigger volume can usefully carry, with who reads it and what that reader needs on the
// volume. The runner's contact table lists its rows with these (game/crowd/contact_table.h), and the
// content check (game/check/known_tags.h) adds the components that react through their own volumes.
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

}  // namespace game
