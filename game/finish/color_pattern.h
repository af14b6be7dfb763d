// ColorPattern: a level-building tool on the parent of a row of bonus tiles. It gives the tiles a
// repeating colour gradient by setting each tile's _SetColor, which the tile paints on its next creation.
//
// Its check runs every frame, in play and under `flipcrowd author` (which turns the switch on, runs the
// check once on a scene built but never woken, and writes the changed tiles back to the file): while
// _SetColors is on, the next check turns it off and colours the tiles. The tiles are the BonusTiles on
// this object and below it, in hierarchy order, on paths of objects whose own flags are on (the tools run
// on level templates, which are kept switched off). Groups of _TilesPerColor tiles each run from one key
// colour towards the next (never reaching it), and the groups start over at the first colour when the
// key colours run out. Fewer than 2 colours logs "Set Atleast 2 Colors" and changes nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/scene/component.h"

namespace game {

class BonusTile;

class ColorPattern : public platform::Component {
public:
    bool setColors = false;
    int tilesPerColor = 5;
    std::vector<platform::Color> colors;
    // The tiles coloured by the last run.
    std::vector<platform::Ref<BonusTile>> tiles;

    void Update() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_SetColors", setColors);
        v.Field("_TilesPerColor", tilesPerColor);
        v.Field("_Colors", colors);
    }
    // A group needs at least one tile (checked when the scene loads).
    bool Validate(std::string& error) const;
};

}  // namespace game
