// One content root and one name rule for every kind of content file the scenes name.
#include "platform/reflect/content_library.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/audio/clip.h"
#include "platform/render/material.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A content folder of its own, the build's root back afterwards.
class ContentRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests run side by side as separate processes: a folder per process and test.
        dir_ = fs::temp_directory_path() /
               ("flipcrowd_content_library_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a stopped earlier run with the same process number may have left, so no
        // stale file is picked up.
        fs::remove_all(dir_);
        for (const char* folder : {"materials", "sounds", "animators"}) fs::create_directories(dir_ / folder);
        // Kept so that TearDown can put it back: the root is shared by the whole process, and a
        // later test would otherwise look in a folder that has been deleted.
        saved_ = ContentLibrary::Root();
    }
    void TearDown() override {
        // The root goes back first, then the caches are emptied, so nothing read from the
        // temporary folder stays behind for the next test. The folder is deleted last.
        ContentLibrary::SetRoot(saved_);
        Materials::Clear();
        Clips::Clear();
        AnimatorControllers::Clear();
        fs::remove_all(dir_);
    }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next line reads it. Any folder in name must already exist.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

    fs::path dir_;
    std::string saved_;
};

TEST_F(ContentRootTest, OneRootServesMaterialsSoundsAndAnimatorControllers) {
    std::string error;
    // Held until the end of the test, which keeps its address from being reused and so makes the
    // pointer comparison with own meaningful.
    MaterialPtr shipped = Materials::Load("Blue", error);
    ASSERT_TRUE(shipped) << error;
    // Same name as the shipped material but red, so the colour tells which root it was read from.
    // FF0000 with no alpha gives (1, 0, 0, 1).
    Write("materials/Blue.json", R"({"mainColor": "#FF0000"})");
    std::vector<float> samples = {0.0f, 0.5f};
    ASSERT_TRUE(WriteWav16((dir_ / "sounds/t.wav").string(), samples, 1, 22050, error)) << error;
    fs::copy_file(fs::path(FLIPCROWD_CONTENT_DIR) / "animators/Character.json", dir_ / "animators/Own.json");

    ContentLibrary::SetRoot(dir_.string());
    EXPECT_EQ(ContentLibrary::File("sounds/t.wav"), (dir_ / "sounds/t.wav").string());
    MaterialPtr own = Materials::Load("Blue", error);
    ASSERT_TRUE(own) << error;
    EXPECT_NE(own, shipped) << "a new root forgets the materials read under the last";
    EXPECT_EQ(own->mainColor, Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(Clips::Load("sounds/t.wav", error)) << error;
    EXPECT_TRUE(AnimatorControllers::Load("animators/Own.json", error)) << error;

    ContentLibrary::SetRoot(saved_);
    MaterialPtr back = Materials::Load("Blue", error);
    ASSERT_TRUE(back) << error;
    // Compared by colour and not by pointer, as the material may have been read afresh after the
    // root changed.
    EXPECT_EQ(back->mainColor, shipped->mainColor);
    EXPECT_FALSE(AnimatorControllers::Load("animators/Own.json", error)) << "only in the other root";
}

TEST_F(ContentRootTest, EveryKindRefusesANameOutsideTheRootWithTheSameRule) {
    // This is a readable material placed one level above the root set below, so the refusal has to
    // come from the name rule and not from a missing file.
    Write("secret.json", R"({"mainColor": "#FF0000"})");
    ContentLibrary::SetRoot((dir_ / "materials").string());
    struct Case {
        const char* kind;
        // A plain function pointer is enough because the lambdas capture nothing. Each returns the
        // error text, or an empty string if the load went through, so one loop can check three
        // unrelated loaders.
        std::string (*load)(const std::string& name);
    };
    const Case cases[] = {
        {"material", [](const std::string& n) { std::string e; return Materials::Load(n, e) ? std::string() : e; }},
        {"clip", [](const std::string& n) { std::string e; return Clips::Load(n, e) ? std::string() : e; }},
        {"animator controller",
         [](const std::string& n) { std::string e; return AnimatorControllers::Load(n, e) ? std::string() : e; }},
    };
    for (const Case& c : cases) {
        for (const std::string name : {"../secret", "../secret.json", "a//b", ""}) {
            SCOPED_TRACE(std::string(c.kind) + " \"" + name + "\"");
            const std::string error = c.load(name);
            // The message has to name the kind of content as well as the rule, so each loader is
            // shown to report the shared rule in its own terms.
            EXPECT_NE(error.find("is not a valid " + std::string(c.kind)), std::string::npos) << error;
            EXPECT_NE(error.find("'/' between folders"), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace platform
