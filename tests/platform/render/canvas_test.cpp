// The interface's font and drawing: text laid out by alignment, line breaks and wrapping (no GL), then
// canvases drawn over the world on a headless context (skipped where none can be made): images in
// their colour with rounded corners and fills, labels, the pressed look, and a label that follows a
// world object through the camera.
#include "platform/ui/canvas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/core/log.h"
#include "platform/render/canvas_system.h"
#include "platform/render/canvas_text.h"
#include "platform/render/font_texture.h"
#include "platform/render/gl.h"
#include "platform/render/render_system.h"
#include "platform/render/render_target.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"
#include "render_support.h"

namespace platform {
namespace {

const FontAtlas* FontOrSkip() { return Fonts::Default(); }

struct Box {
    glm::vec2 min{1e9f}, max{-1e9f};
    int quads = 0;
};
// The letters' own box: each quad spans its glyph's distance field, which reaches kPadding baked pixels
// past the letter on every side.
Box Bounds(const std::vector<CanvasGlyphQuad>& quads, float fontSize) {
    const float margin =
        static_cast<float>(FontAtlas::kPadding) / static_cast<float>(FontAtlas::kBakeHeight) * fontSize;
    Box b;
    for (const CanvasGlyphQuad& q : quads) {
        b.min = glm::min(b.min, q.min + margin);
        b.max = glm::max(b.max, q.max - margin);
        ++b.quads;
    }
    return b;
}

TEST(CanvasText, AlignmentPlacesTheBlockInItsRectangle) {
    const FontAtlas* font = FontOrSkip();
    if (!font) GTEST_SKIP() << "no DejaVu Sans Bold here";
    const glm::vec2 size{600, 300};
    struct Case {
        TextAnchor anchor;
        int column, row;  // 0 left/top, 1 centre, 2 right/bottom
    };
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 0},   {TextAnchor::MiddleCenter, 1, 1},
                          {TextAnchor::LowerRight, 2, 2},  {TextAnchor::MiddleRight, 2, 1},
                          {TextAnchor::UpperCenter, 1, 0}, {TextAnchor::LowerLeft, 0, 2}};
    for (const Case& c : cases) {
        std::vector<CanvasGlyphQuad> quads;
        EXPECT_EQ(LayoutCanvasText(*font, "LEVEL", {60, c.anchor, 1.0f, true}, size, quads), 1);
        Box b = Bounds(quads, 60);
        ASSERT_EQ(b.quads, 5);
        const float left = b.min.x, right = size.x - b.max.x, top = size.y - b.max.y, bottom = b.min.y;
        if (c.column == 0) {
            EXPECT_LT(left, 8.0f);
        }
        if (c.column == 1) {
            EXPECT_NEAR(left, right, 6.0f);
        }
        if (c.column == 2) {
            EXPECT_LT(right, 8.0f);
        }
        // Capitals: no descender, so the top gap is the ascent above the capitals and the bottom one the descent.
        if (c.row == 0) {
            EXPECT_LT(top, 0.3f * 60);
        }
        if (c.row == 1) {
            EXPECT_NEAR(top, bottom, 3.0f);
        }
        if (c.row == 2) {
            EXPECT_LT(bottom, 0.3f * 60);
        }
        EXPECT_GE(left, -1.0f);
        EXPECT_GE(top, -1.0f);
    }
}

TEST(CanvasText, LinesBreakAtNewlinesAndWrapBetweenWords) {
    const FontAtlas* font = FontOrSkip();
    if (!font) GTEST_SKIP() << "no DejaVu Sans Bold here";
    std::vector<CanvasGlyphQuad> quads;
    const CanvasTextStyle style{50, TextAnchor::UpperLeft, 1.0f, true};
    EXPECT_EQ(LayoutCanvasText(*font, "LEVEL\nLOST", style, {2000, 400}, quads), 2);
    EXPECT_EQ(quads.size(), 9u) << "breaks make no quad";
    const float lineHeight = (font->ascent() - font->descent() + font->lineGap()) * 50;
    EXPECT_NEAR(quads[0].min.y - quads[5].min.y, lineHeight, 0.5f) << "L over L, one line apart";

    // Wrapping fits words to the width; a word wider than the line stays whole.
    quads.clear();
    const int narrow = LayoutCanvasText(*font, "Swipe up or down to flip", style, {330, 400}, quads);
    EXPECT_GE(narrow, 2);
    EXPECT_LE(Bounds(quads, 50).max.x, 330.0f);
    quads.clear();
    EXPECT_GT(LayoutCanvasText(*font, "Swipe up or down to flip", style, {200, 400}, quads), narrow);
    EXPECT_LE(Bounds(quads, 50).max.x, 200.0f);
    quads.clear();
    EXPECT_EQ(LayoutCanvasText(*font, "Extraordinarily long", style, {100, 400}, quads), 2);
    quads.clear();
    EXPECT_EQ(LayoutCanvasText(*font, "Swipe up or down to flip", {50, TextAnchor::UpperLeft, 1.0f, false}, {330, 400},
                               quads),
              1)
        << "wrap off";
    quads.clear();
    EXPECT_EQ(LayoutCanvasText(*font, "\xff\xfe", style, {330, 400}, quads), 1);
    EXPECT_EQ(quads.size(), 2u) << "bytes that are not UTF-8 show as question marks";
    quads.clear();
    EXPECT_EQ(LayoutCanvasText(*font, "", style, {330, 400}, quads), 0);
    EXPECT_EQ(LayoutCanvasText(*font, "x", {0, TextAnchor::UpperLeft, 1.0f, true}, {330, 400}, quads), 0);
}

// --- drawing ---

using render_test::Hex;
using render_test::MakeMaterial;
using render_test::SceneMaker;

class CanvasDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL_CONTEXT();
        // A black world: a camera with a solid background.
        camera = make.AddCamera({0, 2, -6}, {10, 0, 0})->GetComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color::Black();
        canvas = engine.ActiveScene().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
    }

    GameObject* Element(const char* name, GameObject* parent, RectLayout l) {
        GameObject* o = engine.ActiveScene().CreateObject(name, parent->transform());
        auto* r = o->AddComponent<RectTransform>();
        r->anchorMin = l.anchorMin;
        r->anchorMax = l.anchorMax;
        r->anchoredPosition = l.anchoredPosition;
        r->sizeDelta = l.sizeDelta;
        r->pivot = l.pivot;
        return o;
    }
    UIImage* Image_(GameObject* o, Color c, float radius = 0) {
        auto* i = o->AddComponent<UIImage>();
        i->color = c;
        i->cornerRadius = radius;
        return i;
    }
    Image Draw() {
        RenderTarget target;
        std::string error;
        EXPECT_TRUE(target.Create(size, error)) << error;
        EXPECT_TRUE(render.Render(1.0f, target.framebuffer(), size, error)) << error;
        EXPECT_TRUE(ui.DrawInto(target.framebuffer(), size, error)) << error;
        Image image;
        EXPECT_TRUE(target.Read(image, error)) << error;
        return image;
    }
    // The colour at canvas units from the bottom left (1080 x 1920 on a 270 x 480 picture: a quarter).
    static glm::ivec3 At(const Image& image, glm::vec2 canvasUnits) {
        int x = static_cast<int>(canvasUnits.x / 4), y = image.height - 1 - static_cast<int>(canvasUnits.y / 4);
        const uint8_t* p = image.At(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1));
        return {p[0], p[1], p[2]};
    }
    static bool Near(glm::ivec3 got, glm::ivec3 want, int tolerance = 6) {
        glm::ivec3 d = glm::abs(got - want);
        return d.x <= tolerance && d.y <= tolerance && d.z <= tolerance;
    }

    const glm::ivec2 size{270, 480};
    Engine engine;
    SceneMaker make{engine.ActiveScene()};
    RenderSystem& render = engine.AddSystem(std::make_unique<RenderSystem>(), SystemOrder::Drawing);
    CanvasSystem& ui = engine.AddSystem(std::make_unique<CanvasSystem>(), SystemOrder::Canvas);
    Camera* camera = nullptr;
    GameObject* canvas = nullptr;
};

std::string Show(glm::ivec3 c) { return fmt::format("({}, {}, {})", c.x, c.y, c.z); }

TEST_F(CanvasDrawTest, ImagesCoverTheirRectanglesInTheirColourWithRoundedCornersAndFills) {
    // A green card, rounded, centred: 800 x 400 units.
    Image_(Element("Card", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 400}, {0.5f, 0.5f}}), Hex(0x3DDC84), 120);
    // A red bar in the top-left, half filled from the left.
    UIImage* bar = Image_(Element("Bar", canvas, {{0, 1}, {0, 1}, {48, -48}, {400, 80}, {0, 1}}), Hex(0xFF4A4A));
    bar->type = ImageType::Filled;
    bar->fillAmount = 0.5f;
    // A blue disc, a quarter pie from the bottom, clockwise: the lower-left quadrant.
    UIImage* pie =
        Image_(Element("Pie", canvas, {{0.5f, 0}, {0.5f, 0}, {0, 200}, {400, 400}, {0.5f, 0}}), Hex(0x3D7BFF), 200);
    pie->type = ImageType::Filled;
    pie->fillMethod = FillMethod::Radial360;
    pie->fillAmount = 0.25f;
    // A translucent white veil over the right half of the card.
    Image_(Element("Veil", canvas, {{0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {0, 400}, {0, 0.5f}}), Hex(0xFFFFFF, 0.5f));

    Image image = Draw();
    EXPECT_TRUE(Near(At(image, {300, 960}), {0x3D, 0xDC, 0x84})) << Show(At(image, {300, 960}));
    EXPECT_TRUE(Near(At(image, {100, 1000}), {0, 0, 0})) << "outside the card: " << Show(At(image, {100, 1000}));
    EXPECT_TRUE(Near(At(image, {148, 768}), {0, 0, 0})) << "cut off by the rounded corner";
    const glm::ivec3 veiled = At(image, {800, 960});
    EXPECT_TRUE(Near(veiled, {(0x3D + 255) / 2, (0xDC + 255) / 2, (0x84 + 255) / 2}, 8)) << Show(veiled);

    EXPECT_TRUE(Near(At(image, {100, 1832}), {0xFF, 0x4A, 0x4A})) << Show(At(image, {100, 1832}));
    EXPECT_TRUE(Near(At(image, {400, 1832}), {0, 0, 0})) << "past the fill: " << Show(At(image, {400, 1832}));

    EXPECT_TRUE(Near(At(image, {440, 300}), {0x3D, 0x7B, 0xFF})) << "lower left: " << Show(At(image, {440, 300}));
    EXPECT_TRUE(Near(At(image, {640, 300}), {0, 0, 0})) << "lower right: " << Show(At(image, {640, 300}));
    EXPECT_TRUE(Near(At(image, {440, 500}), {0, 0, 0})) << "upper left: " << Show(At(image, {440, 500}));
    EXPECT_LE(ui.renderer().drawCalls(), 1) << "flat images share one draw";

    // Every pixel stays opaque: pictures keep the world's alpha.
    for (size_t i = 3; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 255) << "pixel " << i / 4;
}

TEST_F(CanvasDrawTest, LabelsDrawInTheirColourAndAHeldButtonLooksPressed) {
    if (!Fonts::Default()) GTEST_SKIP() << "no DejaVu Sans Bold here";
    GameObject* o = Element("Label", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 300}, {0.5f, 0.5f}});
    Text* text = o->AddComponent<Text>();
    text->text = "HHHH";
    text->fontSize = 200;
    text->color = Hex(0xFFD23F);
    Image image = Draw();
    // The middle of the first H's left stem is solid yellow; the middle of the gap above the bar is black.
    int yellow = 0;
    for (int y = 200; y < 280; ++y)
        for (int x = 0; x < 270; ++x)
            if (Near(glm::ivec3(image.At(x, y)[0], image.At(x, y)[1], image.At(x, y)[2]), {0xFF, 0xD2, 0x3F}, 10))
                ++yellow;
    EXPECT_GT(yellow, 400) << "solid glyph pixels";
    EXPECT_TRUE(Near(At(image, {540, 1250}), {0, 0, 0})) << "above the line";

    // A button on the label tints it while held; a button that cannot be pressed greys it.
    Button* button = o->AddComponent<Button>();
    button->pressedColor = Hex(0x808080);
    Button::SetHeld(button);
    Image held = Draw();
    Button::SetHeld(nullptr);
    int dimmed = 0;
    for (int y = 200; y < 280; ++y)
        for (int x = 0; x < 270; ++x)
            if (Near(glm::ivec3(held.At(x, y)[0], held.At(x, y)[1], held.At(x, y)[2]), {0x80, 0x69, 0x20}, 10))
                ++dimmed;
    EXPECT_GT(dimmed, 400) << "the same glyphs at half brightness";
}

TEST_F(CanvasDrawTest, ALabelOutsideTheCanvasFollowsItsWorldObject) {
    GameObject* holder = engine.ActiveScene().CreateObject("CountHolder");
    holder->transform()->SetPosition({1.5f, 2.0f, 4.0f});
    GameObject* label = engine.ActiveScene().CreateObject("Count", holder->transform());
    label->AddComponent<RectTransform>()->sizeDelta = {120, 80};
    Image_(label, Hex(0xA25CFF), 40);

    Image image = Draw();
    const glm::vec3 at = camera->WorldToScreenPoint(holder->transform()->position(), glm::vec2(size));
    const uint8_t* p = image.At(static_cast<int>(at.x), size.y - 1 - static_cast<int>(at.y));
    EXPECT_TRUE(Near({p[0], p[1], p[2]}, {0xA2, 0x5C, 0xFF})) << Show({p[0], p[1], p[2]});
    const uint8_t* beside = image.At(static_cast<int>(at.x) + 30, size.y - 1 - static_cast<int>(at.y));
    EXPECT_TRUE(Near({beside[0], beside[1], beside[2]}, {0, 0, 0})) << "120 units wide is 30 pixels here";

    holder->transform()->SetPosition({0, 2, -10});  // behind the camera: not drawn
    image = Draw();
    for (size_t i = 0; i < image.rgba.size(); i += 4) ASSERT_LT(image.rgba[i], 8) << "pixel " << i / 4;
}

// A picture taken outside a frame (RenderImage, TakeScreenshot) is what the frame's own drawing puts
// on the screen: the world and the interface over it.
TEST_F(CanvasDrawTest, PicturesShowTheInterfaceOverTheWorldAsTheFrameDrawsIt) {
    camera->backgroundColor = Hex(0x3D7BFF);
    Image_(Element("Card", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 400}, {0.5f, 0.5f}}), Hex(0xFFD23F), 60);
    std::string error;
    Image picture;
    ASSERT_TRUE(render.RenderImage(size, 1.0f, picture, error)) << error;
    EXPECT_TRUE(Near(At(picture, {540, 960}), {0xFF, 0xD2, 0x3F})) << "the card: " << Show(At(picture, {540, 960}));
    EXPECT_TRUE(Near(At(picture, {100, 100}), {0x3D, 0x7B, 0xFF})) << "the world: " << Show(At(picture, {100, 100}));

    RenderTarget screen;
    ASSERT_TRUE(screen.Create(size, error)) << error;
    render.SetOutput(screen.framebuffer(), size);
    engine.Frame(1.0 / 60);
    Image shown;
    ASSERT_TRUE(screen.Read(shown, error)) << error;
    EXPECT_EQ(CompareImages(picture, shown, 0).differingPixels, 0u);

    const std::string path = (std::filesystem::temp_directory_path() / "flipcrowd_canvas_shot.png").string();
    ASSERT_TRUE(render.TakeScreenshot(path, size, error)) << error;
    Image saved;
    ASSERT_TRUE(ReadPng(path, saved, error)) << error;
    EXPECT_EQ(CompareImages(saved, shown, 0).differingPixels, 0u);
    std::filesystem::remove(path);
}

// A scene without a camera for a while (a loading screen, a camera switched off) shows black under its
// interface, says so once, and the world is drawn again as soon as a camera is back.
TEST_F(CanvasDrawTest, AFrameWithoutACameraIsBlackUnderTheInterfaceAndTheWorldReturnsWithTheCamera) {
    camera->backgroundColor = Hex(0x3D7BFF);
    Image_(Element("Card", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 400}, {0.5f, 0.5f}}), Hex(0xFFD23F));
    int warnings = 0;
    const int sink = Log::AddSink([&](LogLevel level, std::string_view m) {
        warnings += level == LogLevel::Warning && m.find("no enabled camera") != std::string_view::npos;
    });
    RenderTarget screen;
    std::string error;
    ASSERT_TRUE(screen.Create(size, error)) << error;
    render.SetOutput(screen.framebuffer(), size);
    auto frame = [&] {
        engine.Frame(1.0 / 60);
        Image image;
        EXPECT_TRUE(screen.Read(image, error)) << error;
        return image;
    };
    struct Step {
        bool cameraOn;
        glm::ivec3 world;
    };
    const Step steps[] = {{true, {0x3D, 0x7B, 0xFF}}, {false, {0, 0, 0}}, {false, {0, 0, 0}},
                          {true, {0x3D, 0x7B, 0xFF}}, {false, {0, 0, 0}}, {true, {0x3D, 0x7B, 0xFF}}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        camera->gameObject()->SetActive(steps[i].cameraOn);
        Image image = frame();
        EXPECT_TRUE(Near(At(image, {100, 100}), steps[i].world))
            << "frame " << i << ": " << Show(At(image, {100, 100}));
        EXPECT_TRUE(Near(At(image, {540, 960}), {0xFF, 0xD2, 0x3F})) << "frame " << i << ": the interface stays";
        EXPECT_FALSE(render.failed()) << "frame " << i;
    }
    EXPECT_EQ(warnings, 2) << "once for each stretch without a camera";
    Log::RemoveSink(sink);
}

// The world's labels and the interface draw from one texture of the atlas, uploaded once. Either system
// may be removed first without taking the letters from the other, and a world system added later
// brings a texture of its own that the interface then draws from.
TEST_F(CanvasDrawTest, WorldLabelsAndTheInterfaceDrawFromOneAtlasTextureWhicheverGoesFirst) {
    if (!Fonts::Default()) GTEST_SKIP() << "no DejaVu Sans Bold here";
    GameObject* sign = engine.ActiveScene().CreateObject("Sign");
    sign->transform()->SetPosition({0, 1, 2});
    TextMesh* label = sign->AddComponent<TextMesh>();
    label->text = "HH";
    label->size = 1.5f;
    label->color = Hex(0xFFD23F);
    Text* text =
        Element("Label", canvas, {{0.5f, 1}, {0.5f, 1}, {0, -40}, {900, 300}, {0.5f, 1}})->AddComponent<Text>();
    text->text = "HHHH";
    text->fontSize = 200;
    text->color = Hex(0x3DDC84);

    RenderTarget target;
    std::string error;
    ASSERT_TRUE(target.Create(size, error)) << error;
    const auto read = [&] {
        Image image;
        EXPECT_TRUE(target.Read(image, error)) << error;
        return image;
    };
    const auto worldAlone = [&](RenderSystem& world) {
        EXPECT_TRUE(world.Render(1.0f, target.framebuffer(), size, error)) << error;
        return read();
    };
    const auto interfaceAlone = [&](CanvasSystem& interface) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(interface.DrawInto(target.framebuffer(), size, error)) << error;
        return read();
    };
    const auto pixelsOf = [](const Image& image, glm::ivec3 colour) {
        int n = 0;
        for (size_t i = 0; i < image.rgba.size(); i += 4)
            n += Near({image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]}, colour, 10);
        return n;
    };
    const auto differing = [](const Image& a, const Image& b) { return CompareImages(a, b, 0).differingPixels; };

    const Image worldLetters = worldAlone(render), interfaceLetters = interfaceAlone(ui);
    ASSERT_GT(pixelsOf(worldLetters, {0xFF, 0xD2, 0x3F}), 100) << "the world's label";
    ASSERT_GT(pixelsOf(interfaceLetters, {0x3D, 0xDC, 0x84}), 400) << "the interface's label";
    const FontTexture* atlas = render.fontTexture().get();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(ui.renderer().fontTexture(), atlas);
    EXPECT_NE(atlas->id(), 0u);
    EXPECT_EQ(atlas->uploads(), 1) << "one upload for both";

    engine.RemoveSystem(&render);
    EXPECT_EQ(differing(interfaceAlone(ui), interfaceLetters), 0u) << "the world went first";
    EXPECT_EQ(ui.renderer().fontTexture(), atlas);
    EXPECT_EQ(atlas->uploads(), 1);

    RenderSystem& world = engine.AddSystem(std::make_unique<RenderSystem>(), SystemOrder::Drawing);
    EXPECT_EQ(differing(interfaceAlone(ui), interfaceLetters), 0u) << "drawn from the new world's texture";
    EXPECT_EQ(ui.renderer().fontTexture(), world.fontTexture().get());
    engine.RemoveSystem(&ui);
    EXPECT_EQ(differing(worldAlone(world), worldLetters), 0u) << "the interface went first";
    EXPECT_EQ(world.fontTexture()->uploads(), 1);
}

// A lost context (a browser's WebGL) takes every GL object with it. After ContextLost nothing is drawn;
// after ContextRestored, in a new context with none of the old objects (as a restored WebGL context is),
// the world, its label and the interface are drawn as before, the letters from one atlas again.
TEST_F(CanvasDrawTest, AfterALostContextTheSamePictureIsDrawnInTheNewOne) {
    camera->backgroundColor = Hex(0x3D7BFF);
    make.AddMesh("Cube", {0, 1, 0}, {1, 1, 1}, MakeMaterial(Hex(0xFF4A4A)));
    Image_(Element("Card", canvas, {{0.5f, 0}, {0.5f, 0}, {0, 200}, {800, 300}, {0.5f, 0}}), Hex(0xFFD23F), 60);
    if (Fonts::Default()) {
        GameObject* sign = engine.ActiveScene().CreateObject("Sign");
        sign->transform()->SetPosition({0, 2.5f, 1});
        sign->AddComponent<TextMesh>()->text = "HH";
        Text* text =
            Element("Label", canvas, {{0.5f, 1}, {0.5f, 1}, {0, -40}, {900, 300}, {0.5f, 1}})->AddComponent<Text>();
        text->text = "HHHH";
        text->fontSize = 200;
        text->color = Hex(0x3DDC84);
    }
    std::string error;
    const auto frameInto = [&](RenderTarget& screen) {
        glBindFramebuffer(GL_FRAMEBUFFER, screen.framebuffer());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        render.SetOutput(screen.framebuffer(), size);
        engine.Frame(1.0 / 60);
        Image image;
        EXPECT_TRUE(screen.Read(image, error)) << error;
        return image;
    };
    RenderTarget first;
    ASSERT_TRUE(first.Create(size, error)) << error;
    const Image before = frameInto(first);
    ASSERT_TRUE(Near(At(before, {540, 350}), {0xFF, 0xD2, 0x3F})) << "the card: " << Show(At(before, {540, 350}));

    render.ContextLost();
    const Image lost = frameInto(first);
    EXPECT_TRUE(Near(At(lost, {540, 350}), {0, 0, 0})) << "nothing is drawn while the context is lost";
    Image picture;
    EXPECT_FALSE(render.RenderImage(size, 1.0f, picture, error)) << "no pictures either";

    {
        HeadlessGlContext* fresh = render_test::OtherContext(&error);
        ASSERT_TRUE(fresh) << error;
        ASSERT_TRUE(fresh->MakeCurrent());
        RenderTarget second;
        ASSERT_TRUE(second.Create(size, error)) << error;
        render.ContextRestored();
        const Image after = frameInto(second);
        EXPECT_EQ(CompareImages(before, after, 2).differingPixels, 0u);
        EXPECT_FALSE(render.failed());
        if (Fonts::Default()) {
            EXPECT_EQ(ui.renderer().fontTexture(), render.fontTexture().get()) << "one atlas";
        }
        // The objects made in the new context go with it, before the shared context is current again.
        render.ContextLost();
    }
    render_test::SharedContext()->MakeCurrent();
    render.ContextRestored();
}

}  // namespace
}  // namespace platform
