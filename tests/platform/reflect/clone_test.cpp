// Cloning objects at run time: what a copy gets, where its references point, when it wakes and where it
// is placed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/reflect/instantiate.h"
#include "platform/reflect/register.h"
#include "platform/runtime/engine.h"
#include "platform/scene/scene.h"
#include "platform/scenefile/scene_file.h"

namespace platform {
namespace clonetest {
namespace {

using ::testing::ElementsAre;

// The usual target of the references in these tests. Its value tells one mark from another and
// shows whether the data had been copied by the time somebody looked.
struct ClMark : Component {
    int value = 0;
    template <class V>
    void Fields(V& v) {
        v.Field("value", value);
    }
};

// A plain struct, not a component, with references of its own, one of them inside a vector. It
// makes the clone follow references through nested records as well as through a component's direct
// fields.
struct ClRecord {
    float weight = 0.0f;
    Ref<GameObject> who;
    std::vector<Ref<Transform>> path;
    template <class V>
    void Fields(V& v) {
        v.Field("weight", weight);
        v.Field("who", who);
        v.Field("path", path);
    }
};

// Plain values of every kind, and references into and out of the template.
struct ClProbe : Component {
    bool flag = false;
    int count = 0;
    float speed = 0.0f;
    std::string label;
    glm::vec3 offset{0.0f};
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    Color tint;
    std::vector<int> nums;
    std::vector<bool> bits;
    Ref<GameObject> self;
    Ref<GameObject> child;
    Ref<Transform> anchor;
    Ref<ClMark> mark;
    // Typed as the base class, while the target is a ClMark: the reference has to be remapped to
    // the matching component of the copy even though its declared type does not say which kind
    // that is.
    Ref<Component> anyMark;
    Ref<GameObject> outside;
    Ref<ClMark> outsideMark;
    std::vector<Ref<GameObject>> list;
    ClRecord record;
    std::vector<ClRecord> records;
    int runTimeOnly = 0;  // not listed: a copy starts it from its default

    template <class V>
    void Fields(V& v) {
        // A member is carried to a copy only if it is listed here, and the same list feeds the
        // text that WriteObject makes. A new member left out would be neither copied nor noticed
        // by the text comparison.
        v.Field("flag", flag);
        v.Field("count", count);
        v.Field("speed", speed);
        v.Field("label", label);
        v.Field("offset", offset);
        v.Field("turn", turn);
        v.Field("tint", tint);
        v.Field("nums", nums);
        v.Field("bits", bits);
        v.Field("self", self);
        v.Field("child", child);
        v.Field("anchor", anchor);
        v.Field("mark", mark);
        v.Field("anyMark", anyMark);
        v.Field("outside", outside);
        v.Field("outsideMark", outsideMark);
        v.Field("list", list);
        v.Field("record", record);
        v.Field("records", records);
    }
};

// One log shared by all ClWake objects, so the order of callbacks across different objects can be
// checked. Tests clear it just before the step they look at; SetUp clears what an earlier test
// left.
std::vector<std::string> events;

// Notes what its peer looked like when it woke.
struct ClWake : Component {
    Ref<ClMark> peer;
    // Not listed in Fields, so a copy starts with null here and any value found later was set by
    // the copy's own Awake, not carried over from the template.
    ClMark* peerAtAwake = nullptr;
    // Starts at -1 because 0 is ClMark's default value: -1 means no Awake ran or there was no
    // peer, and 0 would mean the peer was seen before its data had been copied.
    int peerValueAtAwake = -1;
    template <class V>
    void Fields(V& v) {
        v.Field("peer", peer);
    }
    // Takes a snapshot instead of leaving the test to read peer later. A reference remapped only
    // after Awake would look right by then, but the snapshot would still hold the wrong object.
    void Awake() override {
        peerAtAwake = peer.Get();
        peerValueAtAwake = peerAtAwake ? peerAtAwake->value : -1;
        events.push_back("Awake " + name());
    }
    void OnEnable() override { events.push_back("OnEnable " + name()); }
    void Start() override { events.push_back("Start " + name()); }
};

// Clones another template while it wakes.
struct ClSpawner : Component {
    // Listed, so a copy of the spawner knows what to clone. The result in spawned is not listed,
    // so each copy starts without one and reports only what its own Awake made.
    Ref<GameObject> source;
    GameObject* spawned = nullptr;
    template <class V>
    void Fields(V& v) {
        v.Field("source", source);
    }
    void Awake() override {
        // The check lets a spawner wake with no source set. As this runs in Awake, it can start a
        // second Instantiate while an outer one is still waking its copy.
        if (source) spawned = Instantiate(*source);
    }
};

// SetUp calls this before each test, while the registry outlives the fixture. The static flag
// keeps the types from being registered a second time when several tests run in one process.
void RegisterTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<ClMark>("ClMark");
    ComponentRegistry::Register<ClProbe>("ClProbe");
    ComponentRegistry::Register<ClWake>("ClWake");
    ComponentRegistry::Register<ClSpawner>("ClSpawner");
}

// Names a reference target relative to `root` ("." or "./A/B"), or as "outside:<path>" when it is not in
// root's subtree, so an original and its copy write the same text exactly when their references agree.
FieldWriter::Namer RelativeTo(const GameObject& root) {
    // The returned function holds root by reference, so it must not be used after that object is
    // destroyed.
    return [&root](const GameObject& target) {
        // Also guards the loop below, which climbs until it meets root: from an object outside the
        // subtree it would run past the top and follow a null parent.
        if (!target.transform()->IsChildOf(root.transform())) return "outside:" + ObjectPath(target);
        std::string path;
        // Builds the path from the target upwards, putting each name in front. For B2 under B it
        // goes from "/B2" to "/B/B2" and returns "./B/B2"; for root itself the loop does not run
        // and the result is ".".
        for (const Transform* t = target.transform(); t != root.transform(); t = t->parent())
            path = "/" + t->gameObject()->name + path;
        return "." + path;
    };
}

// Floats to four places: setting a rotation renormalises it, which may move its last bit.
Json Rounded(Json j) {
    // For example 0.70710677 becomes 7071.0677, rounds to 7071 and gives 0.7071. Adding 0.0 turns
    // a negative zero into a plain one, as the two are equal numbers but print as different text.
    if (j.is_number_float()) return std::round(j.get<double>() * 1e4) / 1e4 + 0.0;
    // Structured means an array or an object, so the rounding reaches floats at every depth.
    // Integers, strings and flags pass through unchanged.
    if (j.is_structured())
        for (auto& element : j) element = Rounded(element);
    return j;
}

// Compares the length of the difference, so the tolerance covers the whole vector and not each
// axis. The message prints both points, since the distance alone would not show which axis is off.
void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
    EXPECT_NEAR(glm::length(a - b), 0.0f, 1e-4f)
        << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

// A quaternion and its negative describe the same rotation. Their dot product is -1, so the
// absolute value accepts both signs where comparing the components would fail.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f); }

class CloneTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTypes();
        events.clear();
    }

    // With active false the object is off from its creation, so components added to it afterwards
    // do not wake while a test is still setting their fields.
    GameObject* Make(const std::string& name, GameObject* parent = nullptr, bool active = true) {
        Transform* p = parent ? parent->transform() : nullptr;
        return active ? scene.CreateObject(name, p) : scene.CreateInactiveObject(name, p);
    }

    // Takes a path such as "B/B2" and gives null when nothing is there, so a caller has to check
    // the result before using a child that a failed clone might lack.
    GameObject* Child(GameObject* object, std::string_view path) {
        Transform* t = object->transform()->Find(path);
        return t ? t->gameObject() : nullptr;
    }

    // Declared before scene, which is initialised from it.
    Engine engine;
    Scene& scene = engine.ActiveScene();
};

TEST_F(CloneTest, CopiesEveryListedFieldAndTheWholeSubtree) {
    GameObject* far = Make("Far");
    far->AddComponent<ClMark>()->value = 99;
    GameObject* tmpl = Make("Tmpl");
    tmpl->tag = "Finish";
    tmpl->SetLayer(5);
    tmpl->transform()->SetLocalPosition({1, 2, 3});
    tmpl->transform()->SetLocalEulerAngles({0, 30, 0});
    tmpl->transform()->SetLocalScale({2, 2, 2});
    auto* probe = tmpl->AddComponent<ClProbe>();
    auto* rootMark = tmpl->AddComponent<ClMark>();
    rootMark->value = 4;
    // The switch on a component is separate from the one on its object. This mark is off on an
    // active object, while A below is an inactive object, so a copy has to carry both kinds.
    rootMark->SetEnabled(false);
    GameObject* a = Make("A", tmpl, false);
    a->tag = "Ally";
    a->SetLayer(8);
    a->transform()->SetLocalPosition({0, 0.9f, 0});
    a->transform()->SetLocalEulerAngles({10, 20, 30});
    a->transform()->SetLocalScale({1, 3, 1});
    GameObject* b = Make("B", tmpl);
    b->AddComponent<ClMark>()->value = 7;
    // B1 is made before B2 so that the order of children below the first level can be checked too.
    Make("B1", b);
    GameObject* b2 = Make("B2", b);
    b2->AddComponent<ClMark>()->value = 8;
    Make("C", tmpl);

    // The values differ from the defaults set in ClProbe, so a field the clone skipped would show
    // up in the comparison instead of matching by chance.
    probe->flag = true;
    probe->count = -3;
    probe->speed = 2.5f;
    probe->label = "probe";
    probe->offset = {4, 5, 6};
    probe->turn = EulerToQuat({0, 45, 0});
    probe->tint = Color{0.5f, 0.25f, 1, 1};
    probe->nums = {1, 2, 3};
    probe->bits = {true, false, true};
    probe->self = tmpl;
    probe->child = b2;
    probe->anchor = a->transform();
    probe->mark = b->GetComponent<ClMark>();
    probe->anyMark = b2->GetComponent<ClMark>();
    probe->outside = far;
    probe->outsideMark = far->GetComponent<ClMark>();
    // One list mixes a child, an outside object, an empty entry and the root, so each entry has to
    // be decided on its own and the empty one must keep its place.
    probe->list = {b, far, nullptr, tmpl};
    probe->record = {1.5f, a, {b->transform(), far->transform()}};
    probe->records = {{2.0f, far, {}}, {3.0f, b2, {tmpl->transform()}}};
    probe->runTimeOnly = 42;
    size_t before = scene.objectCount();

    GameObject* copy = Instantiate(*tmpl);
    ASSERT_NE(copy, nullptr);
    // The six new objects are Tmpl, A, B, B1, B2 and C. Far is referred to but is not part of the
    // subtree, so it must not be cloned.
    EXPECT_EQ(scene.objectCount(), before + 6);
    EXPECT_EQ(copy->transform()->parent(), nullptr);
    EXPECT_EQ(copy->name, "Tmpl(Clone)");
    EXPECT_TRUE(copy->activeInHierarchy());

    // Names, flags, transforms, child order and every listed field, all at once: an original and its
    // copy write the same file text once references are named relative to their own roots.
    Json original = Rounded(WriteObject(*tmpl, RelativeTo(*tmpl)));
    Json copied = Rounded(WriteObject(*copy, RelativeTo(*copy)));
    // The name is the one difference allowed. It is checked and then set back, so the comparison
    // of the full text can demand equality for everything else.
    EXPECT_EQ(copied["name"], "Tmpl(Clone)");
    copied["name"] = "Tmpl";
    EXPECT_EQ(copied.dump(2), original.dump(2));

    // What the file text does not show.
    ASSERT_EQ(copy->transform()->childCount(), 3);
    std::vector<std::string> order;
    for (Transform* t : copy->transform()->children()) order.push_back(t->gameObject()->name);
    EXPECT_THAT(order, ElementsAre("A", "B", "C"));
    EXPECT_FALSE(Child(copy, "A")->activeSelf());
    ExpectSameRotation(Child(copy, "A")->transform()->localRotation(), a->transform()->localRotation());
    ASSERT_NE(Child(copy, "B/B2"), nullptr);
    EXPECT_EQ(Child(copy, "B")->transform()->GetChild(0)->gameObject()->name, "B1");
    for (const char* path : {"A", "B", "B/B1", "B/B2", "C"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(Child(copy, path), Child(tmpl, path));
    }
    // An assert and not an expect, because the loop indexes both lists by the same i and would
    // read past the end of a shorter one.
    ASSERT_EQ(copy->components().size(), tmpl->components().size());
    for (size_t i = 0; i < copy->components().size(); ++i)
        EXPECT_EQ(copy->components()[i]->type(), tmpl->components()[i]->type());
    auto* p = copy->GetComponent<ClProbe>();
    // Exact equality holds here because turn is plain data that is copied as it is. Transform
    // rotations go through a setter that renormalises, which is why those are compared with a
    // tolerance.
    EXPECT_EQ(p->turn, probe->turn);
    EXPECT_EQ(p->runTimeOnly, 0);
    EXPECT_FALSE(copy->GetComponent<ClMark>()->enabled());
    EXPECT_EQ(copy->GetComponent<ClMark>()->value, 4);
    EXPECT_TRUE(Child(copy, "B")->GetComponent<ClMark>()->enabled());

    // The template itself is left exactly as it was.
    EXPECT_EQ(Rounded(WriteObject(*tmpl, RelativeTo(*tmpl))).dump(2), original.dump(2));
    // The clone must not remap the template's own references while it works out those of the copy.
    EXPECT_EQ(probe->child.Get(), b2);
    EXPECT_EQ(probe->runTimeOnly, 42);
}

TEST_F(CloneTest, ReferencesIntoTheSubtreePointAtTheCopyAndOthersStay) {
    GameObject* holder = Make("Holder");
    GameObject* far = Make("Far");
    auto* farMark = far->AddComponent<ClMark>();
    GameObject* gone = Make("Gone");
    // The template is itself a child, which makes its parent an outside object: the copy may refer
    // to Holder but must not take it along.
    GameObject* tmpl = Make("Tmpl", holder);
    GameObject* body = Make("Body", tmpl);
    GameObject* mesh = Make("Mesh", body);
    auto* bodyMark = body->AddComponent<ClMark>();
    auto* meshMark = mesh->AddComponent<ClMark>();
    auto* probe = mesh->AddComponent<ClProbe>();  // the referring component sits deep in the subtree
    probe->self = tmpl;
    probe->child = mesh;
    probe->anchor = tmpl->transform();
    probe->mark = bodyMark;
    probe->anyMark = meshMark;
    probe->outside = holder;  // the template's own parent is outside the copy
    probe->outsideMark = farMark;
    probe->list = {gone, body, far, nullptr};
    probe->record = {1.0f, tmpl, {mesh->transform(), holder->transform(), body->transform()}};
    // Two records with different targets: the first names an outside object but has an inside
    // path, the second names an inside object with an empty path. Each reference is judged
    // separately, not per record.
    probe->records = {{0.0f, far, {tmpl->transform()}}, {0.0f, body, {}}};
    engine.DestroyImmediate(gone);  // a dead reference stays dead

    GameObject* copy = Instantiate(*tmpl);
    ASSERT_NE(copy, nullptr);
    GameObject* cBody = Child(copy, "Body");
    GameObject* cMesh = Child(copy, "Body/Mesh");
    ASSERT_TRUE(cBody && cMesh);
    auto* p = cMesh->GetComponent<ClProbe>();
    ASSERT_NE(p, nullptr);

    EXPECT_EQ(p->self.Get(), copy);
    EXPECT_EQ(p->child.Get(), cMesh);
    EXPECT_EQ(p->anchor.Get(), copy->transform());
    EXPECT_EQ(p->mark.Get(), cBody->GetComponent<ClMark>());
    EXPECT_EQ(p->anyMark.Get(), cMesh->GetComponent<ClMark>());
    EXPECT_EQ(p->outside.Get(), holder);
    EXPECT_EQ(p->outsideMark.Get(), farMark);
    ASSERT_EQ(p->list.size(), 4u);
    // A dead reference and one that was never set both give null from Get, but IsUnset tells them
    // apart. The copy keeps that difference: entry 0 was set and its object died, entry 3 was
    // empty from the start.
    EXPECT_FALSE(p->list[0].IsUnset());
    EXPECT_EQ(p->list[0].Get(), nullptr);
    EXPECT_EQ(p->list[1].Get(), cBody);
    EXPECT_EQ(p->list[2].Get(), far);
    EXPECT_TRUE(p->list[3].IsUnset());
    EXPECT_EQ(p->record.who.Get(), copy);
    ASSERT_EQ(p->record.path.size(), 3u);
    EXPECT_EQ(p->record.path[0].Get(), cMesh->transform());
    EXPECT_EQ(p->record.path[1].Get(), holder->transform());
    EXPECT_EQ(p->record.path[2].Get(), cBody->transform());
    ASSERT_EQ(p->records.size(), 2u);
    EXPECT_EQ(p->records[0].who.Get(), far);
    ASSERT_EQ(p->records[0].path.size(), 1u);
    EXPECT_EQ(p->records[0].path[0].Get(), copy->transform());
    EXPECT_EQ(p->records[1].who.Get(), cBody);

    // The original still points at its own objects.
    EXPECT_EQ(probe->self.Get(), tmpl);
    EXPECT_EQ(probe->mark.Get(), bodyMark);
    EXPECT_EQ(probe->record.path[0].Get(), mesh->transform());

    // A copy of a copy points into the newest one.
    GameObject* second = Instantiate(*copy);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name, "Tmpl(Clone)(Clone)");
    auto* q = Child(second, "Body/Mesh")->GetComponent<ClProbe>();
    // Had the remapping gone by the first template, self would still point at the first copy here.
    // It must follow the object cloned last, while the outside reference to Holder survives both
    // generations unchanged.
    EXPECT_EQ(q->self.Get(), second);
    EXPECT_EQ(q->mark.Get(), Child(second, "Body")->GetComponent<ClMark>());
    EXPECT_EQ(q->outside.Get(), holder);
}

TEST_F(CloneTest, AwakeAndOnEnableSeeTheRemappedCopyAndStartWaitsForTheNextFrame) {
    GameObject* tmpl = Make("Tmpl");
    // The root holds two ClWake components with a mark between them, so the test also sees the
    // order of callbacks within one object.
    auto* rootWake = tmpl->AddComponent<ClWake>();
    auto* rootMark = tmpl->AddComponent<ClMark>();
    rootMark->value = 1;
    auto* quiet = tmpl->AddComponent<ClWake>();  // switched off: it wakes but is never enabled
    quiet->SetEnabled(false);
    // The inner Make runs first, giving Tmpl, Mid, Deep. Mid has no component, so the clone has to
    // walk through an empty level to reach Deep.
    GameObject* deep = Make("Deep", Make("Mid", tmpl));
    auto* deepMark = deep->AddComponent<ClMark>();
    deepMark->value = 5;
    auto* deepWake = deep->AddComponent<ClWake>();
    rootWake->peer = deepMark;  // copied and remapped after the root's own components were made
    // Together with the line above this makes a cycle between root and Deep. Whichever side is
    // built first, one reference points at something made later, so remapping has to wait until
    // the whole copy exists.
    deepWake->peer = rootMark;
    quiet->peer = deepMark;
    engine.Frame(1.0 / 60);  // the template's own Starts are out of the way
    events.clear();

    GameObject* copy = Instantiate(*tmpl);
    ASSERT_NE(copy, nullptr);
    GameObject* cDeep = Child(copy, "Mid/Deep");
    ASSERT_NE(cDeep, nullptr);
    // Each component gets its Awake and OnEnable together before the next one wakes, root first.
    // The third entry is the switched-off one, which has an Awake and no OnEnable. No Start
    // appears, as no frame has run.
    EXPECT_THAT(events, ElementsAre("Awake Tmpl(Clone)", "OnEnable Tmpl(Clone)", "Awake Tmpl(Clone)", "Awake Deep",
                                    "OnEnable Deep"));

    std::vector<ClWake*> wakes;
    copy->GetComponents(wakes);
    ASSERT_EQ(wakes.size(), 2u);
    EXPECT_EQ(wakes[0]->peerAtAwake, cDeep->GetComponent<ClMark>());
    // A 5 and not a 0 shows that the peer's fields were already filled in, not just that the peer
    // object existed.
    EXPECT_EQ(wakes[0]->peerValueAtAwake, 5);
    EXPECT_EQ(wakes[1]->peerAtAwake, cDeep->GetComponent<ClMark>());
    EXPECT_FALSE(wakes[1]->enabled());
    auto* cDeepWake = cDeep->GetComponent<ClWake>();
    EXPECT_EQ(cDeepWake->peerAtAwake, copy->GetComponent<ClMark>());
    EXPECT_EQ(cDeepWake->peerValueAtAwake, 1);

    events.clear();
    engine.Frame(1.0 / 60);
    // Two Starts for three ClWake components: the one that is switched off gets none.
    EXPECT_THAT(events, ElementsAre("Start Tmpl(Clone)", "Start Deep"));
}

TEST_F(CloneTest, InactiveTemplateGivesAnInactiveCopyThatWakesNothing) {
    GameObject* tmpl = Make("Tmpl", nullptr, false);
    auto* mark = tmpl->AddComponent<ClMark>();
    mark->value = 3;
    // Kid is on by its own switch and is held back only by its parent, so switching on the copy's
    // root is enough to wake it.
    auto* wake = Make("Kid", tmpl)->AddComponent<ClWake>();
    wake->peer = mark;

    GameObject* copy = Instantiate(*tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_TRUE(Child(copy, "Kid")->activeSelf());
    // Frames are run to show that nothing wakes late either, for instance from a queue filled
    // during the clone.
    for (int i = 0; i < 3; ++i) engine.Frame(1.0 / 60);
    EXPECT_TRUE(events.empty());

    copy->SetActive(true);
    EXPECT_THAT(events, ElementsAre("Awake Kid", "OnEnable Kid"));
    auto* w = Child(copy, "Kid")->GetComponent<ClWake>();
    // The references were remapped while the copy was asleep, so they are right whenever it is
    // switched on later.
    EXPECT_EQ(w->peerAtAwake, copy->GetComponent<ClMark>());
    EXPECT_EQ(w->peerValueAtAwake, 3);
    EXPECT_TRUE(wake->peerAtAwake == nullptr) << "the template never woke";
}

// A template that is on itself but sits under a switched-off holder (how level templates are kept): its
// copy is on, and wakes unless it is put under a switched-off parent too.
TEST_F(CloneTest, TemplateUnderASwitchedOffHolderWakesOnlyWhereItsCopyIsActive) {
    GameObject* shelf = Make("Shelf", nullptr, false);
    GameObject* tmpl = Make("Tmpl", shelf);
    tmpl->AddComponent<ClWake>();
    GameObject* stage = Make("Stage");

    struct Case {
        const char* name;
        GameObject* parent;
        bool wakes;
    };
    // The three cases share one template and add copies as they go. The event log is cleared on
    // each pass, so a count covers only the copy just made.
    for (const Case& c : {Case{"at the root", nullptr, true}, Case{"under an active parent", stage, true},
                          Case{"under the switched-off shelf", shelf, false}}) {
        SCOPED_TRACE(c.name);
        events.clear();
        GameObject* copy = Instantiate(*tmpl, c.parent ? c.parent->transform() : nullptr);
        ASSERT_NE(copy, nullptr);
        // The copy's own switch is on in all three cases; only the state of its parents differs,
        // and that alone decides whether it wakes.
        EXPECT_TRUE(copy->activeSelf());
        EXPECT_EQ(copy->activeInHierarchy(), c.wakes);
        // The two events are Awake and OnEnable. Start would need a frame, and none is run here.
        EXPECT_EQ(events.size(), c.wakes ? 2u : 0u);
    }
}

TEST_F(CloneTest, PlacementWithAndWithoutAParent) {
    // The template sits under a moved and turned holder, so its local and world poses differ.
    GameObject* holder = Make("Holder");
    holder->transform()->SetLocalPosition({0, 0, 50});
    // Turns about the same axis add up, so the template's world rotation is 90 + 30 = 120 degrees
    // about y against 30 in local terms. Mixing up local and world values would therefore fail a
    // case.
    holder->transform()->SetLocalEulerAngles({0, 90, 0});
    GameObject* tmpl = Make("Tmpl", holder);
    tmpl->transform()->SetLocalPosition({1, 2, 3});
    tmpl->transform()->SetLocalEulerAngles({0, 30, 0});
    tmpl->transform()->SetLocalScale({2, 1, 1});
    GameObject* kid = Make("Kid", tmpl);
    kid->transform()->SetLocalPosition({0, 1, 0});
    GameObject* parent = Make("Parent");
    parent->transform()->SetLocalPosition({10, 0, 0});
    parent->transform()->SetLocalEulerAngles({0, -45, 0});
    parent->AddComponent<ClMark>();
    // Gives the parent a child beforehand, so the check that a copy goes last among its siblings
    // means something from the first case on.
    Make("Sibling", parent);

    const glm::vec3 given{7, 8, 9};
    const glm::quat givenTurn = EulerToQuat({0, 180, 0});
    // One value for each way of calling Instantiate. The loop needs it both to choose the call and
    // to know which local values that call promises to keep.
    enum class Form { Default, Local, WorldStays, Given, GivenUnder };
    struct Case {
        const char* name;
        Form form;
        Transform* expectedParent;
        glm::vec3 worldPosition;
        glm::quat worldRotation;
    };
    const Transform* t = tmpl->transform();
    // The expected poses are worked out from the template before any copy exists. With local
    // values kept, the rotation is the parent's times the local one: -45 + 30 = -15 degrees about
    // y.
    const std::vector<Case> cases = {
        {"no parent: the original's world pose", Form::Default, nullptr, t->position(), t->rotation()},
        {"under a parent, local values kept", Form::Local, parent->transform(),
         parent->transform()->TransformPoint(t->localPosition()), parent->transform()->rotation() * t->localRotation()},
        {"under a parent, world pose kept", Form::WorldStays, parent->transform(), t->position(), t->rotation()},
        {"at a given pose", Form::Given, nullptr, given, givenTurn},
        {"at a given pose under a parent", Form::GivenUnder, parent->transform(), given, givenTurn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* copy = nullptr;
        switch (c.form) {
            case Form::Default:
                copy = Instantiate(*tmpl);
                break;
            case Form::Local:
                copy = Instantiate(*tmpl, parent->transform());
                break;
            case Form::WorldStays:
                copy = Instantiate(*tmpl, parent->transform(), true);
                break;
            case Form::Given:
                copy = Instantiate(*tmpl, given, givenTurn);
                break;
            case Form::GivenUnder:
                copy = Instantiate(*tmpl, given, givenTurn, parent->transform());
                break;
        }
        ASSERT_NE(copy, nullptr);
        Transform* ct = copy->transform();
        EXPECT_EQ(ct->parent(), c.expectedParent);
        // Copies from earlier cases stay under the parent, so the last index is worked out anew
        // each time and not written as a fixed number.
        if (c.expectedParent) {
            EXPECT_EQ(ct->GetSiblingIndex(), c.expectedParent->childCount() - 1);
        }
        ExpectNear(ct->position(), c.worldPosition);
        ExpectSameRotation(ct->rotation(), c.worldRotation);
        if (c.form == Form::Local) {
            EXPECT_EQ(ct->localPosition(), t->localPosition());
            ExpectSameRotation(ct->localRotation(), t->localRotation());
        }
        // Keeping the world pose under a new parent may mean recomputing local values, so local
        // scale is compared only for the other forms.
        if (c.form != Form::WorldStays) {
            EXPECT_EQ(ct->localScale(), t->localScale());
        }
        // The subtree keeps its local values wherever the copy goes.
        ASSERT_EQ(ct->childCount(), 1);
        EXPECT_EQ(ct->GetChild(0)->localPosition(), kid->transform()->localPosition());
        // Placing a copy must not move the template itself out from under its holder.
        EXPECT_EQ(tmpl->transform()->parent(), holder->transform());
    }
}

TEST_F(CloneTest, CloningAComponentReturnsTheCopysMatchingComponent) {
    GameObject* tmpl = Make("Tmpl");
    tmpl->AddComponent<ClMark>()->value = 1;
    // The second of two equal components is the one cloned, because a look-up by type alone would
    // find the first. Value 2 and index 1 below both tell them apart.
    auto* second = tmpl->AddComponent<ClMark>();
    second->value = 2;
    GameObject* parent = Make("Parent");

    // The whole object is cloned, not just the component; the call then returns the component in
    // the same position on the copy, already typed as ClMark.
    ClMark* copy = Instantiate(*second, parent->transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, second);
    EXPECT_EQ(copy->value, 2);
    EXPECT_EQ(copy->gameObject()->name, "Tmpl(Clone)");
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
    std::vector<ClMark*> marks;
    copy->gameObject()->GetComponents(marks);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[1], copy);
}

TEST_F(CloneTest, CopyInsideItsOwnTemplateAndCopiesMadeWhileWaking) {
    // Placed under the original, the copy is not copied into itself.
    GameObject* box = Make("Box");
    Make("Lid", box);
    // The new copy becomes a child of the object being cloned. Box ends with two children, Lid and
    // the copy, while the copy has only Lid; reading the children after attaching it could copy
    // the copy.
    GameObject* inner = Instantiate(*box, box->transform());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(box->transform()->childCount(), 2);
    ASSERT_EQ(inner->transform()->childCount(), 1);
    EXPECT_EQ(inner->transform()->GetChild(0)->gameObject()->name, "Lid");

    // An Awake of a fresh copy clones another template; both copies get their own references.
    GameObject* part = Make("Part", nullptr, false);
    // Part stays switched off, so its clones are asleep too, and Knob notes its peer only when the
    // test switches a clone on.
    auto* partMark = part->AddComponent<ClMark>();
    Make("Knob", part)->AddComponent<ClWake>()->peer = partMark;
    GameObject* maker = Make("Maker", nullptr, false);
    auto* makerMark = maker->AddComponent<ClMark>();
    maker->AddComponent<ClSpawner>()->source = part;
    // Eye is a child of the object with the spawner, so it wakes after the nested clone has run.
    // Its peer would be wrong if the inner clone had disturbed the references of the outer one.
    Make("Eye", maker)->AddComponent<ClWake>()->peer = makerMark;

    GameObject* made = Instantiate(*maker);
    ASSERT_NE(made, nullptr);
    // Maker was off, so Instantiate had already returned when this wakes the copy. Here the nested
    // clone runs outside the outer one; the second half of the test covers it running inside.
    made->SetActive(true);
    GameObject* spawned = made->GetComponent<ClSpawner>()->spawned;
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->name, "Part(Clone)");
    EXPECT_FALSE(spawned->activeSelf());
    spawned->SetActive(true);
    EXPECT_EQ(Child(spawned, "Knob")->GetComponent<ClWake>()->peerAtAwake, spawned->GetComponent<ClMark>());
    EXPECT_EQ(Child(made, "Eye")->GetComponent<ClWake>()->peerAtAwake, made->GetComponent<ClMark>());

    // The same, with the outer copy waking inside Instantiate itself.
    maker->SetActive(true);  // the template wakes and spawns once on its own
    events.clear();
    // Maker is now on, so the spawner's Awake calls Instantiate before this call returns. Anything
    // the clone keeps for remapping must hold up when it is entered again.
    GameObject* live = Instantiate(*maker);
    ASSERT_NE(live, nullptr);
    GameObject* liveSpawn = live->GetComponent<ClSpawner>()->spawned;
    ASSERT_NE(liveSpawn, nullptr);
    // Maker has woken by now and has a spawned object of its own. The live copy must have made
    // another and not taken over the template's pointer.
    EXPECT_NE(liveSpawn, maker->GetComponent<ClSpawner>()->spawned);
    EXPECT_EQ(Child(live, "Eye")->GetComponent<ClWake>()->peerAtAwake, live->GetComponent<ClMark>());
    liveSpawn->SetActive(true);
    EXPECT_EQ(Child(liveSpawn, "Knob")->GetComponent<ClWake>()->peerAtAwake, liveSpawn->GetComponent<ClMark>());
}

}  // namespace
}  // namespace clonetest
}  // namespace platform
