/*
 * Both actions pass the component's own object to ShowPanel, differing only in the flag.
 */
#include "game/ui/panel_switch.h"

#include "game/ui/show.h"

namespace game {

void PanelSwitch::Show() { ShowPanel(gameObject(), true); }

void PanelSwitch::Hide() { ShowPanel(gameObject(), false); }

}  // namespace game
