// Scene and prefab files: fields and references, prefab instances, errors, saving, and the wake-up order.
#include "platform/scenefile/scene_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/reflect/register.h"
#include "platform/runtime/engine.h"

namespace platform {
namespace sftest {

// Feeds small scene and prefab texts to the loader and checks the objects, references, messages
// and saved JSON that come out. Test components list their fields in Fields, which reading and
// saving both go through. The fixture registers them, adds the Unit and Squad prefabs and hands
// the source to the engine; Load then adds a scene text and makes it active, and Find looks
// objects up in it. SfRecorder writes to one shared event list, which has to be cleared before a
// test reads it. Some tests bypass the engine and parse, build or read fields directly. Mood has
// no value 1, so that number serves as an invalid one.
enum class Mood { Calm = 0, Angry = 2 };

}  // namespace sftest

// An explicit specialization must be declared in a namespace that encloses its template, so sftest
// is closed before this point and reopened after it.
template <>
struct EnumNames<sftest::Mood> {
    // The order of the table shows in messages: an unknown name is answered with "Calm" and then
    // "Angry".
    static constexpr std::pair<sftest::Mood, const char*> values[] = {{sftest::Mood::Calm, "Calm"},
                                                                      {sftest::Mood::Angry, "Angry"}};
};

namespace sftest {
namespace {

// The same table names values for the trace and logs, at compile time.
static_assert(std::string_view(EnumNameOf(Mood::Angry)) == "Angry");
// 1 lies between Calm (0) and Angry (2) and matches no entry, so the fallback text comes back.
static_assert(std::string_view(EnumNameOf(static_cast<Mood>(1), "none")) == "none");

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The smallest component with a field. It serves as the target of component references and of
// overrides aimed at an object inside a prefab.
struct SfMark : Component {
    int value = 0;
    template <class V>
    void Fields(V& v) {
        v.Field("value", value);
    }
};

// A plain struct, not a Component: having Fields is enough for it to be a field itself or the
// element of a vector.
struct Record {
    float a = 0.0f;
    Ref<GameObject> who;
    // The default is not empty so that two cases can be told apart: a missing key leaves the 9 in
    // place, while an explicit [] clears it.
    std::vector<int> nums{9};
    template <class V>
    void Fields(V& v) {
        v.Field("a", a);
        v.Field("who", who);
        v.Field("nums", nums);
    }
};

// One field of every supported kind.
struct SfProbe : Component {
    bool flag = false;
    int count = 0;
    // The narrow type gives the range check something to catch: -128 loads, and 300 is refused
    // with "out of range (-128..127)".
    int8_t small = 0;
    unsigned int unsignedCount = 0;
    float speed = 0.0f;
    double big = 0.0;
    std::string label;
    Mood mood = Mood::Calm;
    glm::vec2 v2{0.0f};
    glm::vec3 v3{0.0f};
    glm::vec4 v4{0.0f};
    // glm's quaternion constructor takes w first, so this is the identity rotation. Files write
    // the field as three Euler angles in degrees.
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    Color tint;
    Ref<GameObject> target;
    Ref<Transform> anchor;
    Ref<SfMark> mark;
    std::vector<Ref<GameObject>> list;
    Record record;
    std::vector<Record> records;
    std::vector<std::string> words;
    // std::vector<bool> hands out proxy objects instead of bool references, so code that fills
    // elements through a plain reference does not work for it.
    std::vector<bool> bits;
    int runTimeOnly = 0;  // not listed

    template <class V>
    void Fields(V& v) {
        v.Field("flag", flag);
        v.Field("count", count);
        v.Field("small", small);
        // The key differs from the member name because "unsigned" is a C++ keyword. Files have to
        // use the key.
        v.Field("unsigned", unsignedCount);
        v.Field("speed", speed);
        v.Field("big", big);
        v.Field("label", label);
        v.Field("mood", mood);
        v.Field("v2", v2);
        v.Field("v3", v3);
        v.Field("v4", v4);
        v.Field("turn", turn);
        v.Field("tint", tint);
        v.Field("target", target);
        v.Field("anchor", anchor);
        v.Field("mark", mark);
        v.Field("list", list);
        v.Field("record", record);
        v.Field("records", records);
        v.Field("words", words);
        v.Field("bits", bits);
    }
};

// The default count of 1 passes Validate, so a file may list this component without giving a
// count.
struct SfChecked : Component {
    int count = 1;
    template <class V>
    void Fields(V& v) {
        v.Field("count", count);
    }
    // The message holds no location. The loader puts the file and the component's path in front,
    // as in "/objects/0/components/0: count must be positive".
    bool Validate(std::string& error) const {
        if (count > 0) return true;
        error = "count must be positive";
        return false;
    }
};

// Records its lifecycle, and at Awake whether its peer reference was already resolved.
std::vector<std::string> events;
struct SfRecorder : Component {
    Ref<GameObject> peer;
    template <class V>
    void Fields(V& v) {
        v.Field("peer", peer);
    }
    // A null peer is written out instead of being followed. If references were filled in after
    // waking, the wake test would see "peer=null" here.
    void Awake() override { events.push_back("Awake " + name() + " peer=" + (peer ? peer->name : "null")); }
    void OnEnable() override { events.push_back("OnEnable " + name()); }
    void Start() override { events.push_back("Start " + name()); }
};

void RegisterTypes() {
    // SetUp calls this before each test, and the flag makes the later calls do nothing.
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<SfMark>("SfMark");
    ComponentRegistry::Register<SfProbe>("SfProbe");
    ComponentRegistry::Register<SfChecked>("SfChecked");
    ComponentRegistry::Register<SfRecorder>("SfRecorder");
}

const std::string kRoot = "/virtual/content";

// Shows three ways to name an object inside a prefab: "./Body" from the instance's root, "#mesh"
// by id, and "Unit/Body" by a path that starts with the root's name. "mark" and "anchor" name
// objects too, but resolve to a component on them.
const char* kUnitPrefab = R"({"objects": [{"name": "Unit",
    "components": [{"type": "SfProbe", "label": "unit", "target": "./Body", "mark": "./Body/Mesh",
                    "anchor": "#mesh", "list": ["Unit/Body"]}],
    "children": [{"name": "Body", "position": [0, 1, 0],
                  "children": [{"name": "Mesh", "id": "mesh", "components": [{"type": "SfMark", "value": 1}]}]}]}]})";

// Both children are instances of Unit. A keeps Unit's own target, while B replaces it with a path
// that starts at Squad, the root of the file the override is written in.
const char* kSquadPrefab = R"({"objects": [{"name": "Squad", "children": [
    {"prefab": "Unit", "name": "A"},
    {"prefab": "Unit", "name": "B", "overrides": {"SfProbe": {"target": "Squad/A"}}}]}]})";

class SceneFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTypes();
        // The list is a global, so events from an earlier test in the same process would otherwise
        // show up in this one.
        events.clear();
        source->AddText("prefabs/Unit.json", kUnitPrefab);
        source->AddText("prefabs/Squad.json", kSquadPrefab);
        engine.SetSceneSource(source);
    }

    // Loads `text` as scene `name`; fails the test with the load error.
    Scene& Load(const std::string& name, const std::string& text) {
        // The text goes into `source`, which the engine received in SetUp. Call this before a test
        // gives the engine a different source, or the new scene is not where the engine looks.
        source->AddText("scenes/" + name + ".json", text);
        std::string error;
        // ASSERT macros return without a value and cannot be used in a function that returns a
        // Scene&. After a failed load the test therefore goes on, with whichever scene is active.
        EXPECT_TRUE(engine.LoadSceneNow(name, &error)) << error;
        return engine.ActiveScene();
    }

    // Searches the scene active at the time of the call, so after a refused load it still looks in
    // the earlier one.
    GameObject* Find(std::string_view path) { return engine.ActiveScene().Find(path); }

    Engine engine;
    std::shared_ptr<FileSceneSource> source = std::make_shared<FileSceneSource>(kRoot);
};

TEST_F(SceneFileTest, ReadsEveryFieldKindAndResolvesReferences) {
    // Several references point forward: Root names Leaf below it and Other further down the file.
    // They can be resolved only once those objects exist.
    Load("Fields", R"({"objects": [
      {"name": "Root", "id": "root", "tag": "Finish", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
       "scale": [2, 2, 2],
       "components": [{"type": "SfProbe", "flag": true, "count": -5, "small": -128, "unsigned": 7, "speed": 2.5,
         "big": 1e10, "label": "hello", "mood": "Angry", "v2": [1, 2], "v3": [1, 2, 3], "v4": [1, 2, 3, 4],
         "turn": [0, 90, 0], "tint": [0.5, 0.25, 1, 1],
         "target": "Root/Child/Leaf", "anchor": "#leaf", "mark": "Other", "list": ["Other", null, "#leaf", ""],
         "record": {"a": 1.5, "who": "Other"}, "records": [{"a": 1}, {"who": "#root", "nums": [1, 2]}],
         "words": ["x", "y"], "bits": [true, false, true], "// note": "keys starting with // are comments"}],
       "children": [{"name": "Child", "children": [{"name": "Leaf", "id": "leaf", "active": false}]}]},
      {"name": "Other", "components": [{"type": "SfMark", "value": 3}]}
    ]})");

    GameObject* root = Find("Root");
    GameObject* leaf = Find("Root/Child/Leaf");
    GameObject* other = Find("Other");
    ASSERT_TRUE(root && leaf && other);
    EXPECT_EQ(root->tag, "Finish");
    EXPECT_EQ(root->layer(), 3);
    EXPECT_EQ(root->transform()->localPosition(), glm::vec3(1, 2, 3));
    // The angle has been through a quaternion and back, so it is compared with a tolerance. The
    // position and scale are small whole numbers, which floats hold exactly.
    EXPECT_NEAR(root->transform()->localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(root->transform()->localScale(), glm::vec3(2, 2, 2));
    EXPECT_TRUE(root->activeInHierarchy());
    EXPECT_FALSE(leaf->activeSelf());

    auto* p = root->GetComponent<SfProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, -5);
    EXPECT_EQ(p->small, -128);
    EXPECT_EQ(p->unsignedCount, 7u);
    EXPECT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->big, 1e10);
    EXPECT_EQ(p->label, "hello");
    EXPECT_EQ(p->mood, Mood::Angry);
    EXPECT_EQ(p->v2, glm::vec2(1, 2));
    EXPECT_EQ(p->v3, glm::vec3(1, 2, 3));
    EXPECT_EQ(p->v4, glm::vec4(1, 2, 3, 4));
    EXPECT_NEAR(QuatToEuler(p->turn).y, 90.0f, 1e-3f);
    EXPECT_EQ(p->tint, (Color{0.5f, 0.25f, 1.0f, 1.0f}));
    EXPECT_EQ(p->target.Get(), leaf);
    EXPECT_EQ(p->anchor.Get(), leaf->transform());
    // The file gives just the object's path, "Other"; the field's type decides that the SfMark on
    // it is what gets stored.
    EXPECT_EQ(p->mark.Get(), other->GetComponent<SfMark>());
    // Unset entries keep their slots: null takes index 1, so "#leaf" is still found at index 2.
    ASSERT_EQ(p->list.size(), 4u);
    EXPECT_EQ(p->list[0].Get(), other);
    EXPECT_TRUE(p->list[1].IsUnset());
    EXPECT_EQ(p->list[2].Get(), leaf);
    EXPECT_TRUE(p->list[3].IsUnset());
    EXPECT_EQ(p->record.a, 1.5f);
    EXPECT_EQ(p->record.who.Get(), other);
    EXPECT_THAT(p->record.nums, ElementsAre(9));  // missing keys keep their defaults
    ASSERT_EQ(p->records.size(), 2u);
    EXPECT_EQ(p->records[0].a, 1.0f);
    EXPECT_TRUE(p->records[0].who.IsUnset());
    // An object may refer to itself: "#root" is the id of the object that carries this component.
    EXPECT_EQ(p->records[1].who.Get(), root);
    EXPECT_THAT(p->records[1].nums, ElementsAre(1, 2));
    EXPECT_THAT(p->words, ElementsAre("x", "y"));
    EXPECT_THAT(p->bits, ElementsAre(true, false, true));
    EXPECT_EQ(other->GetComponent<SfMark>()->value, 3);
}

TEST_F(SceneFileTest, PrefabInstancesTakeOverridesAndRepeatOnAGrid) {
    // An override key without a colon, such as "SfProbe", means a component on the instance's
    // root. In "Body/Mesh:SfMark" the part before the colon is the path of an object below the
    // root.
    Load("Army", R"({"objects": [
      {"name": "Army", "children": [
        {"prefab": "Unit", "name": "Soldier", "position": [10, 0, 0], "repeat": {"count": [2, 1, 3], "step": [1, 0, 2]},
         "overrides": {"SfProbe": {"label": "soldier", "record": {"who": "Flag"}}, "Body/Mesh:SfMark": {"value": 7}}}]},
      {"name": "Flag"},
      {"prefab": "Unit", "overrides": {"SfProbe": {"target": "./Body/Mesh"}}},
      {"prefab": "Squad"}
    ]})");

    GameObject* army = Find("Army");
    GameObject* flag = Find("Flag");
    ASSERT_TRUE(army && flag);
    // The repeat count [2, 1, 3] gives 2 * 1 * 3 = 6 copies, placed directly under Army with no
    // extra object in between.
    ASSERT_EQ(army->transform()->childCount(), 6);
    // Because y has a count of 1, i % 2 is the x cell and i / 2 the z cell. The last copy, i = 5,
    // has x = 10 + 1 * 1 = 11 and z = 2 * 2 = 4: the instance's own position is the corner that
    // the steps are added to.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        GameObject* soldier = army->transform()->GetChild(i)->gameObject();
        EXPECT_EQ(soldier->name, "Soldier_" + std::to_string(i));
        // x steps fastest, then y, then z.
        EXPECT_EQ(soldier->transform()->localPosition(), glm::vec3(10 + i % 2, 0, 2 * (i / 2)));
        GameObject* body = soldier->transform()->Find("Body")->gameObject();
        GameObject* mesh = soldier->transform()->Find("Body/Mesh")->gameObject();
        auto* p = soldier->GetComponent<SfProbe>();
        EXPECT_EQ(p->label, "soldier");
        EXPECT_EQ(p->target.Get(), body);  // "./Body" is the instance's own
        EXPECT_EQ(p->mark.Get(), mesh->GetComponent<SfMark>());
        EXPECT_EQ(p->anchor.Get(), mesh->transform());  // a prefab's ids are its own
        ASSERT_EQ(p->list.size(), 1u);
        EXPECT_EQ(p->list[0].Get(), body);     // "Unit/Body" names the prefab root, whatever the instance is called
        EXPECT_EQ(p->record.who.Get(), flag);  // an override's paths are the scene's
        EXPECT_EQ(mesh->GetComponent<SfMark>()->value, 7);
        EXPECT_EQ(body->transform()->localPosition(), glm::vec3(0, 1, 0));
    }

    GameObject* solo = Find("Unit");  // the prefab root's name when the instance gives none
    ASSERT_NE(solo, nullptr);
    auto* p = solo->GetComponent<SfProbe>();
    EXPECT_EQ(p->label, "unit");
    // Although an override's ordinary paths start at the scene, "./" in one starts at the
    // instance, so this target is Unit's own Mesh.
    EXPECT_EQ(p->target.Get(), solo->transform()->Find("Body/Mesh")->gameObject());
    // Still the prefab's 1, even though the soldiers built earlier from the same prefab were given
    // 7: an override stays with its instance.
    EXPECT_EQ(solo->transform()->Find("Body/Mesh")->gameObject()->GetComponent<SfMark>()->value, 1);

    // Nested prefabs: an override inside Squad's file uses Squad's names.
    GameObject* a = Find("Squad/A");
    GameObject* b = Find("Squad/B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetComponent<SfProbe>()->target.Get(), a->transform()->Find("Body")->gameObject());
    EXPECT_EQ(b->GetComponent<SfProbe>()->target.Get(), a);
    // B's override names "target" alone, so "mark" keeps the prefab's value and resolves within B,
    // not within A.
    EXPECT_EQ(b->GetComponent<SfProbe>()->mark.Get(),
              b->transform()->Find("Body/Mesh")->gameObject()->GetComponent<SfMark>());
}

TEST_F(SceneFileTest, EveryAwakeAndOnEnableRunsAfterReferencesAndBeforeAnyStart) {
    // A and C refer to each other, so no order of waking could satisfy both unless references are
    // resolved first. Off starts inactive.
    Load("Wake", R"({"objects": [
      {"name": "A", "components": [{"type": "SfRecorder", "peer": "B/C"}]},
      {"name": "B", "children": [{"name": "C", "components": [{"type": "SfRecorder", "peer": "A"}]}]},
      {"name": "Off", "active": false, "components": [{"type": "SfRecorder", "peer": "A"}]}
    ]})");
    // Objects wake in file order, and each gets its Awake and OnEnable together before the next
    // one starts. Off is missing because it is inactive.
    EXPECT_THAT(events, ElementsAre("Awake A peer=C", "OnEnable A", "Awake C peer=A", "OnEnable C"));
    // Start waits for the first frame after the load. Off gets no Start either.
    engine.Frame(1.0 / 60);
    EXPECT_THAT(events,
                ElementsAre("Awake A peer=C", "OnEnable A", "Awake C peer=A", "OnEnable C", "Start A", "Start C"));
}

struct BadCase {
    const char* scene;  // the text of scenes/<name>.json, or null for no file
    std::string error;  // exact, with F for the scene file and R for the content root
};

// Swaps a single letter each time, so the colon or slash after it stays: "F: /objects" becomes
// "/virtual/content/scenes/Bad.json: /objects". The loops end because neither inserted path
// contains the marker again. An expected message must not contain "F:" or "R/" in another sense,
// since that would be replaced as well.
std::string Expand(std::string text, const std::string& file) {
    for (size_t at; (at = text.find("F:")) != std::string::npos;) text.replace(at, 1, file);
    // Several matches are possible: the message for the Loop prefabs names two files under the
    // content root.
    for (size_t at; (at = text.find("R/")) != std::string::npos;) text.replace(at, 1, kRoot);
    return text;
}

TEST_F(SceneFileTest, BadFilesGiveOneClearErrorAndLeaveTheSceneAlone) {
    // The cycle runs through two files, so neither prefab names itself directly. The loader has to
    // follow the chain, which the message spells out as "Loop -> Loop2 -> Loop".
    source->AddText("prefabs/Loop.json", R"({"objects": [{"name": "Loop", "children": [{"prefab": "Loop2"}]}]})");
    source->AddText("prefabs/Loop2.json", R"({"objects": [{"name": "Loop2", "children": [{"prefab": "Loop"}]}]})");
    source->AddText("prefabs/Broken.json",
                    R"({"objects": [{"name": "Broken", "components": [{"type": "SfProbe", "target": "./Nope"}]}]})");
    // Valid JSON with two roots. A scene may have that, a prefab may not.
    source->AddText("prefabs/Pair.json", R"({"objects": [{"name": "One"}, {"name": "Two"}]})");
    Load("Good", R"({"objects": [{"name": "Keep", "components": [{"type": "SfRecorder"}]}]})");
    // Counted after the good scene is in place, so its objects are the baseline. Anything left
    // over from a refused file would raise the number.
    uint32_t live = ObjectTable::LiveCount();
    // Loading Keep has already recorded its waking. Without this the check after the loop would
    // fail on those entries.
    events.clear();

    // Expected paths follow JSON Pointer, where a slash inside a key is written ~1: the key
    // "Body/Nope:SfMark" appears as "Body~1Nope:SfMark". A fault inside a prefab is reported at
    // the prefab's own file, and some of those messages add the place that used it.
    const std::vector<BadCase> cases = {
        {nullptr, "R/scenes/Bad.json: No such file or directory"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         R"(F: /objects/0/components/0/type: unknown component type "Nope")"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfMark", "valu": 1}]}]})",
         R"(F: /objects/0/components/0/valu: SfMark has no field "valu")"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfProbe", "speed": "far"}]}]})",
         R"(F: /objects/0/components/0/speed: expected a number, got "far")"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfProbe", "small": 300}]}]})",
         R"(F: /objects/0/components/0/small: 300 is out of range (-128..127))"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfProbe", "count": 1.5}]}]})",
         R"(F: /objects/0/components/0/count: expected a whole number, got 1.5)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfProbe", "mood": "Sad"}]}]})",
         R"(F: /objects/0/components/0/mood: unknown name "Sad" (expected one of "Calm", "Angry", or a number))"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfProbe", "mood": 1}]}]})",
         R"(F: /objects/0/components/0/mood: 1 is not one of the values of this field)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfProbe", "records": [{}, {"nums": [1, "x"]}]}]}]})",
         R"(F: /objects/0/components/0/records/1/nums/1: expected a whole number, got "x")"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "SfProbe", "v3": [1, 2]}]}]}]})",
         R"(F: /objects/0/children/0/components/0/v3: expected an array of 3 numbers, got an array)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfProbe", "target": "A/Nope"}]}]})",
         R"(F: /objects/0/components/0/target: no object at "A/Nope")"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfProbe", "mark": "A"}]}]})",
         R"(F: /objects/0/components/0/mark: "A" has no SfMark component)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfProbe", "list": ["A", "#ghost"]}]}]})",
         R"(F: /objects/0/components/0/list/1: no object with id "ghost" in this file)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfProbe", "target": "./A"}]}]})",
         R"(F: /objects/0/components/0/target: "./A": a "./" path works only inside a prefab or in an instance's overrides)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SfChecked", "count": 0}]}]})",
         R"(F: /objects/0/components/0: count must be positive)"},
        {R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})",
         R"(F: /objects/1/id: duplicate id "x" (first at /objects/0/id))"},
        {R"({"objects": [{"tag": "Player"}]})", R"(F: /objects/0: missing "name")"},
        {R"({"objects": [{"name": "A", "colour": "red"}]})",
         R"(F: /objects/0/colour: unknown key (an object has active, children, components, id, layer, name, position, rotation, scale, tag))"},
        {R"({"objects": [{"name": "A", "layer": 40}]})",
         R"(F: /objects/0/layer: expected a layer number 0..31, got 40)"},
        {R"({"objects": [{"prefab": "Ghost"}]})",
         R"(F: /objects/0/prefab: no prefab "Ghost" (R/prefabs/Ghost.json: No such file or directory))"},
        {R"({"objects": [{"prefab": "../secret"}]})",
         R"(F: /objects/0/prefab: "../secret" is not a valid prefab name (letters, digits, '_', '-', '.', ' ', and '/' between folders))"},
        {R"({"objects": [{"prefab": "Loop"}]})",
         R"(R/prefabs/Loop2.json: /objects/0/children/0/prefab: prefab "Loop" includes itself (Loop -> Loop2 -> Loop) (used at R/prefabs/Loop.json: /objects/0/children/0/prefab))"},
        {R"({"objects": [{"prefab": "Pair"}]})",
         R"(R/prefabs/Pair.json: /objects: a prefab has exactly one root object, this one has 2 (used at F: /objects/0/prefab))"},
        {R"({"objects": [{"prefab": "Unit", "overrides": {"Body/Nope:SfMark": {"value": 2}}}]})",
         R"(F: /objects/0/overrides/Body~1Nope:SfMark: prefab "Unit" has no object "Body/Nope")"},
        {R"({"objects": [{"prefab": "Unit", "overrides": {"Body:SfMark": {"value": 2}}}]})",
         R"(F: /objects/0/overrides/Body:SfMark: "Body" in prefab "Unit" has no SfMark component)"},
        {R"({"objects": [{"prefab": "Unit", "overrides": {"SfProbe": {"count": "x"}}}]})",
         R"(F: /objects/0/overrides/SfProbe/count: expected a whole number, got "x")"},
        {R"({"objects": [{"prefab": "Unit", "overrides": {"SfProbe": {"target": "Nowhere"}}}]})",
         R"(F: /objects/0/overrides/SfProbe/target: no object at "Nowhere")"},
        {R"({"objects": [{"prefab": "Unit", "id": "u", "repeat": {"count": [2, 1, 1]}}]})",
         R"(F: /objects/0/id: a repeated instance cannot have an id (refer to one by its path))"},
        {R"({"objects": [{"prefab": "Unit", "repeat": {"count": [0, 1, 1]}}]})",
         R"(F: /objects/0/repeat/count/0: expected a whole number 1..10000, got 0)"},
        {R"({"objects": [{"prefab": "Broken"}]})",
         R"(R/prefabs/Broken.json: /objects/0/components/0/target: no object at "./Nope")"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Transform"}]}]})",
         R"(F: /objects/0/components/0/type: every object has its Transform; set "position", "rotation" and "scale" instead)"},
        {R"({"objects": {}})", R"(F: /objects: expected an array, got an object)"},
    };
    const std::string file = kRoot + "/scenes/Bad.json";
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << (cases[i].scene ? cases[i].scene : "(no file)"));
        // A fresh source per case keeps one case's Bad.json out of the next. The first case
        // depends on there being none, and `source` itself is not given one.
        auto bad = std::make_shared<FileSceneSource>(*source);
        if (cases[i].scene) bad->AddText("scenes/Bad.json", cases[i].scene);
        engine.SetSceneSource(bad);
        std::string error;
        EXPECT_FALSE(engine.LoadSceneNow("Bad", &error));
        EXPECT_EQ(error, Expand(cases[i].error, file));
        // Checked inside the loop, so if a refused file did replace the scene, the trace shows
        // which case it was.
        EXPECT_EQ(engine.ActiveScene().name(), "Good");
        EXPECT_NE(Find("Keep"), nullptr);
        EXPECT_EQ(ObjectTable::LiveCount(), live);  // the half-built scene is gone
    }
    EXPECT_TRUE(events.empty()) << "nothing of a failed file may wake";
}

// The build a checking tool asks for goes on past faults: every one in the report, in the loader's
// shape, nothing logged and nothing woken; and a message about an object lands at the entry that wrote
// the key it names.
TEST_F(SceneFileTest, ABuildForReportListsEveryFaultAndPlacesObjectMessages) {
    // Holds three faults, two in one component and one in the next, so a build that stopped at the
    // first fault, or after the first bad component, would be noticed. Of the two Unit instances,
    // only U writes a tag.
    source->AddText("scenes/Faulty.json", R"({"objects": [
        {"name": "A", "components": [{"type": "SfProbe", "target": "Nope", "mark": "A"},
                                     {"type": "SfChecked", "count": 0}, {"type": "SfRecorder"}]},
        {"prefab": "Unit", "name": "U", "tag": "Renamed"},
        {"prefab": "Unit", "name": "V"}]})");
    std::string error;
    // Parsing succeeds because these faults concern references and Validate, which are looked at
    // when the scene is built.
    auto data = source->Parse("Faulty", error);
    ASSERT_TRUE(data) << error;
    // Has to exist before the build starts, or messages logged during it would be missed.
    LogCapture log;
    Scene scene("Faulty");
    BuildReport report;
    // The result is false even though the build went on to the end, so it tells whether there were
    // errors and not whether the scene was filled.
    EXPECT_FALSE(source->BuildForReport(*data, scene, report));
    const std::string file = kRoot + "/scenes/Faulty.json";
    std::vector<std::string> errors;
    for (const auto& e : report.errors) errors.push_back(e.message);
    EXPECT_THAT(errors, ElementsAre(file + ": /objects/0/components/0/target: no object at \"Nope\"",
                                    file + ": /objects/0/components/0/mark: \"A\" has no SfMark component",
                                    file + ": /objects/0/components/1: count must be positive"));
    // The report points at the parsed data instead of copying it, so `data` must stay alive while
    // the report is used.
    EXPECT_EQ(report.errors[2].component, &data->objects[0].components[1]);
    EXPECT_TRUE(report.warnings.empty());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(events.empty()) << "a report's scene never wakes";
    // The report's lists run parallel to data->objects: index i means the same object in both.
    // Components that failed keep their places too, so SfChecked is found at index 1 of A's three.
    ASSERT_EQ(report.objects.size(), data->objects.size());
    ASSERT_EQ(report.components[0].size(), 3u);
    EXPECT_EQ(report.components[0][1]->type()->name, "SfChecked");
    EXPECT_EQ(report.objects[1]->tag, "Renamed");

    // Prefabs are already expanded in this list, parents before children. Unit has three objects,
    // so U and its Body and Mesh take 1 to 3, V is at 4 and V's Body at 5.
    const auto& u = data->objects[1];
    const auto& v = data->objects[4];
    ASSERT_EQ(v.name, "V");
    // U writes "tag" itself, so the message points at the key in the scene file.
    EXPECT_EQ(ObjectMessage(u, "/tag: x"), file + ": /objects/1/tag: x");
    EXPECT_EQ(ObjectMessage(v, "/tag: x"), file + ": /objects/2/tag: x");  // left at its default: the instance
    // A text that does not begin with a slash names no key; it is placed at the object's entry,
    // after a colon.
    EXPECT_EQ(ObjectMessage(v, "lost"), file + ": /objects/2: lost");
    const auto& body = data->objects[5];
    ASSERT_EQ(body.name, "Body");
    // The instance says nothing about Body, whose position is written in Unit's file, so the
    // message goes there and not to the scene.
    EXPECT_EQ(ObjectMessage(body, "/position: x"), kRoot + "/prefabs/Unit.json: /objects/0/children/0/position: x");
    scene.Clear();
}

// Objects nested absurdly deep, straight or through a prefab reused deep down, are refused with a message
// instead of running the loader (or later the activation walk) off the end of the stack.
TEST_F(SceneFileTest, AbsurdNestingIsRefusedNotACrash) {
    // `depth` objects one inside the other around `innermost`.
    auto nest = [](int depth, std::string innermost) {
        // Builds from the inside out: nest(2, X) wraps X in one "N" and that in another, giving
        // two levels above X.
        for (int i = 0; i < depth; ++i) innermost = R"({"name": "N", "children": [)" + innermost + "]}";
        return innermost;
    };
    auto file = [](const std::string& objects) { return R"({"objects": [)" + objects + "]}"; };
    Load("Good", R"({"objects": [{"name": "Keep"}]})");
    std::string error;
    source->AddText("scenes/Deep.json", file(nest(10000, R"({"name": "Leaf"})")));
    EXPECT_FALSE(engine.LoadSceneNow("Deep", &error));
    // Only the start of the path is compared, because the full one repeats "children/0" for
    // hundreds of levels.
    EXPECT_THAT(error, HasSubstr("Deep.json: /objects/0/children/0/children/0/"));
    EXPECT_THAT(error, HasSubstr("objects nested deeper than 256"));

    // A 200-deep prefab is fine near the top; reused 150 levels further down it is not, although the
    // loader, having read it once, does not walk into it again.
    source->AddText("prefabs/Tower.json", file(nest(199, R"({"name": "Top"})")));
    // Tower is 199 + 1 = 200 levels deep. Here it first hangs right below Root, where it fits, and
    // then below 150 more objects: 1 + 150 + 200 = 351, over the limit of 256. The shallow use
    // comes first, so the prefab has already been read when the deep one is reached.
    source->AddText("scenes/Tall.json", file(R"({"name": "Root", "children": [{"prefab": "Tower"}, )" +
                                             nest(150, R"({"prefab": "Tower"})") + "]}"));
    // The same prefab within the limit: 1 + 200 = 201 levels.
    source->AddText("scenes/Fine.json", file(R"({"name": "Root", "children": [{"prefab": "Tower"}]})"));
    // Fine has to load before Tall is tried, since the last check expects it to be the scene that
    // survives the refusal.
    EXPECT_TRUE(engine.LoadSceneNow("Fine", &error)) << error;
    EXPECT_FALSE(engine.LoadSceneNow("Tall", &error));
    EXPECT_THAT(error, HasSubstr("Tall.json: object \"N\" is nested deeper than 256 once prefabs are expanded"));
    EXPECT_EQ(engine.ActiveScene().name(), "Fine");
}

TEST_F(SceneFileTest, BrokenJsonNamesLineAndColumn) {
    source->AddText("scenes/Broken.json", "{\"objects\": [\n  {\"name\": \"A\",, }\n]}");
    std::string error;
    EXPECT_EQ(source->Parse("Broken", error), nullptr);
    EXPECT_THAT(error, StartsWith(kRoot + "/scenes/Broken.json: line 2, column 16: invalid JSON: "));
    // The rest of the message is worded by the JSON library, so just this fragment is compared.
    EXPECT_THAT(error, HasSubstr("syntax error"));
}

TEST_F(SceneFileTest, SavedSceneLoadsBackTheSame) {
    Scene& first = Load("Original", R"({"objects": [
      {"name": "Root", "tag": "Finish", "layer": 2, "position": [1, 2, 3], "rotation": [10, 20, 30],
       "components": [{"type": "SfProbe", "flag": true, "count": 4, "small": -3, "unsigned": 9, "speed": 0.1,
         "big": 0.3, "label": "x", "mood": 2, "v2": [1, 2], "v3": [4, 5, 6], "v4": [0, 1, 0, 1],
         "turn": [0, 45, 0], "tint": "#ff8000", "target": "Root/Kid", "anchor": "Root/Kid", "mark": "Root/Kid",
         "list": ["Root", null], "record": {"a": 2, "who": "Root/Kid", "nums": []},
         "records": [{"a": 3}], "words": ["a"], "bits": [false, true]}],
       "children": [{"name": "Kid", "active": false, "scale": [1, 2, 1],
                     "components": [{"type": "SfMark", "value": 5}, {"type": "SfChecked"}]}]},
      {"prefab": "Unit", "name": "U"}
    ]})");
    // Save before loading the copy: `first` refers to the engine's active scene, which the next
    // load replaces.
    Json saved = WriteScene(first);

    source->AddText("scenes/Copy.json", saved.dump(2));
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("Copy", &error)) << error << "\n" << saved.dump(2);
    // Comparing the texts of two saves covers the whole scene, but a value lost in both would
    // still match. The checks below therefore compare fields with the original text.
    EXPECT_EQ(WriteScene(engine.ActiveScene()).dump(2), saved.dump(2));

    auto* p = Find("Root")->GetComponent<SfProbe>();
    EXPECT_EQ(p->speed, 0.1f);
    // The original text gives the number 2, the saved one the name; both read back as Angry.
    EXPECT_EQ(p->mood, Mood::Angry);
    // In "#ff8000" the green part is hex 80, which is 128 of 255. With no alpha digits the alpha
    // is 1.
    EXPECT_EQ(p->tint, (Color{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
    EXPECT_EQ(p->mark.Get(), Find("Root/Kid")->GetComponent<SfMark>());
    EXPECT_EQ(p->record.who.Get(), Find("Root/Kid"));
    // An empty list has to be written out when saving. If the key were left out, the reader would
    // keep the default and this would hold the 9 again.
    EXPECT_TRUE(p->record.nums.empty());
    // Saved fields use names for named enums and short floats.
    const Json& fields = saved["objects"][0]["components"][0];
    EXPECT_EQ(fields["mood"], "Angry");
    // 0.1 has no exact float form, and the stored float printed as a double would be
    // 0.10000000149011612. The writer has to pick the short text that still reads back as the same
    // float.
    EXPECT_EQ(fields["speed"].dump(), "0.1");
    EXPECT_EQ(fields["target"], "Root/Kid");
}

// Neither a Component nor registered: FieldReader needs nothing but Fields to fill a struct.
struct Shapes {
    Mood mood = Mood::Calm;
    Color rgb, hex;
    int whole = 0;
    float fromInt = 0.0f;
    template <class V>
    void Fields(V& v) {
        v.Field("mood", mood);
        v.Field("rgb", rgb);
        v.Field("hex", hex);
        v.Field("whole", whole);
        v.Field("fromInt", fromInt);
    }
};

TEST_F(SceneFileTest, ReaderAcceptsAlternativeShapes) {
    Shapes shapes;
    // Each key uses a second accepted form: an enum by number, a color as three numbers or as hex
    // digits with alpha, a whole number written 3.0, and an integer for a float. 3.0 passes
    // because it has no fraction, whereas 1.5 in a whole-number field is an error.
    Json j = Json::parse(R"({"mood": 2, "rgb": [1, 0, 0], "hex": "#00ff0080", "whole": 3.0, "fromInt": 4})");
    FieldReader reader;
    ASSERT_TRUE(reader.Read(shapes, j, "mem.json", "Shapes")) << reader.error();
    EXPECT_EQ(shapes.mood, Mood::Angry);
    EXPECT_EQ(shapes.rgb, (Color{1, 0, 0, 1}));
    // The last two hex digits are the alpha: 80 is 128, so 128 / 255.
    EXPECT_EQ(shapes.hex, (Color{0, 1, 0, 128.0f / 255.0f}));
    EXPECT_EQ(shapes.whole, 3);
    EXPECT_EQ(shapes.fromInt, 4.0f);
}

TEST_F(SceneFileTest, PrefabBuildsIntoTheActiveSceneAtRunTime) {
    Load("Base", R"({"objects": [{"name": "Holder"}]})");
    std::string error;
    // Parsing and building are separate steps: the parsed prefab is plain data, and objects first
    // appear when BuildPrefab is given a scene and a parent.
    auto data = source->ParsePrefab("Unit", error);
    ASSERT_NE(data, nullptr) << error;
    GameObject* holder = Find("Holder");
    GameObject* unit = BuildPrefab(*data, engine.ActiveScene(), holder->transform(), error);
    ASSERT_NE(unit, nullptr) << error;
    EXPECT_EQ(unit->transform()->parent(), holder->transform());
    EXPECT_TRUE(unit->activeInHierarchy());
    // "./Body" is resolved against the new instance here too, although its root sits under Holder
    // and not at the top of the scene.
    EXPECT_EQ(unit->GetComponent<SfProbe>()->target.Get(), unit->transform()->Find("Body")->gameObject());

    // A missing prefab gives null and replaces whatever `error` held. Asked for directly, it has
    // no place of use to name, so the message is just the file and the reason.
    EXPECT_EQ(source->ParsePrefab("Ghost", error), nullptr);
    EXPECT_EQ(error, kRoot + "/prefabs/Ghost.json: No such file or directory");
}

}  // namespace
}  // namespace sftest
}  // namespace platform
