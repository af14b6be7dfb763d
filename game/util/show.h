// What the screens show, written in one place so the trace hears of every change: labels (`label`
// {object, text}), panels and screens (`panel` {name, on}) and the numbers' text form.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

namespace game {

// Sets the label's text; a change (not a rewrite of the same text) is traced. Null labels are skipped.
// The label keeps its string's room, so a text no longer than any it held before costs no allocation.
void ShowText(platform::Text* label, std::string_view text);
void ShowText(platform::Text* label, long long number);
// Switches a screen or panel on or off; a change of its own active flag is traced.
void ShowPanel(platform::GameObject* panel, bool on);
// A number in the general decimal form the screens use: whole values as plain integers ("300"), others
// with at most seven significant digits and no trailing zeros ("1.6", "45.6"), so a float's rounding
// noise (45.6000023) never reaches the player.
std::string GeneralNumber(float value);

}  // namespace game
