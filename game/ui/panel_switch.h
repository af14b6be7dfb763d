// PanelSwitch: lets buttons open and close a panel of the screens (the menu): Show and Hide switch its
// own object on and off, and the trace tells each change as a `panel` event.
#pragma once

#include "platform/scene/component.h"

namespace game {

class PanelSwitch : public platform::Component {
public:
    void Show();
    void Hide();

    template <class V>
    void Fields(V& v) {
        v.Action("Show", &PanelSwitch::Show);
        v.Action("Hide", &PanelSwitch::Hide);
    }
};

}  // namespace game
