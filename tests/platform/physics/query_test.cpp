// Box casts and overlaps: every hit nearest first, overlaps at the start at distance 0, no limit when
// asked, layer masks, turned platforms as world boxes, and transforms moved since the last step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_fixture.h"

namespace platform::physics_test {
namespace {

constexpr int kPlatformLayer = 8;
const LayerMask kPlatforms = LayerMaskOf(kPlatformLayer);

class QueryTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // Stacked platforms, 1 thick: faces at 0.5 | 1.5, 2.5 | 4.5, 5.5.
        for (auto [name, y] : {std::pair{"Ground", 0.0f}, {"Middle", 2.0f}, {"Upper", 5.0f}})
            Platform(name, {0, y, 20}, {4, 1, 40});
        Box("Coin", {0, 3.5f, 20}, {1, 1, 1}, true);  // layer 0: not a platform
    }

    GameObject* Platform(const std::string& name, glm::vec3 at, glm::vec3 size) {
        GameObject* go = Box(name, at, size, false);
        go->SetLayer(kPlatformLayer);
        // A layer set after the collider joined is seen from the next step.
        Step();
        return go;
    }

    static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
        std::vector<std::string> names;
        for (const RaycastHit& h : hits) names.push_back(h.collider->name());
        return names;
    }

    const glm::vec3 half{0.5f, 0.05f, 0.1f};
};

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(QueryTest, EveryHitNearestFirstWithoutLimit) {
    auto hits = Physics::BoxCastAll({0, 10, 5}, half, {0, -1, 0}, Physics::Infinity, kPlatforms);
    ASSERT_THAT(Names(hits), ElementsAre("Upper", "Middle", "Ground"));
    struct {
        float distance, faceY;
    } expected[] = {{10 - 5.5f - 0.05f, 5.5f}, {10 - 2.5f - 0.05f, 2.5f}, {10 - 0.5f - 0.05f, 0.5f}};
    for (size_t i = 0; i < hits.size(); ++i) {
        EXPECT_NEAR(hits[i].distance, expected[i].distance, 1e-5f);
        EXPECT_NEAR(hits[i].point.y, expected[i].faceY, 1e-5f);
        EXPECT_EQ(hits[i].point.x, 0.0f);
        EXPECT_NEAR(hits[i].point.z, 5.0f, 1e-5f);
        EXPECT_EQ(hits[i].normal, glm::vec3(0, 1, 0));
        EXPECT_EQ(hits[i].transform(), hits[i].collider->transform());
    }
    // A limit stops the cast; so does the mask; every layer finds the coin too.
    EXPECT_THAT(Names(Physics::BoxCastAll({0, 10, 5}, half, {0, -1, 0}, 8.0f, kPlatforms)),
                ElementsAre("Upper", "Middle"));
    EXPECT_THAT(Names(Physics::BoxCastAll({0, 10, 20}, half, {0, -1, 0})),
                ElementsAre("Upper", "Coin", "Middle", "Ground"));
    EXPECT_THAT(Names(Physics::BoxCastAll({0, 10, 20}, half, {0, -1, 0}, Physics::Infinity, LayerMask::Everything,
                                          QueryTriggerInteraction::Ignore)),
                ElementsAre("Upper", "Middle", "Ground"));
    // Past the end of the platforms, or beside them, nothing.
    EXPECT_THAT(Physics::BoxCastAll({0, 10, 45}, half, {0, -1, 0}, Physics::Infinity, kPlatforms), IsEmpty());
    EXPECT_THAT(Physics::BoxCastAll({3, 10, 5}, half, {0, -1, 0}, Physics::Infinity, kPlatforms), IsEmpty());
}

TEST_F(QueryTest, ShapesOverlappingAtTheStartComeFirstAtDistanceZero) {
    // From inside the middle platform, up: the middle one at 0, then the upper one's underside.
    std::vector<RaycastHit> hits;
    Physics::BoxCastAll({0, 2, 5}, half, {0, 1, 0}, Physics::Infinity, kPlatforms, hits);
    ASSERT_THAT(Names(hits), ElementsAre("Middle", "Upper"));
    EXPECT_EQ(hits[0].distance, 0.0f);
    EXPECT_NEAR(hits[1].distance, 4.5f - 2.05f, 1e-5f);
    EXPECT_NEAR(hits[1].point.y, 4.5f, 1e-5f);
    EXPECT_EQ(hits[1].normal, glm::vec3(0, -1, 0));
    // Standing on the ground's face and casting down: touching counts, at distance 0.
    Physics::BoxCastAll({0, 0.55f, 5}, half, {0, -1, 0}, Physics::Infinity, kPlatforms, hits);
    ASSERT_THAT(Names(hits), ElementsAre("Ground"));
    EXPECT_NEAR(hits[0].distance, 0.0f, 1e-6f);
    // No direction: only what overlaps where it stands.
    EXPECT_THAT(Names(Physics::BoxCastAll({0, 2, 5}, half, {0, 0, 0}, 100.0f, kPlatforms)), ElementsAre("Middle"));
    EXPECT_THAT(Physics::OverlapBox({0, 2, 5}, half, kPlatforms),
                ElementsAre(scene().Find("Middle")->GetComponent<BoxCollider>()));
    EXPECT_THAT(Physics::OverlapBox({0, 3.5f, 5}, half, kPlatforms), IsEmpty());
}

// A platform turned about z is met as the box around it: 90 degrees stands it on its side.
TEST_F(QueryTest, TurnedPlatformsAreTheirWorldBoxes) {
    GameObject* wall = Platform("Wall", {10, 0, 20}, {4, 1, 40});
    wall->transform()->SetEulerAngles({0, 0, 90});  // now 1 wide and 4 tall: x 9.5..10.5, y -2..2
    auto hits = Physics::BoxCastAll({11.2f, 10, 5}, half, {0, -1, 0}, Physics::Infinity, kPlatforms);
    EXPECT_THAT(hits, IsEmpty());
    hits = Physics::BoxCastAll({10.2f, 10, 5}, half, {0, -1, 0}, Physics::Infinity, kPlatforms);
    ASSERT_THAT(Names(hits), ElementsAre("Wall"));
    EXPECT_NEAR(hits[0].point.y, 2.0f, 1e-5f);
    wall->transform()->SetEulerAngles({0, 0, 180});  // upside down: the same box as unturned
    hits = Physics::BoxCastAll({11.2f, 10, 5}, half, {0, -1, 0}, Physics::Infinity, kPlatforms);
    ASSERT_THAT(Names(hits), ElementsAre("Wall"));
    EXPECT_NEAR(hits[0].point.y, 0.5f, 1e-5f);
}

// Queries see transforms as they stand at the call, without waiting for a step; switched-off colliders
// and objects waiting to be destroyed are not found.
TEST_F(QueryTest, QueriesSeeTheSceneAsItStandsNow) {
    GameObject* upper = scene().Find("Upper");
    upper->transform()->SetPosition({0, 8, 20});
    auto hits = Physics::BoxCastAll({0, 10, 5}, half, {0, -1, 0}, Physics::Infinity, kPlatforms);
    ASSERT_FALSE(hits.empty());
    EXPECT_NEAR(hits[0].point.y, 8.5f, 1e-5f);
    upper->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_THAT(Names(Physics::BoxCastAll({0, 10, 5}, half, {0, -1, 0}, Physics::Infinity, kPlatforms)),
                ElementsAre("Middle", "Ground"));
    platform::Destroy(scene().Find("Middle"));
    EXPECT_THAT(Names(Physics::BoxCastAll({0, 10, 5}, half, {0, -1, 0}, Physics::Infinity, kPlatforms)),
                ElementsAre("Ground"));
}

}  // namespace
}  // namespace platform::physics_test
