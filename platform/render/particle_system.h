// ParticleSystem: short bursts of particles: a splash of droplets where a member is hit, confetti at
// the finish. Each particle is born where the object stands and then flies on its own (world space),
// thrown up into a cone about the object's up axis, slowed by drag, pulled down by gravity, and fades
// out at the end of its life.
//
// Contract:
// - style Splash: round droplets of startColor that shrink as they fade. Confetti: small flat pieces
//   that flutter and spin, of startColor or, with multiColor, of the palette's five colours.
// - playOnEnable bursts `count` particles whenever the component is enabled on an active object (so
//   switching the object on starts it); Play() bursts again, Emit(n) adds n, Clear() removes them all.
// - Time is the game clock (scaled): a paused game holds the particles where they are.
// - Particles are drawn facing the camera with the labels, in one draw call for all of them; at most
//   kMaxParticles live per system (the oldest go first). The random draws are the system's own (from
//   its name, place and burst count), so they leave the game's random sequence alone and the same
//   moment of a scene always looks the same.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/enum_names.h"
#include "platform/scene/component.h"

namespace platform {

enum class ParticleStyle { Splash, Confetti };

template <>
struct EnumNames<ParticleStyle> {
    static constexpr EnumName<ParticleStyle> values[] = {{ParticleStyle::Splash, "Splash"},
                                                         {ParticleStyle::Confetti, "Confetti"}};
};

class ParticleSystem final : public Component {
public:
    static constexpr size_t kMaxParticles = 2000;

    ParticleStyle style = ParticleStyle::Splash;
    int count = 24;
    Color startColor = Color::White();
    bool multiColor = false;
    float startSpeed = 4.0f;
    float startSize = 0.12f;
    float lifetime = 0.8f;
    float spread = 50.0f;  // the cone's half angle, degrees
    float gravity = 9.81f;
    float drag = 1.0f;  // per second
    bool playOnEnable = true;

    void Play() { Emit(count); }
    void Emit(int particles);
    void Clear() { particles_.clear(); }
    // Live particles at the current game time.
    int particleCount() const;
    bool isPlaying() const { return particleCount() > 0; }

    // A particle as drawn at game time `now`: false when it is not (or no longer) alive.
    struct Drawn {
        glm::vec3 position;
        glm::vec4 color;
        float size;
        float spin;  // radians in the screen plane
        float flip;  // 0..1: how much of the piece faces the camera (confetti turning over)
    };
    size_t storedCount() const { return particles_.size(); }
    bool DrawnAt(size_t index, double now, Drawn& out) const;

    void OnEnable() override;
    void OnDisable() override;
    static const ObjectList<ParticleSystem*>& All();  // in the objects' memory: copies made in play join it

    template <class V>
    void Fields(V& v) {
        v.Field("style", style);
        v.Field("count", count);
        v.Field("startColor", startColor);
        v.Field("multiColor", multiColor);
        v.Field("startSpeed", startSpeed);
        v.Field("startSize", startSize);
        v.Field("lifetime", lifetime);
        v.Field("spread", spread);
        v.Field("gravity", gravity);
        v.Field("drag", drag);
        v.Field("playOnEnable", playOnEnable);
    }

private:
    struct Particle {
        glm::vec3 origin, velocity;
        glm::vec4 color;
        double born;
        float life, size, spin, spinRate;
    };
    float Random01();
    ObjectList<Particle> particles_;  // from the objects' memory: a splash in play allocates nothing
    uint32_t seed_ = 1, bursts_ = 0;
    int listIndex_ = -1;
};

}  // namespace platform
