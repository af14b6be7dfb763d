/*
 * Switches the component's own object on or off through ShowPanel.
 */
#include "game/ui/panel_switch.h"

#include "game/util/show.h"

namespace game {

void PanelSwitch::Show() { ShowPanel(gameObject(), true); }

void PanelSwitch::Hide() { ShowPanel(gameObject(), false); }

}  // namespace game
