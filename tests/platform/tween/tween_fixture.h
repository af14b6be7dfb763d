// A small world for value-animation tests: an engine driven at 60 virtual frames a second, objects made
// in code, and a test-only component that is a colour, fill and anchored-position target.
#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <string>

#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween.h"

namespace platform {

// Stands in for an interface image until the interface module implements the target interfaces.
class FakeImage final : public Component, public ColorTarget, public FillTarget, public AnchoredTarget {
public:
    Color color = Color::White();
    float fill = 0.0f;
    glm::vec2 anchored{0.0f};
    int writes = 0;

    Color GetColor() const override { return color; }
    void SetColor(const Color& c) override {
        color = c;
        ++writes;
    }
    float GetFill() const override { return fill; }
    void SetFill(float f) override {
        fill = f;
        ++writes;
    }
    glm::vec2 GetAnchoredPosition() const override { return anchored; }
    void SetAnchoredPosition(const glm::vec2& p) override {
        anchored = p;
        ++writes;
    }
};

class TweenTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60;
    Engine engine;

    GameObject* Make(const std::string& name, Transform* parent = nullptr) {
        GameObject* o = engine.ActiveScene().CreateObject(name);
        if (parent) o->transform()->SetParent(parent, false);
        return o;
    }
    Transform* MakeTransform(const std::string& name = "Thing") { return Make(name)->transform(); }
    void Run(int frames, double seconds = kFrame) {
        for (int i = 0; i < frames; ++i) engine.Frame(seconds);
    }
};

inline void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Angle between two orientations, in degrees.
inline float AngleBetween(const glm::quat& a, const glm::quat& b) {
    float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return glm::degrees(2.0f * std::acos(std::min(1.0f, d)));
}

}  // namespace platform
