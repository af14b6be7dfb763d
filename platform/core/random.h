// Random numbers: one shared, seedable source for the whole game.
//
// Contract:
// - One std::mt19937 behind static functions. InitState(seed) restarts it; the same seed gives the same
//   sequence of results on every platform, because every draw is built here from the generator's raw 32-bit
//   outputs (the standard distributions differ between standard libraries). Until InitState is called the
//   source is seeded from std::random_device, so a run that must replay has to call InitState.
// - Value() and Range(float, float) include both ends. Range(int, int) goes from min up to but not
//   including max, and returns min when max <= min.
// - InsideUnitCircle/InsideUnitSphere are uniform over the disc/ball (length <= 1); OnUnitSphere is uniform
//   over the sphere's surface (length 1 up to rounding).
// - Main thread only: the source is not locked.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace platform {

class Random {
public:
    static void InitState(uint32_t seed);

    static float Value();
    static float Range(float min, float max);
    static int Range(int min, int max);
    static glm::vec2 InsideUnitCircle();
    static glm::vec3 InsideUnitSphere();
    static glm::vec3 OnUnitSphere();

    // Tests only: draws take their raw 32-bit numbers from `source` instead of the generator, so edge cases
    // (the largest and smallest raw draws) can be forced. An empty function switches back to the generator.
    // The circle and sphere draws redraw until a point falls inside, so a fixed source must allow one.
    static void SetRawSourceForTesting(std::function<uint32_t()> source);
};

}  // namespace platform
