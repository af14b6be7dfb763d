// Picture geometry: what share of the picture a box or a label takes, seen from a camera, with the
// near plane and the picture's edges cutting what reaches past them.
#include "game/dressing/picture_geometry.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using game::picture::BoxShare;
using game::picture::Picture;

// A unit box scaled to `size` with its middle at `at`.
glm::mat4 Box(glm::vec3 at, glm::vec3 size) { return glm::scale(glm::translate(glm::mat4(1.0f), at), size); }

TEST(PictureGeometry, PointsLandFromTheTopLeftAndNothingBehindTheCameraDoes) {
    const Picture pic;  // at the origin, looking along +z, 60 degrees high, 9:16
    glm::vec2 p;
    ASSERT_TRUE(pic.ToPicture({0, 0, 10}, p));
    EXPECT_NEAR(p.x, 0.5f, 1e-6f);
    EXPECT_NEAR(p.y, 0.5f, 1e-6f);
    // The top edge of the picture is 30 degrees up; the right edge is 9/16 of that slope to the side.
    ASSERT_TRUE(pic.ToPicture({0, 10 * pic.tanHalfHeight, 10}, p));
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    ASSERT_TRUE(pic.ToPicture({10 * pic.tanHalfHeight * pic.aspect, 0, 10}, p));
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_FALSE(pic.ToPicture({0, 0, -1}, p));
    EXPECT_FALSE(pic.ToPicture({0, 0, 0.1f}, p)) << "nearer than the near plane";
}

TEST(PictureGeometry, ABoxTakesItsOutlinesShareCutToThePicture) {
    const Picture pic;
    const float h = 2 * 10 * pic.tanHalfHeight, w = h * pic.aspect;  // the picture's size 10 ahead
    struct Case {
        const char* name;
        glm::mat4 box;
        float share;
    };
    const Case cases[] = {
        {"a flat box filling the picture 10 ahead", Box({0, 0, 10}, {w, h, 0.001f}), 1.0f},
        {"a quarter of it", Box({0, 0, 10}, {w / 2, h / 2, 0.001f}), 0.25f},
        {"half of it off the right edge", Box({w / 2, 0, 10}, {w, h, 0.001f}), 0.5f},
        {"wholly behind the camera", Box({0, 0, -5}, {3, 3, 3}), 0.0f},
        {"far bigger than the picture, around it", Box({0, 0, 10}, {100, 100, 1}), 1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(BoxShare(pic, c.box), c.share, 1e-3f) << c.name;
    // A slab under the camera running from behind it far ahead: the near plane cuts it, and it takes
    // the lower part of the picture, less than all of it.
    const float slab = BoxShare(pic, Box({0, -2, 100}, {4, 1, 220}));
    EXPECT_GT(slab, 0.15f);
    EXPECT_LT(slab, 0.5f);
    // The same slab just under the camera takes nearly the whole lower half.
    EXPECT_GT(BoxShare(pic, Box({0, -0.8f, 100}, {40, 1, 220})), 0.45f);
}

TEST(PictureGeometry, RectanglesOverlapOnlyWhenTheyShareArea) {
    const game::picture::Rect a{{0.1f, 0.1f}, {0.3f, 0.3f}};
    EXPECT_TRUE(a.Overlaps({{0.2f, 0.2f}, {0.5f, 0.5f}}));
    EXPECT_FALSE(a.Overlaps({{0.3f, 0.1f}, {0.5f, 0.3f}})) << "touching edges";
    EXPECT_FALSE(a.Overlaps({{0.5f, 0.5f}, {0.6f, 0.6f}}));
}

}  // namespace
