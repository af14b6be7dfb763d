// ObstacleCountdown: what a number wall and a boulder share while their number counts down against the
// crowd: the endless pulse of their mesh, the callback for the end, whether they may break, and the
// number they end on. A plain record each obstacle owns, and the few steps both take the same way.
//
// Promises of the steps:
// - PulseMesh: the mesh's transform scales to 0.95 of its scale now and back, 0.05 s each way, without
//   end, until the returned sequence is killed (which leaves the scale where it is).
// - FadeMesh: the main colour of the mesh's own material (a copy made for this renderer, so other
//   obstacles keep theirs) goes from its present value to the session's _NumberWallFadeColor over
//   `time` seconds with the default ease. Nothing stops it; it ends with the mesh.
// - FinalCount: the number left once the crowd has paid: max(0, count - crowd size now).
// - Flash: the HUD's red flash, renewed (each call keeps it on for the HUD's effect time).
// - TakeMember: one member paid to the obstacle (its "-1" and its fall); false once the roster is
//   empty, when the level has failed and there is nothing left to take, so a count-down stops its
//   removals there whatever its number (a wall of 2147483647 costs what the crowd had, not a "-1" for
//   every unit of it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/tween/tween.h"

namespace game {

struct ObstacleCountdown {
    platform::Sequence sq;
    std::function<void()> act;
    bool destroy = true;
    int finalCount = 0;
};

platform::Sequence PulseMesh(platform::MeshRenderer* mesh);
void FadeMesh(platform::MeshRenderer* mesh, float time);
int FinalCount(int count);
void Flash();
bool TakeMember();
// Shows the number on the label (nothing without one).
void ShowNumber(platform::TextMesh* label, int count);
// Load warnings of a wall or boulder: the count-down pulses and fades a mesh on it or below it.
void CheckCountdownMesh(const platform::Component& obstacle, std::vector<std::string>& out);
// The trace line of a count-down's start or end (`ev` is "wall" or "boulder").
void TraceCountdownStart(const char* ev, const platform::Component& obstacle, int count, int finalCount);
void TraceCountdownEnd(const char* ev, const platform::Component& obstacle, int count, bool broke);

}  // namespace game
