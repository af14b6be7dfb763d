// The count label's dodge in the shipped game scene: put over the number of a wall, it steps aside at
// once, in the picture, and comes home once its place is clear again.
#include "game/dressing/label_dodge.h"

#include <gtest/gtest.h>

#include "game/dressing/picture_labels.h"
#include "platform/render/camera.h"
#include "tests/game/flow/flow_fixture.h"

namespace {

class LabelDodgeTest : public flowtest::FlowTest {
protected:
    void SetUp() override {
        flowtest::FlowTest::SetUp();
        engine->SetSceneSource(std::make_shared<platform::FileSceneSource>());
        settings.SetInt(game::DataStrings::level, 3);  // the level of number walls
        settings.SetInt(game::DataStrings::tutorial, 1);
        std::string error;
        ASSERT_TRUE(engine->LoadSceneNow("Game", &error)) << error;
        Frame();
    }
    // Whether the count label overlaps, in the picture, the number of a wall, boulder or gate.
    bool OnANumber() {
        const platform::Camera* camera = platform::Camera::main();
        const game::picture::Picture pic = game::picture::Picture::Of(*camera);
        game::picture::Rect label;
        EXPECT_TRUE(game::picture::FollowerRect(pic, *Find("Player/CountHolder/Count"), label));
        std::vector<platform::Ref<platform::TextMesh>> labels;
        game::picture::NumberLabels(labels);
        std::vector<game::picture::Rect> numbers;
        game::picture::NumberRects(pic, *camera, labels, numbers);
        EXPECT_FALSE(numbers.empty());
        for (const auto& n : numbers)
            if (n.Overlaps(label)) return true;
        return false;
    }
};

TEST_F(LabelDodgeTest, OverAWallsNumberTheCountStepsAsideAndComesBackWhenClear) {
    // The runner a few units before the first wall, the label's holder put where the wall's number is.
    Find("Player")->transform()->SetPosition({0, 0, 32});  // its first wall stands at 40
    platform::Transform* holder = Find("Player/CountHolder")->transform();
    const glm::vec3 home = holder->localPosition();
    holder->SetPosition(activeLevel()->transform()->Find("Obstacles/Wall_1/Label")->position());
    auto* dodge = Find("Player/CountHolder/Count")->GetComponent<game::LabelDodge>();
    ASSERT_NE(dodge, nullptr);
    Frame();
    EXPECT_NE(dodge->offset(), 0.0f);
    EXPECT_FALSE(OnANumber());
    for (int i = 0; i < 30; ++i) {
        Frame();
        EXPECT_FALSE(OnANumber()) << "frame " << i;
    }
    holder->SetLocalPosition(home);
    RunSeconds(1.0);
    EXPECT_EQ(dodge->offset(), 0.0f);
    EXPECT_FALSE(OnANumber());
}

}  // namespace
