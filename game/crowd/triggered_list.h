// TriggeredList: remembers every volume of one tag that has entered its own, once each, in the order
// they came. Entries are never removed.
#pragma once

#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace game {

class TriggeredList : public platform::Component {
public:
    std::string tagToRecord;
    std::vector<platform::Ref<platform::Collider>> triggeredCols;

    void OnTriggerEnter(platform::Collider& other) override;

    template <class V>
    void Fields(V& v) {
        v.Field("_Tag", tagToRecord);
    }
};

}  // namespace game
