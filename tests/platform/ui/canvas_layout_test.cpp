// The canvas layout without GL: rectangles inside their parents by anchors, pivot, size and anchored
// position; the reference resolution's scale; Transform scale about the pivot; buttons pressed by their
// laid-out rectangles on screens of any shape; rectangles that follow world points; fills.
#include "platform/ui/canvas_layout.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/input/input.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace platform {
namespace {

void ExpectRect(const UIRect& r, glm::vec2 min, glm::vec2 size, const char* what) {
    EXPECT_NEAR(r.min.x, min.x, 1e-3) << what;
    EXPECT_NEAR(r.min.y, min.y, 1e-3) << what;
    EXPECT_NEAR(r.size.x, size.x, 1e-3) << what;
    EXPECT_NEAR(r.size.y, size.y, 1e-3) << what;
}

TEST(CanvasLayout, AnchorsPivotSizeAndAnchoredPositionPlaceARectangle) {
    const UIRect parent{{100, 200}, {1000, 2000}};
    struct Case {
        const char* what;
        RectLayout layout;
        glm::vec2 min, size, pivotPoint;
    };
    const Case cases[] = {
        {"centred, sized",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0.5f, 0.5f}},
         {500, 1150},
         {200, 100},
         {600, 1200}},
        {"stretched with 48 of margin",
         {{0, 0}, {1, 1}, {0, 0}, {-96, -96}, {0.5f, 0.5f}},
         {148, 248},
         {904, 1904},
         {600, 1200}},
        {"top-right corner, pivot on its corner, pushed in",
         {{1, 1}, {1, 1}, {-48, -48}, {260, 110}, {1, 1}},
         {1100 - 48 - 260, 2200 - 48 - 110},
         {260, 110},
         {1100 - 48, 2200 - 48}},
        {"a bar along the bottom, 150 high",
         {{0, 0}, {1, 0}, {0, 20}, {0, 150}, {0.5f, 0}},
         {100, 220},
         {1000, 150},
         {600, 220}},
        {"a left column of a quarter",
         {{0, 0}, {0.25f, 1}, {0, 0}, {0, 0}, {0, 0.5f}},
         {100, 200},
         {250, 2000},
         {100, 1200}},
    };
    for (const Case& c : cases) {
        LocalRect r = LayoutRect(parent, c.layout);
        ExpectRect(r.rect, c.min, c.size, c.what);
        EXPECT_NEAR(r.pivotPoint.x, c.pivotPoint.x, 1e-3) << c.what;
        EXPECT_NEAR(r.pivotPoint.y, c.pivotPoint.y, 1e-3) << c.what;
    }
}

TEST(CanvasLayout, TheReferenceResolutionScalesByWidthHeightOrBetween) {
    const glm::vec2 reference{1080, 1920};
    struct Case {
        glm::vec2 screen;
        float match, scale;
    };
    const Case cases[] = {
        {{540, 960}, 0.0f, 0.5f},      {{540, 960}, 1.0f, 0.5f},    {{1080, 1080}, 0.0f, 1.0f},
        {{1080, 1080}, 1.0f, 0.5625f}, {{1080, 1080}, 0.5f, 0.75f},  // the geometric mean of 1 and 0.5625
        {{2160, 3840}, 0.3f, 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Canvas::ScaleFactor(reference, c.match, c.screen), c.scale, 1e-4)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;

    // The canvas rectangle is the screen in canvas units, so edge anchors stay on the screen's edges.
    UIFrame canvas = CanvasFrame(0.5625f, {1080, 1080});
    ExpectRect(canvas.rect, {0, 0}, {1920, 1920}, "canvas units");
    ExpectRect(canvas.ScreenRect(), {0, 0}, {1080, 1080}, "pixels");
}

TEST(CanvasLayout, TransformScaleGrowsARectangleAndItsChildrenAboutThePivot) {
    UIFrame canvas = CanvasFrame(0.5f, {540, 960});
    const RectLayout card{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}, {0.5f, 0.5f}};
    UIFrame plain = ChildFrame(canvas, card, {1, 1});
    ExpectRect(plain.ScreenRect(), {170, 430}, {200, 100}, "unscaled");
    UIFrame grown = ChildFrame(canvas, card, {2, 2});
    ExpectRect(grown.ScreenRect(), {70, 380}, {400, 200}, "doubled about its centre");

    // A child on the card's right edge moves with the scaled card.
    const RectLayout badge{{1, 0.5f}, {1, 0.5f}, {0, 0}, {40, 40}, {0.5f, 0.5f}};
    ExpectRect(ChildFrame(plain, badge, {1, 1}).ScreenRect(), {360, 470}, {20, 20}, "badge on the plain card");
    ExpectRect(ChildFrame(grown, badge, {1, 1}).ScreenRect(), {450, 460}, {40, 40}, "badge on the doubled card");

    // About a corner pivot, the corner stays put.
    const RectLayout cornered{{0, 0}, {0, 0}, {48, 48}, {200, 100}, {0, 0}};
    ExpectRect(ChildFrame(canvas, cornered, {1.5f, 1.5f}).ScreenRect(), {24, 24}, {150, 75}, "scaled about its corner");
}

TEST(CanvasLayout, StraightFillsCutTheRectangleAndThePieTurnsFromItsOrigin) {
    const UIRect bar{{10, 20}, {200, 40}};
    ExpectRect(FilledPart(bar, FillMethod::Horizontal, 0, 0.25f), {10, 20}, {50, 40}, "from the left");
    ExpectRect(FilledPart(bar, FillMethod::Horizontal, 1, 0.25f), {160, 20}, {50, 40}, "from the right");
    ExpectRect(FilledPart(bar, FillMethod::Vertical, 0, 0.5f), {10, 20}, {200, 20}, "from the bottom");
    ExpectRect(FilledPart(bar, FillMethod::Vertical, 1, 0.5f), {10, 40}, {200, 20}, "from the top");
    ExpectRect(FilledPart(bar, FillMethod::Horizontal, 0, 7.0f), {10, 20}, {200, 40}, "clamped to whole");
    ExpectRect(FilledPart(bar, FillMethod::Radial360, 0, 0.1f), {10, 20}, {200, 40}, "a pie is cut when drawn");

    // A quarter pie from the bottom, clockwise, covers the bottom-left quadrant (bottom, then left).
    const glm::vec2 left{-1, 0}, right{1, 0}, up{0, 1}, down{0, -1};
    const glm::vec2 downLeft{-0.7f, -0.7f}, downRight{0.7f, -0.7f}, upLeft{-0.7f, 0.7f};
    EXPECT_TRUE(RadialFillShows(downLeft, 0, true, 0.26f));
    EXPECT_FALSE(RadialFillShows(downRight, 0, true, 0.26f));
    EXPECT_FALSE(RadialFillShows(upLeft, 0, true, 0.26f));
    EXPECT_TRUE(RadialFillShows(downRight, 0, false, 0.26f)) << "counter-clockwise goes the other way";
    EXPECT_TRUE(RadialFillShows(upLeft, 1, true, 0.76f)) << "from the right, clockwise: down, left, then up";
    EXPECT_FALSE(RadialFillShows(up, 1, true, 0.7f));
    EXPECT_TRUE(RadialFillShows(right, 3, true, 0.51f)) << "from the left through the top to the right";
    EXPECT_FALSE(RadialFillShows(down, 3, true, 0.51f));
    EXPECT_TRUE(RadialFillShows(left, 0, true, 1.0f));
    EXPECT_FALSE(RadialFillShows(left, 0, true, 0.0f));
}

// Scenes: a canvas with rectangles and buttons, pressed by taps through the input queue.
class CanvasSceneTest : public ::testing::Test {
protected:
    void SetUp() override { engine.AddSystem(std::make_unique<Input>(), SystemOrder::Input); }
    void TearDown() override { SetWorldToScreen(nullptr); }

    GameObject* Canvas_() {
        GameObject* o = engine.ActiveScene().CreateObject("Canvas");
        o->AddComponent<Canvas>();
        return o;
    }
    GameObject* Rect(const char* name, GameObject* parent, RectLayout l) {
        GameObject* o = engine.ActiveScene().CreateObject(name, parent ? parent->transform() : nullptr);
        auto* r = o->AddComponent<RectTransform>();
        r->anchorMin = l.anchorMin;
        r->anchorMax = l.anchorMax;
        r->anchoredPosition = l.anchoredPosition;
        r->sizeDelta = l.sizeDelta;
        r->pivot = l.pivot;
        return o;
    }

    Engine engine;
};

TEST_F(CanvasSceneTest, AButtonIsPressedWithinItsLaidOutRectangleOnScreensOfAnyShape) {
    GameObject* canvas = Canvas_();
    // A button along the bottom, 720 x 150 canvas units, 170 up from the bottom edge.
    GameObject* o = Rect("Play", canvas, {{0.5f, 0}, {0.5f, 0}, {0, 170}, {720, 150}, {0.5f, 0}});
    Button* button = o->AddComponent<Button>();
    button->area = {0, 0, 1, 1};  // ignored: the rectangle decides

    const glm::vec4 tall = button->ScreenArea({540, 960});
    EXPECT_NEAR(tall.x, 90.0f / 540, 1e-4);
    EXPECT_NEAR(tall.y, 1.0f - (85.0f + 75.0f) / 960, 1e-4);
    EXPECT_NEAR(tall.z, 360.0f / 540, 1e-4);
    EXPECT_NEAR(tall.w, 75.0f / 960, 1e-4);
    // On a square screen matched by width the button keeps its width share and its place at the bottom.
    const glm::vec4 square = button->ScreenArea({1080, 1080});
    EXPECT_NEAR(square.x, 90.0f / 540, 1e-4);
    EXPECT_NEAR(square.y + square.w, 1.0f - 170.0f / 1080, 1e-4);

    Input::SetScreenSize(540, 960);
    EXPECT_EQ(Button::HitTest({0.5f, 0.85f}, {540, 960}), button);
    EXPECT_EQ(Button::HitTest({0.5f, 0.5f}, {540, 960}), nullptr) << "the screen's middle is outside it";
    EXPECT_EQ(Button::HitTest({0.1f, 0.85f}, {540, 960}), nullptr);

    // A child of a plain (rectangle-less) object under the canvas fills its parent, here the screen.
    GameObject* panel = engine.ActiveScene().CreateObject("Panel", canvas->transform());
    GameObject* full = engine.ActiveScene().CreateObject("Full", panel->transform());
    Button* cover = full->AddComponent<Button>();
    const glm::vec4 a = cover->ScreenArea({540, 960});
    EXPECT_NEAR(a.x, 0, 1e-5);
    EXPECT_NEAR(a.y, 0, 1e-5);
    EXPECT_NEAR(a.z, 1, 1e-5);
    EXPECT_NEAR(a.w, 1, 1e-5);
    EXPECT_EQ(Button::HitTest({0.5f, 0.85f}, {540, 960}), cover) << "the later sibling is on top";
    // A greyed button still covers what lies under it: a tap on an upgrade the player cannot afford
    // must not fall through to the start screen behind it. Switched off, it covers nothing.
    cover->interactable = false;
    EXPECT_EQ(Button::HitTest({0.5f, 0.85f}, {540, 960}), nullptr);
    full->SetActive(false);
    EXPECT_EQ(Button::HitTest({0.5f, 0.85f}, {540, 960}), button);
    full->SetActive(true);
    cover->interactable = true;

    // Outside any canvas and without a rectangle, the written area still holds.
    GameObject* loose = engine.ActiveScene().CreateObject("Loose");
    Button* old = loose->AddComponent<Button>();
    old->area = {0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_EQ(old->ScreenArea({540, 960}), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST_F(CanvasSceneTest, ATapHoldsThenPressesTheButtonUnderIt) {
    GameObject* canvas = Canvas_();
    Button* button = Rect("Retry", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -120}, {640, 180}, {0.5f, 0.5f}})
                         ->AddComponent<Button>();
    const glm::vec2 centre{270, 480 + 60};  // window pixels, y down: 120 canvas units = 60 px below the middle
    Input::Push({InputEvent::Kind::TouchDown, centre});
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Button::Held(), button) << "held between down and up, for its pressed look";
    Input::Push({InputEvent::Kind::TouchUp, centre});
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Button::Held(), nullptr);

    button->interactable = false;
    Input::Push({InputEvent::Kind::TouchDown, centre});
    engine.Frame(1.0 / 60);
    EXPECT_EQ(Button::Held(), nullptr) << "a button that cannot be pressed is never held";
}

TEST_F(CanvasSceneTest, ARectangleOutsideACanvasFollowsItsObjectsPointOnScreen) {
    GameObject* holder = engine.ActiveScene().CreateObject("CountHolder");
    holder->transform()->SetPosition({1, 2, 3});
    GameObject* label = Rect("Count", holder, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {130, 80}, {0.5f, 0.5f}});
    GameObject* icon = Rect("Icon", label, {{0, 0.5f}, {0, 0.5f}, {0, 0}, {40, 40}, {0.5f, 0.5f}});
    EXPECT_EQ(PlacementOf(*label), UIPlacement::FollowsWorld);
    EXPECT_EQ(PlacementOf(*icon), UIPlacement::InWorldFollower);
    EXPECT_EQ(PlacementOf(*holder), UIPlacement::None);

    UIFrame frame;
    EXPECT_FALSE(PlaceOnScreen(*label, {540, 960}, frame)) << "nothing projects without a camera";
    // A stand-in camera: x and y times 100, visible only for z > 0.
    SetWorldToScreen([](const glm::vec3& world, glm::vec2, glm::vec2& out) {
        out = glm::vec2(world) * 100.0f;
        return world.z > 0.0f;
    });
    ASSERT_TRUE(PlaceOnScreen(*label, {540, 960}, frame));
    // Sized by the reference resolution's scale (0.5 at 540 x 960), centred on the point.
    ExpectRect(frame.ScreenRect(), {100 - 32.5f, 200 - 20}, {65, 40}, "the label");
    ASSERT_TRUE(PlaceOnScreen(*icon, {540, 960}, frame));
    ExpectRect(frame.ScreenRect(), {100 - 32.5f - 10, 200 - 10}, {20, 20}, "its icon on its left edge");

    holder->transform()->SetPosition({1, 2, -3});
    EXPECT_FALSE(PlaceOnScreen(*label, {540, 960}, frame)) << "behind the camera";
    EXPECT_EQ(label->AddComponent<Button>()->ScreenArea({540, 960}), glm::vec4(0.0f)) << "nothing to press";
}

}  // namespace
}  // namespace platform
