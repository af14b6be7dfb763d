/*
 * Projects world points into the picture, where x and y run from 0 to 1 and y grows downward, and
 * measures what a shape takes up there. BoxShare and QuadShare hand their corners and edges to
 * Share, which turns them into view space, projects them, adds the points where edges cross the
 * near plane and measures the hull with ClippedArea. BoundingRect projects corners only and yields
 * a clamped rectangle. Nothing is kept between calls.
 */
#include "game/dressing/picture_geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/render/camera.h"
#include "platform/scene/transform.h"

namespace game::picture {

namespace {

// Positive when o, a, b turn counter-clockwise with y up, 0 when they lie on one line; Hull drops
// both clockwise and straight middle points by testing <= 0.
float Cross(glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// The convex hull, counter-clockwise (Andrew's monotone chain).
std::vector<glm::vec2> Hull(std::vector<glm::vec2> points) {
    std::sort(points.begin(), points.end(),
              [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3) return points;
    // A point can enter both the lower and the upper chain, so twice the count is enough room.
    std::vector<glm::vec2> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    // The upper chain walks back from the last point but one; `lower` stops it from popping the
    // finished lower chain.
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    // The walk ends by adding the starting point again, so the last entry is dropped.
    hull.resize(k - 1);
    return hull;
}

// Keeps the part of the polygon where inside(p) holds; `cut` finds where an edge leaves that part.
template <class Inside, class Cut>
std::vector<glm::vec2> ClipBy(const std::vector<glm::vec2>& in, Inside inside, Cut cut) {
    std::vector<glm::vec2> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const glm::vec2 a = in[i], b = in[(i + 1) % in.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out.push_back(a);
        // An edge that changes sides adds its crossing point, which keeps the outline closed along
        // the cut.
        if (ia != ib) out.push_back(cut(a, b));
    }
    return out;
}

}  // namespace

Picture Picture::Of(const platform::Camera& camera) {
    Picture p;
    p.eye = camera.transform()->position();
    p.rotation = camera.transform()->rotation();
    p.tanHalfHeight = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    p.nearPlane = camera.nearClipPlane;
    return p;
}

bool Picture::ViewToPicture(const glm::vec3& v, glm::vec2& out) const {
    // Written as a negation so that a NaN depth is refused too.
    if (!(v.z >= nearPlane * 0.999f)) return false;
    // With tanHalfHeight 0.5, a point at depth 10 and height 2.5 gives y = 0.5, which lands at
    // 0.25, a quarter down from the top.
    const float x = v.x / (v.z * tanHalfHeight * aspect), y = v.y / (v.z * tanHalfHeight);
    out = {0.5f + 0.5f * x, 0.5f - 0.5f * y};
    return true;
}

float ClippedArea(std::vector<glm::vec2> poly) {
    for (int axis = 0; axis < 2 && poly.size() >= 3; ++axis)
        for (float edge : {0.0f, 1.0f}) {
            const bool low = edge == 0.0f;
            poly = ClipBy(
                poly, [&](glm::vec2 p) { return low ? p[axis] >= edge : p[axis] <= edge; },
                [&](glm::vec2 a, glm::vec2 b) {
                    // Called only for edges with one end on each side, so the divisor is never 0;
                    // from -0.5 to 1.5 against edge 0, t is 0.25.
                    const float t = (edge - a[axis]) / (b[axis] - a[axis]);
                    return a + (b - a) * t;
                });
            if (poly.size() < 3) return 0.0f;
        }
    if (poly.size() < 3) return 0.0f;
    float twice = 0.0f;
    for (size_t i = 0; i < poly.size(); ++i) {
        const glm::vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    // The absolute value makes the winding irrelevant.
    return std::fabs(twice) * 0.5f;
}

float Share(const Picture& picture, std::span<const glm::vec3> corners, std::span<const std::pair<int, int>> edges) {
    std::vector<glm::vec3> view(corners.size());
    for (size_t i = 0; i < corners.size(); ++i) view[i] = picture.ToView(corners[i]);
    std::vector<glm::vec2> points;
    glm::vec2 p;
    for (const glm::vec3& v : view)
        if (picture.ViewToPicture(v, p)) points.push_back(p);
    // Where the solid passes the near plane its outline is the cut: the edges crossing it.
    const float near = picture.nearPlane;
    for (auto [i, j] : edges) {
        const glm::vec3 a = view[static_cast<size_t>(i)], b = view[static_cast<size_t>(j)];
        // Also keeps the division below from meeting equal depths.
        if ((a.z < near) == (b.z < near)) continue;
        const glm::vec3 cut = a + (b - a) * ((near - a.z) / (b.z - a.z));
        if (picture.ViewToPicture(glm::vec3(cut.x, cut.y, near), p)) points.push_back(p);
    }
    if (points.size() < 3) return 0.0f;
    return std::min(ClippedArea(Hull(std::move(points))), 1.0f);
}

float BoxShare(const Picture& picture, const glm::mat4& model) {
    std::array<glm::vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks the side on one axis: 5 gives (0.5, -0.5, 0.5). The edges below join
        // corners differing in one bit.
        const glm::vec3 local((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
        corners[static_cast<size_t>(i)] = glm::vec3(model * glm::vec4(local, 1.0f));
    }
    static constexpr std::pair<int, int> kEdges[] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                                     {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    return Share(picture, corners, kEdges);
}

float QuadShare(const Picture& picture, const std::array<glm::vec3, 4>& corners) {
    static constexpr std::pair<int, int> kEdges[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    return Share(picture, corners, kEdges);
}

bool BoundingRect(const Picture& picture, std::span<const glm::vec3> corners, Rect& out) {
    bool any = false;
    glm::vec2 p;
    // ToPicture's inverse turn, once for all the corners (the crowd label's dodge asks every frame).
    const glm::quat toView = glm::inverse(picture.rotation);
    for (const glm::vec3& c : corners) {
        if (!picture.ViewToPicture(toView * (c - picture.eye), p)) continue;
        if (!any) out.min = out.max = p;
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
        any = true;
    }
    if (!any) return false;
    out.min = glm::clamp(out.min, glm::vec2(0.0f), glm::vec2(1.0f));
    out.max = glm::clamp(out.max, glm::vec2(0.0f), glm::vec2(1.0f));
    // A rectangle wholly outside collapses when clamped, x from 1.2 to 1.5 becoming 1 to 1, and so
    // counts as not in the picture.
    return out.max.x > out.min.x && out.max.y > out.min.y;
}

}  // namespace game::picture
