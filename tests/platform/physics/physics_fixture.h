// Tiny scenes built in code for the physics tests, stepped on the virtual clock one fixed step a frame.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/runtime/engine.h"

namespace platform::physics_test {

// "<object>:<what>:<other object>", in the order the callbacks came.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Writes every contact callback its object receives into Log(); `onEnter` lets a test act inside one.
struct ContactLog : Component {
    std::function<void(Collider&)> onEnter;
    std::function<void(const Collision&)> onCollision;
    Collision lastCollision;

    void OnTriggerEnter(Collider& other) override {
        Note("enter", other);
        if (onEnter) onEnter(other);
    }
    void OnTriggerStay(Collider& other) override { Note("stay", other); }
    void OnTriggerExit(Collider& other) override { Note("exit", other); }
    void OnCollisionEnter(const Collision& c) override {
        lastCollision = c;
        Note("collision", *c.collider);
        if (onCollision) onCollision(c);
    }
    void Note(const char* what, Collider& other) { Log().push_back(name() + ":" + what + ":" + other.name()); }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { Log().clear(); }

    Scene& scene() { return engine.ActiveScene(); }

    // One fixed step per frame: the frame is exactly one step long.
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) engine.Frame(0.02);
    }

    // A box collider on a new object at `position` (world), with a ContactLog.
    GameObject* Box(const std::string& name, glm::vec3 position, glm::vec3 size, bool trigger,
                    Transform* parent = nullptr) {
        GameObject* go = scene().CreateObject(name, parent);
        go->transform()->SetPosition(position);
        go->AddComponent<ContactLog>();
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(trigger);
        return go;
    }

    Rigidbody* Body(GameObject* go, bool kinematic, bool gravity = true) {
        auto* body = go->AddComponent<Rigidbody>();
        body->isKinematic = kinematic;
        body->useGravity = gravity;
        return body;
    }

    std::vector<std::string> TakeLog() { return std::exchange(Log(), {}); }

    Engine engine;
};

}  // namespace platform::physics_test
