#include "platform/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/constants.hpp>

#include "platform/runtime/engine.h"
#include "platform/scene/transform.h"

namespace platform {

namespace {

double Now() {
    Engine* engine = Engine::CurrentOrNull();
    return engine ? engine->time() : 0.0;
}

// The palette's crowd colours, for confetti in many colours.
constexpr glm::vec3 kPalette[] = {{0x3D / 255.0f, 0x7B / 255.0f, 1.0f},
                                  {1.0f, 0x4A / 255.0f, 0x4A / 255.0f},
                                  {1.0f, 0xD2 / 255.0f, 0x3F / 255.0f},
                                  {0x3D / 255.0f, 0xDC / 255.0f, 0x84 / 255.0f},
                                  {0xA2 / 255.0f, 0x5C / 255.0f, 1.0f}};

// A burst's random draws follow from its object's name, where it happens and how many came before, so
// the same moment of the same scene always looks the same (pictures compare) while bursts at different
// places differ.
uint32_t BurstSeed(const std::string& name, const glm::vec3& at, uint32_t burst) {
    uint32_t h = 2166136261u;
    auto mix = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFFu)) * 16777619u;
    };
    for (char c : name) mix(static_cast<unsigned char>(c));
    for (int i = 0; i < 3; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &at[i], sizeof bits);
        mix(bits);
    }
    mix(burst);
    return h | 1u;
}

}  // namespace

float ParticleSystem::Random01() {
    // xorshift32: cheap and the system's own.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Emit(int n) {
    if (n <= 0 || !gameObject()) return;
    const double now = Now();
    // The dead are dropped first, then the oldest if the burst would pass the cap.
    particles_.erase(
        std::remove_if(particles_.begin(), particles_.end(), [&](const Particle& p) { return now - p.born >= p.life; }),
        particles_.end());
    const size_t add = std::min(static_cast<size_t>(n), kMaxParticles);
    if (particles_.size() + add > kMaxParticles)
        particles_.erase(particles_.begin(),
                         particles_.begin() + static_cast<long>(particles_.size() + add - kMaxParticles));

    const Transform& t = *transform();
    const glm::vec3 origin = t.position();
    seed_ = BurstSeed(gameObject()->name, origin, bursts_++);
    const glm::vec3 up = glm::normalize(t.up()), side = glm::normalize(t.right()), ahead = glm::normalize(t.forward());
    const float cone = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    const Color& c = startColor;
    for (size_t i = 0; i < add; ++i) {
        Particle p;
        // A direction inside the cone, spread evenly over its solid angle.
        float cosAngle = 1.0f - Random01() * (1.0f - std::cos(cone));
        float sinAngle = std::sqrt(std::max(0.0f, 1.0f - cosAngle * cosAngle));
        float around = Random01() * glm::two_pi<float>();
        glm::vec3 dir = up * cosAngle + (side * std::cos(around) + ahead * std::sin(around)) * sinAngle;
        p.velocity = dir * startSpeed * (0.55f + 0.45f * Random01());
        p.origin = origin + dir * (startSize * 0.5f);
        glm::vec3 rgb(c.r, c.g, c.b);
        if (multiColor) rgb = kPalette[static_cast<size_t>(Random01() * 4.999f)];
        if (style == ParticleStyle::Splash) rgb *= 0.85f + 0.3f * Random01();
        p.color = glm::vec4(glm::min(rgb, glm::vec3(1.0f)), c.a);
        p.born = now;
        p.life = std::max(0.05f, lifetime * (0.7f + 0.3f * Random01()));
        p.size = startSize * (0.7f + 0.6f * Random01());
        p.spin = Random01() * glm::two_pi<float>();
        p.spinRate = (Random01() - 0.5f) * 14.0f;
        particles_.push_back(p);
    }
}

int ParticleSystem::particleCount() const {
    const double now = Now();
    int live = 0;
    for (const Particle& p : particles_) live += now - p.born < p.life && now >= p.born;
    return live;
}

bool ParticleSystem::DrawnAt(size_t index, double now, Drawn& out) const {
    const Particle& p = particles_[index];
    const float age = static_cast<float>(now - p.born);
    if (age < 0.0f || age >= p.life) return false;
    // Linear drag toward the fall speed gravity and drag settle on, in closed form.
    const glm::vec3 g(0.0f, -gravity, 0.0f);
    glm::vec3 offset;
    if (drag > 1e-4f) {
        const glm::vec3 terminal = g / drag;
        offset = terminal * age + (p.velocity - terminal) * ((1.0f - std::exp(-drag * age)) / drag);
    } else {
        offset = p.velocity * age + 0.5f * g * age * age;
    }
    out.position = p.origin + offset;
    const float u = age / p.life;
    const float fade = 1.0f - glm::smoothstep(0.65f, 1.0f, u);
    out.color = glm::vec4(glm::vec3(p.color), p.color.a * fade);
    out.spin = p.spin + p.spinRate * age;
    if (style == ParticleStyle::Splash) {
        out.size = p.size * (1.0f - 0.5f * u);
        out.flip = 1.0f;
    } else {
        out.size = p.size;
        out.flip = std::abs(std::cos(p.spin * 1.7f + p.spinRate * 0.6f * age));
    }
    return true;
}

}  // namespace platform
