// The world drawn at a lower resolution than the picture (RenderSystem::SetWorldScale), on a headless
// context (skipped where none can be made): the 3D picture is the world drawn at half size and
// stretched, while the interface over it is the very same pixels as at full scale, letters and all;
// the frame's drawing shows what a picture taken outside it shows; the scale never goes below half.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/render/canvas_system.h"
#include "platform/render/font.h"
#include "platform/render/render_system.h"
#include "platform/render/render_target.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"
#include "render_support.h"

namespace platform {
namespace {

using render_test::Hex;
using render_test::MakeMaterial;

struct Region {
    int x0, y0, x1, y1;  // pixels, top row 0, ends excluded
};

// The sum of the squares of every colour step between neighbours across a region: sharp edges count
// more than the same change spread over softer ones.
double Detail(const Image& image, const Region& r) {
    double sum = 0.0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x + 1 < r.x1; ++x)
            for (int c = 0; c < 3; ++c) {
                const double step = image.At(x + 1, y)[c] - image.At(x, y)[c];
                sum += step * step;
            }
    return sum;
}

// The largest channel difference between two pictures over a region.
int LargestDifference(const Image& a, const Image& b, const Region& r) {
    int largest = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(a.At(x, y)[c] - b.At(x, y)[c]));
    return largest;
}

// `small` stretched to twice its size as linear filtering does: each pixel's centre read between the
// four nearest pixels of the small picture, clamped at its edges.
Image Stretched(const Image& small) {
    Image out;
    out.width = small.width * 2;
    out.height = small.height * 2;
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const float sx = std::clamp((x + 0.5f) / 2.0f - 0.5f, 0.0f, small.width - 1.0f);
            const float sy = std::clamp((y + 0.5f) / 2.0f - 0.5f, 0.0f, small.height - 1.0f);
            const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
            const int x1 = std::min(x0 + 1, small.width - 1), y1 = std::min(y0 + 1, small.height - 1);
            const float fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < 4; ++c) {
                const float top = small.At(x0, y0)[c] * (1 - fx) + small.At(x1, y0)[c] * fx;
                const float bottom = small.At(x0, y1)[c] * (1 - fx) + small.At(x1, y1)[c] * fx;
                out.At(x, y)[c] = static_cast<uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    return out;
}

class WorldScaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GL_CONTEXT();
        if (!Fonts::Default()) GTEST_SKIP() << "no DejaVu Sans Bold here";
        // A world of fine detail: thin black and white bars, 4 pixels wide at full size.
        render_test::SceneMaker make{engine.ActiveScene()};
        Camera* camera = make.AddCamera({0, 2, -6}, {0, 0, 0})->GetComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Hex(0x3D7BFF);
        for (int i = 0; i < 80; ++i)
            make.AddMesh("Box", {-4.0f + 0.1f * static_cast<float>(i), 2, 4}, {0.05f, 6, 0.1f},
                         MakeMaterial(i % 2 ? Hex(0xFFFFFF) : Hex(0x101010), false));
        // The interface: a dark panel across the top with white letters on it (canvas units: 1080 x 1920).
        GameObject* canvas = engine.ActiveScene().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* panel = engine.ActiveScene().CreateObject("Panel", canvas->transform());
        auto* rect = panel->AddComponent<RectTransform>();
        rect->anchorMin = {0, 1};
        rect->anchorMax = {1, 1};
        rect->pivot = {0.5f, 1};
        rect->sizeDelta = {0, 320};
        panel->AddComponent<UIImage>()->color = Hex(0x1E2233);
        Text* text = panel->AddComponent<Text>();
        text->text = "SCORE 202 LEVEL 2";
        text->fontSize = 90;
        text->color = Hex(0xFFFFFF);
    }

    Image Picture() {
        Image image;
        std::string error;
        EXPECT_TRUE(render.RenderImage(size, 1.0f, image, error)) << error;
        return image;
    }

    const glm::ivec2 size{540, 960};
    const Region interface{0, 0, 540, 160};  // the panel: 320 canvas units of 1920 are 160 pixels
    const Region world{0, 200, 540, 960};
    Engine engine;
    RenderSystem& render = engine.AddSystem(std::make_unique<RenderSystem>(), SystemOrder::Drawing);
    CanvasSystem& ui = engine.AddSystem(std::make_unique<CanvasSystem>(), SystemOrder::Canvas);
};

TEST_F(WorldScaleTest, AtHalfTheWorldIsDrawnAtHalfSizeAndStretchedWhileTheInterfaceStaysSharp) {
    const Image full = Picture();
    ASSERT_GT(Detail(full, interface), 20000.0) << "the letters are there";

    render.SetWorldScale(0.5f);
    EXPECT_EQ(render.WorldSize(size), size / 2);
    const Image half = Picture();
    std::string error;
    ASSERT_EQ(half.width, size.x);
    ASSERT_EQ(half.height, size.y);
    // The interface is the same pixels as at full scale: its letters drawn at the picture's own size.
    EXPECT_LE(LargestDifference(half, full, interface), 2);
    if (std::getenv("FLIPCROWD_KEEP_PICTURES")) {
        WritePng("/tmp/world_scale_full.png", full, error);
        WritePng("/tmp/world_scale_half.png", half, error);
    }
    // The world holds less fine detail ...
    EXPECT_LT(Detail(half, world), 0.8 * Detail(full, world));
    // ... because it is the world drawn at 270 x 480 and stretched.
    RenderTarget small;
    ASSERT_TRUE(small.Create(size / 2, error)) << error;
    ASSERT_TRUE(render.Render(1.0f, small.framebuffer(), size / 2, error)) << error;
    Image worldOnly;
    ASSERT_TRUE(small.Read(worldOnly, error)) << error;
    EXPECT_LE(LargestDifference(half, Stretched(worldOnly), world), 3);

    // The frame's own drawing into the screen shows the same picture.
    RenderTarget screen;
    ASSERT_TRUE(screen.Create(size, error)) << error;
    render.SetOutput(screen.framebuffer(), size);
    engine.Frame(1.0 / 60);
    Image shown;
    ASSERT_TRUE(screen.Read(shown, error)) << error;
    EXPECT_EQ(CompareImages(shown, half, 0).differingPixels, 0u);

    // Below half is held at half; back at 1 the world is drawn straight into the picture again.
    render.SetWorldScale(0.25f);
    EXPECT_EQ(render.worldScale(), 0.5f);
    EXPECT_EQ(CompareImages(Picture(), half, 0).differingPixels, 0u);
    render.SetWorldScale(1.0f);
    EXPECT_EQ(CompareImages(Picture(), full, 0).differingPixels, 0u);
}

}  // namespace
}  // namespace platform
