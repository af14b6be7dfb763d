// Rigid bodies: gravity, landing and resting on solids, sliding off an edge, impulses and forces,
// kinematic bodies, constraints, and the collision record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace platform::physics_test {
namespace {

using ::testing::UnorderedElementsAre;

using BodyTest = PhysicsTest;

constexpr float kTop = 0.5f;  // top face of the platform below

// A member that falls away lands on the platform, stops, and stays, with one collision.
TEST_F(BodyTest, AFallingBodyLandsAndRests) {
    Box("Platform", {0, 0, 10}, {4, 1, 20}, false);
    GameObject* member = Box("Member", {0, 3, 5}, {0.5f, 1, 0.5f}, false);
    Rigidbody* body = Body(member, false);
    Step(60);
    float restY = member->transform()->position().y;
    EXPECT_NEAR(restY, kTop + 0.5f, 2e-3f);
    EXPECT_EQ(body->velocity.y, 0.0f);
    Step(50);
    EXPECT_NEAR(member->transform()->position().y, restY, 1e-4f);  // no creep, no jitter
    EXPECT_THAT(TakeLog(), UnorderedElementsAre("Member:collision:Platform", "Platform:collision:Member"));
    // The record seen by the member: the platform, met from above while falling.
    const Collision& c = member->GetComponent<ContactLog>()->lastCollision;
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_EQ(c.normal, glm::vec3(0, 1, 0));
    EXPECT_GT(c.relativeVelocity.y, 5.0f);  // fell about 2.5 units: some 7 units a second
    EXPECT_NEAR(c.point.y, kTop, 0.2f);
}

// A body beside the platform falls past it; one sliding toward the end drops off there.
TEST_F(BodyTest, BodiesOffTheEdgeFall) {
    Box("Platform", {0, 0, 10}, {4, 1, 20}, false);
    GameObject* beside = Box("Beside", {3, 3, 5}, {0.5f, 1, 0.5f}, false);
    Body(beside, false);
    GameObject* slider = Box("Slider", {0, 1, 18}, {0.5f, 1, 0.5f}, false);
    Rigidbody* sliding = Body(slider, false);
    sliding->velocity = {0, 0, 4};
    Step(50);
    EXPECT_LT(beside->transform()->position().y, -1.0f);  // 1 s of free fall: 4.9 units
    Step(25);
    EXPECT_GT(slider->transform()->position().z, 20.5f);
    EXPECT_LT(slider->transform()->position().y, 0.0f);
}

TEST_F(BodyTest, ImpulsesForcesAndGravitySwitches) {
    Box("Platform", {0, 0, 0}, {10, 1, 10}, false);
    GameObject* thrown = Box("Thrown", {0, 1, 0}, {1, 1, 1}, false);
    Rigidbody* body = Body(thrown, false);
    body->mass = 2;
    body->AddForce({0, 10, 0}, ForceMode::Impulse);  // 10 / 2: up at 5 at once
    EXPECT_EQ(body->velocity, glm::vec3(0, 5, 0));
    Step();
    EXPECT_NEAR(body->velocity.y, 5 - 9.81f * 0.02f, 1e-5f);
    Step(80);
    EXPECT_NEAR(thrown->transform()->position().y, 1.0f, 2e-3f);  // up, then back down onto the platform

    // A force acts over one step: F / m * dt.
    GameObject* floating = Box("Floating", {20, 5, 0}, {1, 1, 1}, false);
    Rigidbody* drifter = Body(floating, false, false);
    drifter->AddForce({100, 0, 0});
    Step();
    EXPECT_NEAR(drifter->velocity.x, 100 * 0.02f, 1e-5f);
    Step();
    EXPECT_NEAR(drifter->velocity.x, 2.0f, 1e-5f);  // spent: the velocity stays
    EXPECT_EQ(drifter->velocity.y, 0.0f);           // no gravity

    // A kinematic body ignores gravity and forces: code moves it.
    GameObject* root = Box("Root", {40, 5, 0}, {1, 1, 1}, false);
    Rigidbody* kinematic = Body(root, true);
    kinematic->AddForce({0, 100, 0}, ForceMode::Impulse);
    Step(10);
    EXPECT_EQ(root->transform()->position(), glm::vec3(40, 5, 0));
    EXPECT_EQ(kinematic->velocity, glm::vec3(0.0f));

    // Made dynamic at run time (a member dropping out of the crowd): it falls from then on.
    kinematic->isKinematic = false;
    Step(10);
    EXPECT_LT(root->transform()->position().y, 4.85f);  // 0.2 s of free fall
}

TEST_F(BodyTest, ConstraintsFreezeTheirAxes) {
    GameObject* go = Box("Held", {0, 5, 0}, {1, 1, 1}, false);
    Rigidbody* body = Body(go, false);
    body->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
    body->velocity = {1, 0, 2};
    body->angularVelocity = {0, 0, 3};
    Step(10);
    glm::vec3 p = go->transform()->position();
    EXPECT_FLOAT_EQ(p.y, 5.0f);
    EXPECT_NEAR(p.x, 0.2f, 1e-4f);
    EXPECT_NEAR(p.z, 0.4f, 1e-4f);
    EXPECT_EQ(go->transform()->rotation(), glm::quat(1, 0, 0, 0));

    // Cleared, as a dying member's are: it falls and turns.
    body->constraints = RigidbodyConstraints::None;
    body->angularVelocity = {0, 0, 3};
    Step(10);
    EXPECT_LT(go->transform()->position().y, 5.0f);
    EXPECT_NEAR(go->transform()->eulerAngles().z, glm::degrees(3 * 0.2f), 0.01f);
}

// A body's colliders are those on its object and below; a body added at run time takes them over.
TEST_F(BodyTest, ABodyAddedLaterCarriesTheCollidersBelowIt) {
    Box("Platform", {0, 0, 0}, {10, 1, 10}, false);
    GameObject* member = scene().CreateObject("Member");
    member->transform()->SetPosition({0, 4, 0});
    GameObject* mesh = Box("Mesh", {0, 4, 0}, {1, 2, 1}, false, member->transform());
    Step(5);
    EXPECT_EQ(mesh->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
    Rigidbody* body = Body(member, false);
    EXPECT_EQ(mesh->GetComponent<BoxCollider>()->attachedRigidbody(), body);
    Step(80);
    EXPECT_NEAR(member->transform()->position().y, kTop + 1.0f, 2e-3f);  // the child's box rests on the face
    body->SetEnabled(false);
    EXPECT_EQ(mesh->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
}

}  // namespace
}  // namespace platform::physics_test
