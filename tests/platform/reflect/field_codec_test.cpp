// Field types added from outside the engine with one FieldCodec specialisation each, and Asset<T>
// references to content files checked when a file loads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/reflect/asset.h"
#include "platform/reflect/instantiate.h"
#include "platform/reflect/register.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/scene_file.h"

namespace platform {
namespace codectest {

// "lo..hi" in files, lo <= hi: a type whose file shape is its own.
struct Span {
    float lo = 0.0f, hi = 1.0f;
    // Equality is exact, with no tolerance. The tests can rely on it because their ends, such as
    // 0.5, 2 and -3, have exact binary float values.
    bool operator==(const Span&) const = default;
};

// A reference in a wrapper: its codec has to remap it in clones, or a copy would point at the original.
struct Anchor {
    Ref<GameObject> object;
};

// A test-only asset kind.
struct Clip {
    // This word turns up in the load errors checked below, as in "no clip ..." and "expected the
    // path of a clip file".
    static constexpr const char* kAssetKind = "clip";
};

}  // namespace codectest

template <>
struct FieldCodec<codectest::Span> {
    // Splits at the first ".." and parses both halves: in "0.5..2" the match is at index 3, past
    // the single dot, giving "0.5" and "2". The target is assigned only after every check has
    // passed, so a failed read leaves it as it was.
    static void Read(const Json& j, codectest::Span& value, ReadContext& ctx) {
        // strtof needs a terminated string, which a slice of a view is not, hence the copy.
        // Parsing must also reach the end, so "2x" is refused. The empty test is separate because
        // strtof on empty text stops at its start, which is also its end.
        auto number = [](std::string_view text, float& out) {
            std::string copy(text);
            char* end = nullptr;
            out = std::strtof(copy.c_str(), &end);
            return !copy.empty() && end == copy.c_str() + copy.size();
        };
        float lo = 0, hi = 0;
        // The type is tested first because get_ref throws when the value is not a string. The view
        // borrows the text held by j.
        std::string_view text = j.is_string() ? std::string_view(j.get_ref<const std::string&>()) : "";
        size_t dots = text.find("..");
        // The order matters: dots is tested before it is used as a position, and lo and hi are
        // filled in as the conditions run. For "1.." the second substr starts exactly at the end,
        // which is allowed and yields an empty half.
        if (dots == text.npos || !number(text.substr(0, dots), lo) || !number(text.substr(dots + 2), hi))
            return ctx.Fail(fmt::format("expected \"lo..hi\", got {}", detail::Describe(j)));
        // Equal ends pass, so "1..1" is a valid span while "2..1" is not.
        if (lo > hi) return ctx.Fail(fmt::format("{} runs backwards", detail::Describe(j)));
        value = {lo, hi};
    }
    static Json Write(const codectest::Span& value, const FieldWriter&) {
        // Floats print in their shortest form that reads back to the same value, so 2.0f becomes
        // "2" and "0.5..2" survives a load and save unchanged.
        return Json(fmt::format("{}..{}", value.lo, value.hi));
    }
};

template <>
struct FieldCodec<codectest::Anchor> {
    static void Read(const Json& j, codectest::Anchor& value, ReadContext& ctx) {
        // Handing over the same ctx keeps the reference codec's own error text and position, as in
        // "/anchors/0: expected a reference ...".
        FieldCodec<Ref<GameObject>>::Read(j, value.object, ctx);
    }
    static Json Write(const codectest::Anchor& value, const FieldWriter& w) { return w.Value(value.object); }
    static void Copy(const codectest::Anchor& from, codectest::Anchor& to, FieldCopier& c) {
        // Going through the copier, rather than assigning, is what lets the reference be
        // redirected to the cloned object.
        c.CopyValue(from.object, to.object);
    }
};

namespace codectest {
namespace {

using ::testing::ElementsAre;

// A record without a codec of its own: its Fields is walked instead, which adds a level to error
// positions, as in "/nested/range".
struct Nested {
    Span range;
    template <class V>
    void Fields(V& v) {
        v.Field("range", range);
    }
};

// Puts the codecs in each position under test: a plain field, a list element and a field of a
// nested record.
struct CtUser : Component {
    Span range;
    std::vector<Span> ranges;
    Nested nested;
    Anchor anchor;
    std::vector<Anchor> anchors;
    Asset<Clip> clip;
    std::vector<Asset<Clip>> clips;
    template <class V>
    void Fields(V& v) {
        // These names are the keys in the file and also the last parts of error positions, so the
        // expected texts below depend on them.
        v.Field("range", range);
        v.Field("ranges", ranges);
        v.Field("nested", nested);
        v.Field("anchor", anchor);
        v.Field("anchors", anchors);
        v.Field("clip", clip);
        v.Field("clips", clips);
    }
};

class FieldCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before each test, while registration goes through a static call that outlives
        // the fixture, so it is done once per process.
        static bool registered = false;
        if (!registered) ComponentRegistry::Register<CtUser>("CtUser");
        registered = true;
        // Process id and test name together keep tests running side by side out of each other's
        // folder, which TearDown deletes.
        root =
            std::filesystem::temp_directory_path() / ("flipcrowd_codec_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(root / "clips");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything looks for it.
        std::ofstream(root / "clips" / "jump.clip") << "on disk";
        // A folder with a clip's name: the path exists, yet must be refused as "not a file".
        std::filesystem::create_directories(root / "clips" / "folder.clip");
        source = std::make_shared<FileSceneSource>(root.string());
        // Exists only in the source's memory, so a reference to it shows that added texts count as
        // content too.
        source->AddText("clips/land.clip", "in memory");
        source->AddText(
            "prefabs/Holder.json",
            R"({"objects": [{"name": "Holder", "components": [{"type": "CtUser", "clip": "clips/land.clip"}]}]})");
        engine.SetSceneSource(source);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::filesystem::path root;
    Engine engine;
    // Shared with the engine, so texts a test adds after SetUp are seen by its later loads.
    std::shared_ptr<FileSceneSource> source;
};

TEST_F(FieldCodecTest, OneSpecialisationServesFieldsListsRecordsSavingAndClones) {
    // "Root/Kid" and "Outside" are referred to before the file reaches those objects, so
    // references must work forwards.
    source->AddText("scenes/Uses.json", R"({"objects": [{"name": "Root",
        "components": [{"type": "CtUser", "range": "0.5..2", "ranges": ["1..1", "-3..4"], "nested": {"range": "2..3"},
                        "anchor": "Root/Kid", "anchors": ["Root", "Outside"],
                        "clip": "clips/jump.clip", "clips": ["clips/land.clip", null]}],
        "children": [{"name": "Kid"}]}, {"name": "Outside"}]})");
    std::string error;
    ASSERT_TRUE(engine.LoadSceneNow("Uses", &error)) << error;
    // Hides the fixture's root folder for the rest of this test.
    GameObject* root = engine.ActiveScene().Find("Root");
    GameObject* kid = engine.ActiveScene().Find("Root/Kid");
    GameObject* outside = engine.ActiveScene().Find("Outside");
    auto* user = root->GetComponent<CtUser>();
    EXPECT_EQ(user->range, (Span{0.5f, 2.0f}));
    EXPECT_THAT(user->ranges, ElementsAre(Span{1, 1}, Span{-3, 4}));
    EXPECT_EQ(user->nested.range, (Span{2, 3}));
    EXPECT_EQ(user->anchor.object.Get(), kid);
    EXPECT_EQ(user->clip.path(), "clips/jump.clip");
    ASSERT_EQ(user->clips.size(), 2u);
    EXPECT_EQ(user->clips[0].path(), "clips/land.clip");
    EXPECT_TRUE(user->clips[1].empty());

    const Json saved = WriteObject(*root)["components"][0];
    EXPECT_EQ(saved["range"], "0.5..2");
    EXPECT_EQ(saved["ranges"], Json::parse(R"(["1..1", "-3..4"])"));
    EXPECT_EQ(saved["anchor"], "Root/Kid");
    EXPECT_EQ(saved["clip"], "clips/jump.clip");
    EXPECT_EQ(saved["clips"], Json::parse(R"(["clips/land.clip", null])"));

    // The codec's Copy remaps references into the copy; one pointing outside stays.
    GameObject* copy = Instantiate(*root);
    auto* copied = copy->GetComponent<CtUser>();
    // Looked up from the copy's own transform, since the original Kid would be the wrong target.
    EXPECT_EQ(copied->anchor.object.Get(), copy->transform()->Find("Kid")->gameObject());
    ASSERT_EQ(copied->anchors.size(), 2u);
    EXPECT_EQ(copied->anchors[0].object.Get(), copy);
    EXPECT_EQ(copied->anchors[1].object.Get(), outside);
    EXPECT_EQ(copied->ranges, user->ranges);
    EXPECT_EQ(copied->clip, user->clip);
    EXPECT_EQ(copied->clips, user->clips);
}

TEST_F(FieldCodecTest, BadValuesAndMissingAssetsAreLoadErrorsBeforeAnythingIsMade) {
    struct Case {
        const char* fields;  // of a CtUser on the scene's only object
        std::string error;   // after "<file>: /objects/0/components/0"
    };
    const std::string r = root.string();
    // Each error starts with the position of the exact culprit: in ["1..2", 3] the 3 is the second
    // element, hence "/ranges/1".
    const std::vector<Case> cases = {
        {R"("range": "2..1")", R"(/range: "2..1" runs backwards)"},
        {R"("ranges": ["1..2", 3])", R"(/ranges/1: expected "lo..hi", got 3)"},
        {R"("nested": {"range": "x"})", R"(/nested/range: expected "lo..hi", got "x")"},
        {R"("anchors": [5])", R"(/anchors/0: expected a reference (a path, "#id" or null), got 5)"},
        {R"("clip": "clips/missing.clip")",
         R"(/clip: no clip "clips/missing.clip" ()" + r + "/clips/missing.clip: No such file or directory)"},
        {R"("clips": ["clips/jump.clip", "clips/folder.clip"])",
         R"(/clips/1: no clip "clips/folder.clip" ()" + r + "/clips/folder.clip: not a file)"},
        {R"("clip": "../secret.clip")",
         R"(/clip: "../secret.clip" is not a valid clip path name (letters, digits, '_', '-', '.', ' ', and '/' between folders))"},
        {R"("clip": 7)", R"(/clip: expected the path of a clip file (or null), got 7)"},
    };
    const std::string file = r + "/scenes/Bad.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // A copy for each case keeps its broken scene out of the source the engine holds.
        auto bad = std::make_shared<FileSceneSource>(*source);
        bad->AddText(
            "scenes/Bad.json",
            std::string(R"({"objects": [{"name": "A", "components": [{"type": "CtUser", )") + c.fields + "}]}]}");
        std::string error;
        // Parse alone finds it: the check runs on the loading thread, before any object exists.
        EXPECT_EQ(bad->Parse("Bad", error), nullptr);
        // The message carries the path under root even though the scene was added as text.
        EXPECT_EQ(error, file + ": /objects/0/components/0" + c.error);
    }

    // In a prefab instance's override the pointer is the override's.
    source->AddText("scenes/Override.json",
                    R"({"objects": [{"prefab": "Holder", "overrides": {"CtUser": {"clip": "clips/gone.clip"}}}]})");
    std::string error;
    // Holder's own clip is valid, so only the override can make this load fail.
    EXPECT_FALSE(engine.LoadSceneNow("Override", &error));
    EXPECT_EQ(error, r + "/scenes/Override.json: /objects/0/overrides/CtUser/clip: no clip \"clips/gone.clip\" (" + r +
                         "/clips/gone.clip: No such file or directory)");
}

}  // namespace
}  // namespace codectest
}  // namespace platform
