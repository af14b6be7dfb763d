// Objects, transforms, the hierarchy, component look-ups and weak references.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/log.h"
#include "platform/runtime/engine.h"

namespace platform {
namespace {

// Drives a real engine and its active scene through gtest cases that pin the rules game code leans
// on: how local values combine into world ones, how the hierarchy orders, searches and re-parents
// objects, which components a look-up returns, and when a weak reference goes dead. Each fixture
// test builds a small hierarchy by hand, acts on it, and compares the result through tolerance or
// name-list helpers. Destroying is only a request until the engine runs a frame, so tests that
// need the removal call Destroy first and Frame after it. The component types here are empty
// because the look-ups depend on their type and place alone, with one derived from another to show
// that base queries match it.
struct Marker : Component {};
struct SubMarker : Marker {};
struct Other : Component {};

constexpr float kEps = 1e-4f;

::testing::AssertionResult Near(const glm::vec3& a, const glm::vec3& b, float eps = kEps) {
    // The tolerance applies to each axis on its own and includes the limit itself. A NaN in either
    // vector fails every comparison, so it is reported as a mismatch.
    if (glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(eps)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// The angle of the turn that takes one rotation to the other, in degrees (q and -q are the same rotation).
float AngleBetween(const glm::quat& a, const glm::quat& b) {
    // The relative quaternion holds the cosine of half the angle in w and the sine of half the
    // angle in the length of its vector part. Taking the absolute value of w folds q and -q
    // together, so the answer stays within 0 to 180 degrees. atan2 also stays precise for tiny
    // angles, where an arc cosine of a value near 1 would lose the digits that the 0.01 degree
    // limit needs.
    glm::quat d = glm::inverse(glm::normalize(a)) * glm::normalize(b);
    return glm::degrees(2.0f * std::atan2(glm::length(glm::vec3(d.x, d.y, d.z)), std::abs(d.w)));
}

::testing::AssertionResult SameRotation(const glm::quat& a, const glm::quat& b, float degrees = 0.01f) {
    float angle = AngleBetween(a, b);
    if (angle <= degrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << angle << " degrees apart: (" << a.w << ", " << a.x << ", " << a.y << ", "
                                         << a.z << ") vs (" << b.w << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}

// Names come out in list order, so one comparison with an expected vector checks both membership
// and order.
template <class List>  // a transform's children, or any list of transforms
std::vector<std::string> Names(const List& list) {
    std::vector<std::string> out;
    for (Transform* t : list) out.push_back(t->gameObject()->name);
    return out;
}

// An object appears once for each matching component it carries, so a duplicate name is not
// merged. Entries are dereferenced without a check and must not be null.
template <class T>
std::vector<std::string> OwnerNames(const std::vector<T*>& list) {
    std::vector<std::string> out;
    for (T* c : list) out.push_back(c->gameObject()->name);
    return out;
}

class ObjectTest : public ::testing::Test {
protected:
    // The engine must be declared before the scene reference, since members are initialised in
    // declaration order and the reference is taken from the engine. gtest constructs a new fixture
    // for every test, so no objects carry over from one to the next.
    Engine engine;
    Scene& scene = engine.ActiveScene();
};

// ---------------------------------------------------------------------------------------------------
// Transforms

TEST_F(ObjectTest, WorldValuesFollowTheParentChain) {
    auto* parent = scene.CreateObject("Parent");
    auto* child = scene.CreateObject("Child", parent->transform());
    Transform* p = parent->transform();
    Transform* c = child->transform();

    // The child's offset (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and then moved by
    // (1, 2, 3), which gives (1, 2, 1). Scaling after the turn or adding the offset first would
    // not match in general, so the order is scale, turn, move.
    p->SetLocalPosition({1, 2, 3});
    p->SetLocalEulerAngles({0, 90, 0});
    p->SetLocalScale(glm::vec3(2));
    c->SetLocalPosition({1, 0, 0});
    c->SetLocalEulerAngles({0, 90, 0});

    // A quarter turn right about +y takes +x to -z; the parent's scale doubles the offset.
    EXPECT_TRUE(Near(c->position(), {1, 2, 1}));
    // Both turns are about the same axis, so the two yaws of 90 degrees simply add up to 180.
    EXPECT_TRUE(SameRotation(c->rotation(), EulerToQuat({0, 180, 0})));
    EXPECT_TRUE(Near(c->lossyScale(), glm::vec3(2)));
    EXPECT_TRUE(Near(c->forward(), {0, 0, -1}));

    // A parent's move is seen by the child at once, with no refresh step.
    p->SetLocalPosition({0, 0, 10});
    // Only the parent's position changed, so the turned and doubled offset (0, 0, -2) is still
    // added: 10 - 2 = 8.
    EXPECT_TRUE(Near(c->position(), {0, 0, 8}));

    // World setters land exactly where asked, whatever the parent does.
    c->SetPosition({5, 5, 5});
    c->SetRotation(EulerToQuat({10, 20, 30}));
    EXPECT_TRUE(Near(c->position(), {5, 5, 5}));
    EXPECT_TRUE(SameRotation(c->rotation(), EulerToQuat({10, 20, 30})));
    EXPECT_TRUE(Near(c->InverseTransformPoint(c->TransformPoint({0.5f, -1, 2})), {0.5f, -1, 2}));
    EXPECT_TRUE(Near(c->TransformPoint({0, 0, 0}), c->position()));
    // The world setter has to store a local value that undoes the parent. The offset from the
    // parent is (5, 5, -5), turning it back gives (5, 5, 5), and halving it for the scale gives a
    // local position of (2.5, 2.5, 2.5).
    EXPECT_TRUE(Near(p->InverseTransformPoint(c->position()), c->localPosition()));
}

TEST_F(ObjectTest, SetParentKeepsWorldPoseOrLocalValuesAsAsked) {
    auto* a = scene.CreateObject("A");
    auto* b = scene.CreateObject("B");
    a->transform()->SetLocalPosition({3, 0, -2});
    a->transform()->SetLocalEulerAngles({0, 45, 0});
    a->transform()->SetLocalScale(glm::vec3(2));
    Transform* t = b->transform();
    t->SetLocalPosition({1, 1, 1});
    t->SetLocalEulerAngles({0, 0, 30});
    t->SetLocalScale(glm::vec3(4));

    // Keeping the world pose means new local values are worked out against the parent: a world
    // scale of 4 under a parent scale of 2 becomes a local 2. The parent's scale is uniform, so no
    // shear arises and the old pose can be reproduced.
    t->SetParent(a->transform(), true);
    EXPECT_EQ(t->parent(), a->transform());
    EXPECT_TRUE(Near(t->position(), {1, 1, 1}));
    EXPECT_TRUE(SameRotation(t->rotation(), EulerToQuat({0, 0, 30})));
    EXPECT_TRUE(Near(t->lossyScale(), glm::vec3(4)));
    EXPECT_TRUE(Near(t->localScale(), glm::vec3(2)));

    // Back to the root, still in place.
    t->SetParent(nullptr, true);
    EXPECT_EQ(t->parent(), nullptr);
    EXPECT_TRUE(Near(t->position(), {1, 1, 1}));
    EXPECT_TRUE(Near(t->localScale(), glm::vec3(4)));

    // Keeping local values moves it with the new parent.
    t->SetParent(a->transform(), false);
    EXPECT_TRUE(Near(t->localPosition(), {1, 1, 1}));
    EXPECT_TRUE(Near(t->localScale(), glm::vec3(4)));
    EXPECT_TRUE(Near(t->position(), a->transform()->TransformPoint({1, 1, 1})));
    // The parent's rotation stands on the left because the child's own turn is applied first.
    // Swapping the factors gives a different rotation, since the two turns are about different
    // axes.
    EXPECT_TRUE(SameRotation(t->rotation(), EulerToQuat({0, 45, 0}) * EulerToQuat({0, 0, 30})));
}

TEST_F(ObjectTest, ParentingUnderOwnDescendantIsRefused) {
    auto* a = scene.CreateObject("A");
    auto* b = scene.CreateObject("B", a->transform());
    auto* c = scene.CreateObject("C", b->transform());
    a->transform()->SetLocalPosition({1, 2, 3});

    // The capture has to be in place before the refused calls, because it is what counts their
    // errors.
    LogCapture log;
    a->transform()->SetParent(c->transform());
    // An object counts as its own descendant here, so this call is refused with the same message
    // and brings the count to two.
    a->transform()->SetParent(a->transform());
    EXPECT_EQ(log.Count(LogLevel::Error, "descendant"), 2);
    EXPECT_EQ(a->transform()->parent(), nullptr);
    EXPECT_EQ(c->transform()->parent(), b->transform());
    // A refusal must leave no half-done move: A is still the single root, with B and C below it. C
    // has no offset of its own, so it sits exactly where A was placed.
    EXPECT_EQ(scene.roots(), std::vector<GameObject*>{a});
    EXPECT_TRUE(Near(c->transform()->position(), {1, 2, 3}));

    // A legal move the other way still works.
    c->transform()->SetParent(nullptr);
    // C had to leave B first. While C was still below B, this call would have closed a loop just
    // like the refused ones.
    b->transform()->SetParent(c->transform());
    EXPECT_EQ(b->transform()->parent(), c->transform());
    EXPECT_EQ(b->transform()->root(), c->transform());
}

TEST(EulerAngles, AppliedZThenXThenY) {
    // Directions first, so the convention is pinned in words too: +y yaw turns the track direction (+z)
    // to the right (+x), +x pitch tips it down, +z roll lifts the right side up.
    EXPECT_TRUE(Near(EulerToQuat({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0}));
    EXPECT_TRUE(Near(EulerToQuat({90, 0, 0}) * glm::vec3(0, 0, 1), {0, -1, 0}));
    EXPECT_TRUE(Near(EulerToQuat({0, 0, 90}) * glm::vec3(1, 0, 0), {0, 1, 0}));

    // The rows mix single-axis turns, which show a wrong sign or axis, with combined ones, which
    // show a wrong order. Pitches of 90 and -90 and angles beyond a half turn are included because
    // the conversion to a quaternion must hold there too, even though reading angles back is
    // ambiguous.
    const glm::vec3 table[] = {{0, 0, 0},     {30, 0, 0},     {0, 30, 0},   {0, 0, 30},      {30, 45, 60},
                               {-20, 170, 5}, {80, -100, 45}, {90, 30, 10}, {-90, 200, 300}, {135, 270, -45}};
    const glm::vec3 probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.3f, -0.7f, 0.2f}};
    for (const glm::vec3& e : table) {
        SCOPED_TRACE(::testing::Message() << "angles " << e.x << ", " << e.y << ", " << e.z);
        // The expected result is built from separate single-axis matrices, so it shares no code
        // with EulerToQuat and cannot repeat a mistake in it.
        glm::mat4 rz = glm::rotate(glm::mat4(1), glm::radians(e.z), {0, 0, 1});
        glm::mat4 rx = glm::rotate(glm::mat4(1), glm::radians(e.x), {1, 0, 0});
        glm::mat4 ry = glm::rotate(glm::mat4(1), glm::radians(e.y), {0, 1, 0});
        glm::quat q = EulerToQuat(e);
        for (const glm::vec3& v : probes) {
            // Turn the vector step by step: about z, then the result about x, then about y.
            glm::vec3 byZ = glm::vec3(rz * glm::vec4(v, 0));
            glm::vec3 byX = glm::vec3(rx * glm::vec4(byZ, 0));
            glm::vec3 byY = glm::vec3(ry * glm::vec4(byX, 0));
            EXPECT_TRUE(Near(q * v, byY));
        }
    }
}

TEST(EulerAngles, ReadBackRoundTrips) {
    struct Case {
        glm::vec3 in;
        bool canonical;  // the read-back is these same angles, wrapped into [0, 360)
    };
    // Rows marked false have another set of angles for the same rotation, so only the rotation is
    // compared. At a pitch of 90 yaw and roll turn about the same line and only their difference
    // counts: (90, 30, 20) equals (90, 10, 0). Beyond 90 the pitch folds back, so (120, 10, 0)
    // equals (60, 190, 180). The rows at 89.5 and -89.9 require that the true angles are still
    // recovered close to the pole.
    const Case table[] = {
        {{0, 0, 0}, true},         {{30, 45, 60}, true},   {{-30, 0, 0}, true},     {{0, 370, 0}, true},
        {{10, -90, 200}, true},    {{89, 10, 20}, true},   {{89.5f, 30, 20}, true}, {{-89.9f, 45, 70}, true},
        {{-89, 300, 100}, true},   {{0, 0, 359.9f}, true}, {{-0.001f, 0, 0}, true}, {{89.2f, 30, 60}, true},
        {{89.99f, 30, 20}, false}, {{90, 30, 20}, false},  {{-90, 45, 10}, false},  {{120, 10, 0}, false},
        {{180, 0, 0}, false},      {{270, 90, 90}, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(::testing::Message() << "angles " << c.in.x << ", " << c.in.y << ", " << c.in.z);
        glm::quat q = EulerToQuat(c.in);
        glm::vec3 back = QuatToEuler(q);
        for (int i = 0; i < 3; ++i) {
            // The range is half open and holds for ambiguous rows as well. The input of -0.001 is
            // the delicate one: it has to come back as about 359.999, never as a negative number
            // or as 360 itself.
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        EXPECT_TRUE(SameRotation(EulerToQuat(back), q, 0.02f));
        if (c.canonical) {
            for (int i = 0; i < 3; ++i) {
                // fmod keeps the sign of its first argument, so two full turns are added first to
                // make the inputs positive: -90 becomes 630 and then 270, while 370 becomes 1090
                // and then 10.
                float want = std::fmod(c.in[i] + 720.0f, 360.0f);
                float diff = std::abs(back[i] - want);
                // Distance is measured around the circle. A read-back of 359.999 against a wanted
                // 0.001 differs by 359.998 as plain numbers but by only 0.002 the short way round.
                EXPECT_LT(std::min(diff, 360.0f - diff), 0.01f) << "axis " << i;
            }
        }
    }
}

TEST_F(ObjectTest, ChildrenKeepTheirOrder) {
    auto* root = scene.CreateObject("Root");
    Transform* r = root->transform();
    for (const char* n : {"A", "B", "C"}) scene.CreateObject(n, r);
    EXPECT_EQ(Names(r->children()), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(r->GetChild(1)->gameObject()->name, "B");
    // An index past either end answers with null instead of failing, so callers can probe for a
    // child.
    EXPECT_EQ(r->GetChild(3), nullptr);
    EXPECT_EQ(r->GetChild(-1), nullptr);

    // The index is the place the child ends up in once it has moved. Taking A out of A, B, C and
    // putting it at 2 shifts B and C down by one.
    r->GetChild(0)->SetSiblingIndex(2);
    EXPECT_EQ(Names(r->children()), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(r->Find("A")->GetSiblingIndex(), 2);

    // A newcomer by SetParent goes last; leaving closes the gap.
    auto* d = scene.CreateObject("D");
    d->transform()->SetParent(r);
    r->Find("C")->SetParent(nullptr);
    EXPECT_EQ(Names(r->children()), (std::vector<std::string>{"B", "A", "D"}));

    // Roots are ordered the same way.
    EXPECT_EQ(scene.roots(), (std::vector<GameObject*>{root, scene.Find("C")}));
    // Moving C to the front pushes Root from 0 to 1, which shows that sibling indices of roots are
    // places in the scene's root list.
    scene.Find("C")->transform()->SetSiblingIndex(0);
    EXPECT_EQ(scene.roots().front()->name, "C");
    EXPECT_EQ(root->transform()->GetSiblingIndex(), 1);
}

TEST_F(ObjectTest, FindByPath) {
    auto* root = scene.CreateObject("Player");
    auto* body = scene.CreateObject("Body", root->transform());
    auto* head = scene.CreateObject("Head", body->transform());
    auto* hidden = scene.CreateInactiveObject("Hat", head->transform());
    auto* other = scene.CreateObject("Other");
    // A second Head under a later root makes the bare-name search ambiguous, so the result depends
    // on scene order.
    auto* otherHead = scene.CreateObject("Head", other->transform());
    (void)otherHead;

    EXPECT_EQ(root->transform()->Find("Body/Head"), head->transform());
    EXPECT_EQ(root->transform()->Find("Body/Head/Hat"), hidden->transform());  // inactive ones too
    EXPECT_EQ(root->transform()->Find("Head"), nullptr);                       // children only, not any depth
    EXPECT_EQ(root->transform()->Find("Body/Nose"), nullptr);
    // An empty path takes no steps and stays at the starting transform. The scene has no starting
    // object, so the same empty path gives null there.
    EXPECT_EQ(root->transform()->Find(""), root->transform());

    EXPECT_EQ(scene.Find("Player/Body/Head"), head);
    EXPECT_EQ(scene.Find("Player/Body/Head/Hat"), hidden);
    EXPECT_EQ(scene.Find("Other/Body"), nullptr);
    EXPECT_EQ(scene.Find("Nobody/Body"), nullptr);
    // A bare name searches every depth and takes the first in scene order.
    EXPECT_EQ(scene.Find("Head"), head);
    EXPECT_EQ(scene.Find("Hat"), hidden);
    EXPECT_EQ(scene.Find("Other"), other);
    EXPECT_EQ(scene.Find(""), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Components and look-ups

TEST_F(ObjectTest, ComponentsKeepTheirOrderBehindTheTransform) {
    auto* go = scene.CreateObject("A");
    auto* m = go->AddComponent<Marker>();
    auto* o = go->AddComponent<Other>();
    auto* s = go->AddComponent<SubMarker>();
    ASSERT_EQ(go->components().size(), 4u);
    EXPECT_EQ(go->components()[0].get(), go->transform());
    EXPECT_EQ(go->components()[1].get(), m);
    EXPECT_EQ(go->components()[2].get(), o);
    EXPECT_EQ(go->components()[3].get(), s);
    EXPECT_EQ(m->gameObject(), go);
    EXPECT_EQ(m->transform(), go->transform());
    EXPECT_EQ(go->GetComponent<Transform>(), go->transform());

    // The first match wins, derived types included.
    EXPECT_EQ(go->GetComponent<Marker>(), m);
    // The query for the derived type passes over m, which is only the base type, although m was
    // added earlier.
    EXPECT_EQ(go->GetComponent<SubMarker>(), s);
    std::vector<Marker*> all;
    go->GetComponents(all);
    EXPECT_EQ(all, (std::vector<Marker*>{m, s}));

    // The Transform is one per object and goes only with it.
    LogCapture log;
    // The refusal returns null, so code that adds a component by its runtime type has to check the
    // result.
    EXPECT_EQ(go->AddComponent(ComponentTypeOf<Transform>()), nullptr);
    engine.Destroy(go->transform());
    // Removal takes effect when a frame runs, so the frame is needed to show that the transform
    // really survives. One error from the add and one from the destroy make up the two counted
    // below.
    engine.Frame(1.0 / 60);
    EXPECT_EQ(log.Count(LogLevel::Error, "Transform"), 2);
    EXPECT_EQ(go->components().size(), 4u);
}

// The initialisers run in declaration order and each child names its parent's transform, so a
// parent must be declared above its children. B1 is created active on purpose: only its parent is
// switched off, which separates an object's own switch from its effective state.
class LookupTest : public ObjectTest {
protected:
    // Root [Marker]
    //   A [Other]
    //     A1 (inactive) [Marker]
    //   B (inactive)
    //     B1 [Marker, Other]
    //   C [SubMarker]
    // Second [Marker]
    GameObject* root = scene.CreateObject("Root");
    GameObject* a = scene.CreateObject("A", root->transform());
    GameObject* a1 = scene.CreateInactiveObject("A1", a->transform());
    GameObject* b = scene.CreateInactiveObject("B", root->transform());
    GameObject* b1 = scene.CreateObject("B1", b->transform());
    GameObject* c = scene.CreateObject("C", root->transform());
    GameObject* second = scene.CreateObject("Second");

    // Components go on the inactive objects too, so a look-up that skips them does so because of
    // their state and not because there is nothing to find.
    void SetUp() override {
        root->AddComponent<Marker>();
        a->AddComponent<Other>();
        a1->AddComponent<Marker>();
        b1->AddComponent<Marker>();
        b1->AddComponent<Other>();
        c->AddComponent<SubMarker>();
        second->AddComponent<Marker>();
    }
};

TEST_F(LookupTest, InChildrenSearchesSelfThenDescendantsDepthFirst) {
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), root->GetComponent<Marker>());
    EXPECT_EQ(root->GetComponentInChildren<Other>(), a->GetComponent<Other>());
    EXPECT_EQ(a->GetComponentInChildren<Marker>(), nullptr);  // A1 is switched off
    EXPECT_EQ(a->GetComponentInChildren<Marker>(true), a1->GetComponent<Marker>());
    EXPECT_EQ(root->GetComponentInChildren<SubMarker>(), c->GetComponent<SubMarker>());
    // B1 is active itself but under a switched-off parent.
    EXPECT_EQ(b1->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(b1->GetComponentInChildren<Marker>(true), b1->GetComponent<Marker>());

    // Without the flag, A1 drops out through its own switch and B1 through its parent's. C is
    // listed because its SubMarker is also a Marker.
    EXPECT_EQ(OwnerNames(root->GetComponentsInChildren<Marker>()), (std::vector<std::string>{"Root", "C"}));
    EXPECT_EQ(OwnerNames(root->GetComponentsInChildren<Marker>(true)),
              (std::vector<std::string>{"Root", "A1", "B1", "C"}));
    // Order follows the hierarchy and not the order in which components were added: everything
    // under A comes before everything under B.
    EXPECT_EQ(OwnerNames(root->GetComponentsInChildren<Other>(true)), (std::vector<std::string>{"A", "B1"}));
    // From a component, the same look-ups.
    EXPECT_EQ(root->GetComponent<Marker>()->GetComponentInChildren<Other>(), a->GetComponent<Other>());
    EXPECT_EQ(root->GetComponent<Marker>()->GetComponentsInChildren<Marker>().size(), 2u);
}

TEST_F(LookupTest, InParentSearchesSelfThenAncestors) {
    // The upward search takes no flag here and still finds the component on A1, which is switched
    // off.
    EXPECT_EQ(a1->GetComponentInParent<Marker>(), a1->GetComponent<Marker>());
    EXPECT_EQ(a1->GetComponentInParent<Other>(), a->GetComponent<Other>());
    // Only the line of ancestors is searched. A carries an Other but is a sibling of C, so it is
    // not reached.
    EXPECT_EQ(c->GetComponentInParent<Other>(), nullptr);
    EXPECT_EQ(b1->GetComponentInParent<SubMarker>(), nullptr);
    // The search starts at the component's own object, so a component that matches the type can be
    // its own answer.
    EXPECT_EQ(c->GetComponent<SubMarker>()->GetComponentInParent<Marker>(), c->GetComponent<SubMarker>());
    EXPECT_EQ(b1->GetComponent<Other>()->GetComponentInParent<Marker>(), b1->GetComponent<Marker>());
}

TEST_F(LookupTest, SceneFindsObjectsOfTypeInHierarchyOrder) {
    EXPECT_EQ(OwnerNames(scene.FindObjectsOfType<Marker>()), (std::vector<std::string>{"Root", "C", "Second"}));
    EXPECT_EQ(OwnerNames(scene.FindObjectsOfType<Marker>(true)),
              (std::vector<std::string>{"Root", "A1", "B1", "C", "Second"}));
    EXPECT_EQ(OwnerNames(scene.FindObjectsOfType<Other>()), (std::vector<std::string>{"A"}));
    EXPECT_EQ(scene.FindObjectOfType<SubMarker>(), c->GetComponent<SubMarker>());

    // Switching off one root hides its whole subtree from the default search, though A and C keep
    // their own switches on. Passing true still reaches them.
    root->SetActive(false);
    EXPECT_EQ(OwnerNames(scene.FindObjectsOfType<Marker>()), (std::vector<std::string>{"Second"}));
    EXPECT_EQ(scene.FindObjectOfType<Other>(), nullptr);
    EXPECT_EQ(scene.FindObjectOfType<Other>(true), a->GetComponent<Other>());
}

// ---------------------------------------------------------------------------------------------------
// Weak references

static_assert(sizeof(Ref<GameObject>) == 8);
// Copying a reference is a plain copy of bytes, with no counting or registration to keep in step,
// so references can be stored and moved like numbers.
static_assert(std::is_trivially_copyable_v<Ref<Component>>);

TEST_F(ObjectTest, RefReadsNullOnceItsTargetIsDestroyed) {
    auto* go = scene.CreateObject("A");
    auto* m = go->AddComponent<SubMarker>();
    Ref<GameObject> goRef = go;
    Ref<SubMarker> mRef = m;
    Ref<Marker> baseRef = mRef;  // widening keeps the target
    Ref<Component> anyRef = m;
    Ref<GameObject> never;

    EXPECT_EQ(goRef.Get(), go);
    EXPECT_EQ(baseRef.Get(), m);
    EXPECT_TRUE(anyRef == m);
    EXPECT_EQ(goRef->name, "A");
    EXPECT_TRUE(never.IsUnset());
    EXPECT_FALSE(never);

    // Destruction is deferred, so the object and its component must remain reachable for the rest
    // of the frame. Code that holds a pointer after this call may use it until the frame ends, but
    // no longer.
    engine.Destroy(go);
    // Still there until the end of the frame.
    EXPECT_EQ(goRef.Get(), go);
    EXPECT_TRUE(mRef);
    engine.Frame(1.0 / 60);

    // Destroying the object takes its components along, and references held through a base type
    // die together with those of the exact type.
    for (bool alive :
         {static_cast<bool>(goRef), static_cast<bool>(mRef), static_cast<bool>(baseRef), static_cast<bool>(anyRef)})
        EXPECT_FALSE(alive);
    EXPECT_TRUE(goRef == nullptr);
    EXPECT_FALSE(goRef.IsUnset());  // set once, now dead: not the same as never set
    goRef.Reset();
    EXPECT_TRUE(goRef.IsUnset());
}

TEST_F(ObjectTest, NewObjectsNeverAnswerToStaleRefs) {
    // The engine may already hold live objects of its own, so the final count is compared with
    // this starting value and not with zero.
    const uint32_t liveBefore = ObjectTable::LiveCount();
    std::vector<Ref<GameObject>> stale;
    std::vector<Ref<Marker>> staleComponents;
    for (int round = 0; round < 5; ++round) {
        // All 50 objects of a round are alive together before the first is destroyed, so the round
        // needs many slots at once and hands them all back in one frame.
        std::vector<GameObject*> made;
        for (int i = 0; i < 50; ++i) {
            auto* go = scene.CreateObject("Round" + std::to_string(round));
            staleComponents.emplace_back(go->AddComponent<Marker>());
            made.push_back(go);
        }
        for (auto* go : made) {
            stale.emplace_back(go);
            engine.Destroy(go);
        }
        engine.Frame(1.0 / 60);
        // Slots are reused at once by the next round; none of the old handles may reach a new object.
        for (auto& r : stale) ASSERT_EQ(r.Get(), nullptr);
        for (auto& r : staleComponents) ASSERT_EQ(r.Get(), nullptr);
    }
    EXPECT_EQ(ObjectTable::LiveCount(), liveBefore);

    // A fresh object in a reused slot resolves through its own handle only.
    auto* fresh = scene.CreateObject("Fresh");
    Ref<GameObject> freshRef = fresh;
    EXPECT_EQ(freshRef.Get(), fresh);
    bool reusedSlot = false;
    for (auto& r : stale) reusedSlot |= r.handle().index == fresh->handle().index;
    // Without this check the test could pass for the wrong reason: if no slot were ever reused,
    // old handles would have nothing to be confused with. An equal index alone must not be enough
    // to resolve a reference.
    EXPECT_TRUE(reusedSlot);
    for (auto& r : stale) EXPECT_NE(r.Get(), fresh);
}

TEST_F(ObjectTest, DestroyedComponentLeavesItsObject) {
    auto* go = scene.CreateObject("A");
    auto* m = go->AddComponent<Marker>();
    auto* o = go->AddComponent<Other>();
    Ref<Marker> mRef = m;
    // Destroying a single component follows the same end-of-frame rule as a whole object, but
    // leaves the object alive.
    engine.Destroy(m);
    EXPECT_EQ(go->GetComponent<Marker>(), m);  // until the end of the frame
    engine.Frame(1.0 / 60);
    EXPECT_FALSE(mRef);
    EXPECT_EQ(go->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(go->GetComponent<Other>(), o);
    // The transform and the Other remain. The destroyed entry is taken out of the list and does
    // not stay behind as an empty place.
    EXPECT_EQ(go->components().size(), 2u);
}

}  // namespace
}  // namespace platform
