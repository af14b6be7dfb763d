// TileChilds: a level-building tool on the parent of a row of bonus tiles. It lays the row out along z
// and numbers the multipliers: the k-th direct child (from 0) goes to the local position (this object's
// world x, its world y, zDist x k), gets the multiplier 1 + 0.2 k (rounded to one decimal) and is renamed
// "Bonus_" and that multiplier ("Bonus_1.2"). The tiles' labels follow when they are next created.
//
// Its check runs every frame, in play and under `flipcrowd author` (which turns the switch on, runs the
// check once and writes the moved and renamed tiles back): while _Set is on, the next check turns it off
// and lays the row out. multiplier and multiStep (ten times the next multiplier and its step) start again
// at 10 and 2 for every layout. A child without a BonusTile is placed and logged, not numbered.
#pragma once

#include <glm/vec3.hpp>

#include "platform/scene/component.h"

namespace game {

class TileChilds : public platform::Component {
public:
    bool set = false;
    float zDist = 6.0f;
    glm::vec3 newPos{0.0f};
    float multiplier = 10.0f;
    float multiStep = 2.0f;

    void Update() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_Set", set);
        v.Field("zDist", zDist);
        v.Field("newPos", newPos);
        v.Field("multiplier", multiplier);
        v.Field("multiStep", multiStep);
    }
};

// Ten times a multiplier, as TileChilds counts them, to the multiplier: divided in single precision,
// then rounded to one decimal place with ties to even.
float TileMultiplier(float tenfold);

}  // namespace game
