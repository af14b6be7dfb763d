// Two headless contexts at once share one EGL display: closing the second (as a lost context's
// replacement closes) must leave the first able to draw.
#include <gtest/gtest.h>

#include "platform/backend/headless/egl_context.h"
#include "platform/render/gl.h"
#include "platform/render/image.h"
#include "platform/render/render_target.h"
#include "tests/platform/render/render_support.h"

namespace platform {
namespace {

TEST(HeadlessGlContext, ClosingASecondContextLeavesTheFirstDrawing) {
    // The shared context stays to the end of the program (see render_support.h), as Mesa's leak report
    // needs; the second one is the one that comes and goes.
    std::string error;
    HeadlessGlContext* first = render_test::SharedContext(&error);
    if (!first) GTEST_SKIP() << error;
    {
        auto second = HeadlessGlContext::Create(error);
        ASSERT_TRUE(second) << error;
    }
    ASSERT_TRUE(first->MakeCurrent()) << "the first context outlives the second";
    RenderTarget target;
    ASSERT_TRUE(target.Create({4, 4}, error)) << error;
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Image image;
    ASSERT_TRUE(target.Read(image, error)) << error;
    ASSERT_FALSE(image.rgba.empty());
    EXPECT_EQ(image.rgba[0], 255) << "red is drawn in the first context";
    EXPECT_EQ(image.rgba[1], 0);
}

}  // namespace
}  // namespace platform
