// Contents:
//   1. What the scene holds, seen from the side
//   2. The runner's way through it
//   3. A small side-view canvas
//   4. Drawing the map

#include "app/level_map.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <vector>

#include "app/headless.h"
#include "app/options.h"
#include "app/session.h"
#include "game/crowd/ally_char_controller.h"
#include "game/crowd/color_changer.h"
#include "game/crowd/color_platform.h"
#include "game/crowd/enemy_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/finish/bonus_tile.h"
#include "game/finish/coin.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/obstacles/boulder.h"
#include "game/obstacles/multiplier.h"
#include "game/obstacles/number_wall.h"
#include "game/obstacles/throw_ball.h"
#include "game/obstacles/turret.h"
#include "platform/physics/collider.h"
#include "platform/render/font.h"
#include "platform/render/image.h"
#include "platform/scene/game_object.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------------
// What the scene holds, seen from the side

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// Takes 0xRRGGBB. Each cast keeps the low eight bits, so 0x3D7BFF gives r 0x3D, g 0x7B and b 0xFF.
Rgb Hex(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// The palette's colours by name (ART.md), so the map reads like the game.
Rgb CrowdColour(const std::string& name) {
    static const std::map<std::string, uint32_t, std::less<>> table = {
        {"Blue", 0x3D7BFF}, {"Red", 0xFF4A4A}, {"Yellow", 0xFFD23F}, {"Green", 0x3DDC84}, {"Purple", 0xA25CFF}};
    // Spaces are dropped before the lookup, so "Blue " still finds Blue. Case still counts: "blue"
    // misses.
    std::string key;
    for (char c : name)
        if (c != ' ') key += c;
    auto it = table.find(key);
    // An unknown or empty name gives mid grey, so a thing with an odd colour still shows on the
    // map.
    return Hex(it == table.end() ? 0x888888 : it->second);
}

// Survey picks the kind, DrawThing draws by it, and DrawLevelMap names the three kinds that go
// down first. A new kind needs a place in each that concerns it.
enum class Kind { Platform, Strip, Blocker, Saw, Wall, Boulder, Gate, Turret, Ball, Changer, Ally, Enemy, Coin, Finish, Tile };

// One thing of the level, as its box in (z, y) and what to write on it.
struct Thing {
    Kind kind;
    // World units, with y0 the lower edge: DrawThing stands things on y0 and measures heights as
    // y1 - y0.
    float z0, z1, y0, y1;
    Rgb colour;
    std::string label;
};

// Drops x, so things side by side across the track land on top of each other on the map.
Thing FromBounds(Kind kind, const platform::Bounds& b, Rgb colour = {}, std::string label = "") {
    return {kind, b.min().z, b.max().z, b.min().y, b.max().y, colour, std::move(label)};
}

// Two decimals with the idle zeros cut: 2.50 gives "2.5" and 3.00 gives "3". The point stops the
// loop, so 10.00 gives "10" and not "1".
std::string Number(float v) {
    std::string s = fmt::format("{:.2f}", v);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string GateLabel(const game::Multiplier& gate) {
    const std::string v = Number(static_cast<float>(gate.value));
    switch (gate.type) {
        case game::MultiplierType::Add:
            return "+" + v;
        case game::MultiplierType::Subtract:
            return "-" + v;
        case game::MultiplierType::Multiply:
            return "x" + v;
        case game::MultiplierType::Divide:
            return "/" + v;
    }
    // Reached when the type holds none of the four values; the number then stands without a sign.
    return v;
}

// Takes the first collider in component order, trigger or not, on the object itself and not its
// children. Null when it has none, and the callers then leave that thing off the map.
const platform::Collider* TriggerOf(const platform::GameObject& o) {
    for (const auto& c : o.components())
        if (auto* col = dynamic_cast<const platform::Collider*>(c.get())) return col;
    return nullptr;
}

// Every thing under the level's root, inactive ones too (waiting allies far ahead are switched off).
std::vector<Thing> Survey(platform::GameObject& level, uint32_t platformLayer) {
    std::vector<Thing> out;
    std::vector<platform::Collider*> colliders;
    level.GetComponentsInChildren<platform::Collider>(colliders, true);
    for (platform::Collider* c : colliders) {
        platform::GameObject& o = *c->gameObject();
        const platform::Bounds b = c->bounds();
        // The order of this chain decides: a solid collider on a platform layer is a slab even if
        // its object carries a tag below. The layer number picks one bit of the mask, so layer 8
        // tests bit 256. A collider that matches no branch adds nothing.
        if (!c->isTrigger() && (platformLayer & (1u << o.layer())) != 0) {
            out.push_back(FromBounds(Kind::Platform, b, Hex(0xF2EEE8)));
        } else if (auto* strip = o.GetComponent<game::ColorPlatform>()) {
            out.push_back(FromBounds(Kind::Strip, b, CrowdColour(strip->color)));
        } else if (o.CompareTag("Blocker")) {
            out.push_back(FromBounds(Kind::Blocker, b, Hex(0x2B2B2B)));
        } else if (o.CompareTag("SawBlade")) {
            out.push_back(FromBounds(Kind::Saw, b, Hex(0x2B2B2B)));
        } else if (o.CompareTag("FinishLine")) {
            platform::Bounds line = b;
            // Works on a copy of the bounds, so a flat finish trigger still gets some height here.
            // DrawThing stands the chequered post on this box's lower edge.
            line.extents.y = std::max(line.extents.y, 1.5f);
            out.push_back(FromBounds(Kind::Finish, line, Hex(0x1A1A1F)));
        }
    }
    // From here on things are found by their component, apart from the collider loop above, so an
    // object that matches both is listed twice.
    for (auto* w : level.GetComponentsInChildren<game::NumberWall>(true))
        if (const auto* c = TriggerOf(*w->gameObject()))
            out.push_back(FromBounds(Kind::Wall, c->bounds(), Hex(0xC9C2B8), std::to_string(w->count)));
    for (auto* w : level.GetComponentsInChildren<game::Boulder>(true))
        if (const auto* c = TriggerOf(*w->gameObject()))
            out.push_back(FromBounds(Kind::Boulder, c->bounds(), Hex(0x8C6A4F), std::to_string(w->count)));
    for (auto* g : level.GetComponentsInChildren<game::Multiplier>(true))
        if (const auto* c = TriggerOf(*g->gameObject())) {
            const bool good = g->type == game::MultiplierType::Add || g->type == game::MultiplierType::Multiply;
            out.push_back(FromBounds(Kind::Gate, c->bounds(), Hex(good ? 0x3DDC84 : 0xFF4A4A), GateLabel(*g)));
        }
    for (auto* t : level.GetComponentsInChildren<game::Turret>(true)) {
        const glm::vec3 p = t->transform()->position();
        // No collider is asked for: the box is a fixed 0.8 by 0.8 around the pivot's z, raised
        // above it. A turret at y 0 spans 1.45 to 2.25.
        out.push_back({Kind::Turret, p.z - 0.4f, p.z + 0.4f, p.y + 1.45f, p.y + 2.25f, Hex(0x2B2B2B), ""});
    }
    for (auto* t : level.GetComponentsInChildren<game::ThrowBall>(true))
        if (const auto* c = TriggerOf(*t->gameObject()))
            out.push_back(FromBounds(Kind::Ball, c->bounds(), Hex(0xE53935)));
    for (auto* ch : level.GetComponentsInChildren<game::ColorChanger>(true))
        if (const auto* c = TriggerOf(*ch->gameObject()))
            out.push_back(FromBounds(Kind::Changer, c->bounds(), CrowdColour(ch->color)));
    for (auto* a : level.GetComponentsInChildren<game::AllyCharController>(true))
        if (const auto* c = TriggerOf(*a->gameObject()))
            out.push_back(FromBounds(Kind::Ally, c->bounds(), CrowdColour(a->color)));
    for (auto* e : level.GetComponentsInChildren<game::EnemyCharController>(true))
        if (const auto* c = TriggerOf(*e->gameObject())) out.push_back(FromBounds(Kind::Enemy, c->bounds(), Hex(0x2B2B2B)));
    for (auto* k : level.GetComponentsInChildren<game::Coin>(true))
        if (const auto* c = TriggerOf(*k->gameObject())) out.push_back(FromBounds(Kind::Coin, c->bounds(), Hex(0xFFC107)));
    for (auto* t : level.GetComponentsInChildren<game::BonusTile>(true)) {
        const glm::vec3 p = t->transform()->position();
        const glm::vec3 s = t->transform()->lossyScale();
        const platform::Color k = t->setColor;
        // The tile's length comes from its scale, centred on its pivot: z 100 with scale 4 spans
        // 98 to 102. The colour parts must lie in 0 to 1 for the casts to fit a byte; 0.5 becomes
        // 127.
        out.push_back({Kind::Tile, p.z - s.z / 2, p.z + s.z / 2, p.y - 0.05f, p.y + 0.05f,
                       Rgb{uint8_t(k.r * 255), uint8_t(k.g * 255), uint8_t(k.b * 255)}, Number(t->multiplier) + "x"});
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------
// The runner's way through it

struct WayPoint {
    float z, y;
    bool upsideDown;
};

struct Swipe {
    float z, y;
    bool up;
};

// Filled by Watcher while the session plays and read by the drawing code once the session is over.
struct Run {
    std::vector<Thing> things;
    int level = 0;  // the level number played: a replay's own, whatever --level says
    std::string levelName, colour;
    std::vector<WayPoint> way;
    std::vector<Swipe> swipes;
    std::string ending;  // "Completed", "Failed" or empty
    // Set once the survey is taken. Still false after the session, it makes DrawLevelMap give up
    // without an image.
    bool built = false;
};

// Follows the session frame by frame: the scene once the level is built, then the body's place each
// frame of play, and the swipes as the trace tells them.
class Watcher {
public:
    // Keeps a reference, so the Run must outlive the watcher.
    explicit Watcher(Run& run) : run_(run) {}

    // Called again and again during the session. Early calls may find no level or runner yet, so
    // each step checks for what it needs and a later call picks it up.
    void operator()(GameSession& session) {
        game::LevelManager* levels = game::LevelManager::Instance.Get();
        game::PlayerController* runner = game::PlayerController::Instance.Get();
        game::GameController* game = game::GameController::Instance.Get();
        // Surveyed a single time, at the first call with both a level and a runner, so the map
        // shows things where they stood then, before play moves or removes them. The runner is
        // needed for its platform layer mask.
        if (!run_.built && levels && levels->activeLevel() && runner) {
            run_.built = true;
            run_.level = levels->externalLevel;
            run_.things = Survey(*levels->activeLevel(), static_cast<uint32_t>(runner->motion().platformLayer));
            if (const auto* info = levels->currentLevelInfo.Get()) {
                run_.levelName = info->levelName;
                run_.colour = info->color;
            }
        }
        // Subscribes once; doing so at every call would record each swipe many times over. The
        // handler holds `this`, so the watcher must stay at one address for as long as the session
        // sends trace lines.
        if (!listening_) {
            listening_ = true;
            session.OnTrace([this](const nlohmann::ordered_json& e) { Hear(e); });
        }
        // The way grows from the first Gameplay state until the first ending. A call without a
        // body adds no point.
        if (!runner || !game || !playing_ || !run_.ending.empty() || !runner->motion().character) return;
        const platform::Transform* body = runner->motion().character->transform();
        const glm::vec3 p = body->position();
        run_.way.push_back({p.z, p.y, !runner->motion().isAbovePlatform});
    }

private:
    // The trace as it is written: the swipes, where the body was when each was made, and the states.
    void Hear(const nlohmann::ordered_json& e) {
        const std::string ev = e.value("ev", "");
        game::PlayerController* runner = game::PlayerController::Instance.Get();
        if (ev == "swipe" && runner && playing_ && run_.ending.empty() && runner->motion().character) {
            const glm::vec3 p = runner->motion().character->transform()->position();
            const std::string dir = e.value("dir", "");
            // Other directions are left out, since the map has markers just for up and down.
            if (dir == "up" || dir == "down") run_.swipes.push_back({p.z, p.y, dir == "up"});
        }
        if (ev == "state") {
            const std::string state = e.value("state", "");
            if (state == "Gameplay") playing_ = true;
            // The first ending is kept: a Failed that follows a Completed changes nothing, and
            // from here on neither way nor swipes grow.
            if ((state == "Completed" || state == "Failed") && run_.ending.empty()) run_.ending = state;
        }
    }

    Run& run_;
    bool listening_ = false;
    // Not cleared when the run ends; a filled run_.ending is what stops the recording.
    bool playing_ = false;
};

// ---------------------------------------------------------------------------------------------------
// A small side-view canvas

constexpr float kRowUnits = 100.0f;  // z per row
constexpr float kPxPerZ = 10.0f;
// Heights are stretched 2.2 times against lengths. Discs take their radius in pixels so that they
// stay round.
constexpr float kPxPerY = 22.0f;
// Pixels. A row of 100 z is 1000 wide, so the image is 56 + 1000 + 24 = 1080 across. The left
// margin holds the height labels, the gap under each row its z ticks and numbers.
constexpr int kLeft = 56, kRight = 24, kHeader = 44, kRowGap = 34;

// Cuts a long level into rows of kRowUnits, stacked from the top. World places go through Px and
// Py for a given row, and all drawing ends in Blend, so what is drawn later covers what came
// before.
class Canvas {
public:
    Canvas(float zStart, float zEnd, float yMin, float yMax) : zStart_(zStart), yMin_(yMin), yMax_(yMax) {
        // A part row counts as a whole one: z 0 to 250 takes 3 rows. An empty range still gets
        // one.
        rows_ = std::max(1, static_cast<int>(std::ceil((zEnd - zStart) / kRowUnits)));
        rowHeight_ = static_cast<int>(std::ceil((yMax - yMin) * kPxPerY));
        image_.width = kLeft + static_cast<int>(kRowUnits * kPxPerZ) + kRight;
        image_.height = kHeader + rows_ * (rowHeight_ + kRowGap);
        // White and opaque. Blend leaves the alpha byte alone, so the image stays opaque. The cast
        // comes first so that the product is not worked out in int.
        image_.rgba.assign(static_cast<size_t>(image_.width) * image_.height * 4, 255);
        for (int r = 0; r < rows_; ++r) {
            const int top = RowTop(r);
            FillPx(kLeft, top, kLeft + int(kRowUnits * kPxPerZ), top + rowHeight_, Hex(0xE8F4FF), 1.0f);
        }
    }

    int rows() const { return rows_; }
    int RowTop(int r) const { return kHeader + r * (rowHeight_ + kRowGap); }
    float RowZ(int r) const { return zStart_ + r * kRowUnits; }
    platform::Image& image() { return image_; }

    // World (z, y) to a pixel of row r.
    float Px(int r, float z) const { return kLeft + (z - RowZ(r)) * kPxPerZ; }
    // Pixel rows grow downward while y grows upward, hence the subtraction: with yMax_ at 6, y 0
    // lies 132 pixels below the row's top.
    float Py(int r, float y) const { return RowTop(r) + (yMax_ - y) * kPxPerY; }

    // Drops pixels outside the image, so the shapes above it need not clip to its edges. Mixes the
    // old colour toward c: 255 toward 55 at 0.5 gives 155.
    void Blend(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height || a <= 0.0f) return;
        uint8_t* p = image_.At(x, y);
        a = std::min(a, 1.0f);
        p[0] = uint8_t(p[0] + (c.r - p[0]) * a);
        p[1] = uint8_t(p[1] + (c.g - p[1]) * a);
        p[2] = uint8_t(p[2] + (c.b - p[2]) * a);
    }
    // x1 and y1 are exclusive, so boxes that share an edge do not both paint it.
    void FillPx(int x0, int y0, int x1, int y1, Rgb c, float a) {
        for (int y = std::max(y0, 0); y < std::min(y1, image_.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, image_.width); ++x) Blend(x, y, c, a);
    }

    // A box in world units, clipped to each row it crosses; at least a pixel thick.
    void Box(float z0, float y0, float z1, float y1, Rgb c, float a = 1.0f) {
        for (int r = 0; r < rows_; ++r) {
            const float lo = RowZ(r), hi = lo + kRowUnits;
            if (z1 < lo || z0 > hi) continue;
            // With rows starting at z 0, a box from 95 to 105 covers pixels 1006 to 1056 in the
            // first row and 56 to 106 in the second.
            int x0 = int(std::floor(Px(r, std::max(z0, lo)))), x1 = int(std::ceil(Px(r, std::min(z1, hi))));
            int ya = int(std::floor(Py(r, y1))), yb = int(std::ceil(Py(r, y0)));
            if (x1 <= x0) x1 = x0 + 1;
            if (yb <= ya) yb = ya + 1;
            // Also cut to the row's height, or a tall box would run into the gap and the row
            // beneath.
            FillPx(x0, std::max(ya, RowTop(r)), x1, std::min(yb, RowTop(r) + rowHeight_), c, a);
        }
    }
    void Disc(float z, float y, float radiusPx, Rgb c, float a = 1.0f) {
        for (int r = 0; r < rows_; ++r) {
            // One z unit of grace, 10 pixels, lets a disc centred just past a row's edge still
            // show its rim there.
            if (z < RowZ(r) - 1 || z > RowZ(r) + kRowUnits + 1) continue;
            const float cx = Px(r, z), cy = Py(r, y);
            for (int py = int(cy - radiusPx - 1); py <= int(cy + radiusPx + 1); ++py)
                for (int px = int(cx - radiusPx - 1); px <= int(cx + radiusPx + 1); ++px) {
                    const float d = std::hypot(px + 0.5f - cx, py + 0.5f - cy);
                    // Full strength up to half a pixel inside the radius, fading to nothing half a
                    // pixel outside it, which smooths the rim. The test on px keeps the disc out
                    // of the side margins.
                    if (px >= kLeft && px < kLeft + kRowUnits * kPxPerZ) Blend(px, py, c, a * std::clamp(radiusPx - d + 0.5f, 0.0f, 1.0f));
                }
        }
    }
    // A line in world units, drawn in the row of its first end (ways are cut at row edges by the caller).
    void Line(int r, float z0, float y0, float z1, float y1, Rgb c, float widthPx) {
        const float x0 = Px(r, z0), ya = Py(r, y0), x1 = Px(r, z1), yb = Py(r, y1);
        // Two samples per pixel of length leave no gaps. At least one step, since the count is a
        // divisor below and both ends may fall on the same spot.
        const int steps = std::max(1, int(std::hypot(x1 - x0, yb - ya) * 2));
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / steps;
            const float x = x0 + (x1 - x0) * t, y = ya + (yb - ya) * t;
            // Stamps a round dot at each sample. The dots overlap heavily, which does not show
            // because they are opaque; a see-through colour would build up.
            for (int py = int(y - widthPx); py <= int(y + widthPx); ++py)
                for (int px = int(x - widthPx); px <= int(x + widthPx); ++px)
                    if (std::hypot(px + 0.5f - x, py + 0.5f - y) <= widthPx / 2 + 0.5f) Blend(px, py, c, 1.0f);
        }
    }
    // `size` is half the height and half the base, in pixels. For `up` the width grows downward,
    // which puts the tip on top.
    void Triangle(float cx, float cy, float size, bool up, Rgb c) {
        for (int py = int(cy - size); py <= int(cy + size); ++py) {
            const float t = (py + 0.5f - (cy - size)) / (2 * size);  // 0 at the top, 1 at the bottom
            const float half = size * (up ? t : 1 - t);
            for (int px = int(cx - half); px <= int(cx + half); ++px) Blend(px, py, c, 1.0f);
        }
    }

    // Text with its centre (or left edge) at a pixel, `height` pixels per em; an outline in `shade`.
    void Text(float x, float y, const std::string& text, float height, Rgb c, bool centred, std::optional<Rgb> shade = {}) {
        const platform::FontAtlas* font = platform::Fonts::Default();
        // Without a font the map is drawn without its texts rather than failing.
        if (!font || text.empty()) return;
        platform::TextBlock block;
        // Laid out at one unit per em; the quads are scaled by `height` below.
        platform::LayoutText(*font, text, centred ? platform::TextAnchor::MiddleCenter : platform::TextAnchor::MiddleLeft,
                             1.0f, block);
        // The outline goes first and the text over it; without a shade the outline pass is
        // skipped.
        for (int pass = shade ? 0 : 1; pass < 2; ++pass) {
            // The atlas value rises toward the inside of a glyph, so a lower threshold gives a
            // fatter shape. A value of 0.4 gets about 0.98 in the outline pass and 0 in the text
            // pass, and so shows as rim.
            const float edge = pass == 0 ? 0.36f : 0.5f;
            for (const platform::GlyphQuad& q : block.quads) {
                const float qx0 = x + q.min.x * height, qx1 = x + q.max.x * height;
                // The layout's y points up, so the quad's upper edge, max.y, becomes the smaller
                // pixel row; v below is measured from the bottom for the same reason.
                const float qy0 = y - q.max.y * height, qy1 = y - q.min.y * height;
                for (int py = int(qy0); py <= int(qy1); ++py)
                    for (int px = int(qx0); px <= int(qx1); ++px) {
                        const float u = q.uv.x + (q.uv.z - q.uv.x) * ((px + 0.5f - qx0) / (qx1 - qx0));
                        const float v = q.uv.y + (q.uv.w - q.uv.y) * ((qy1 - (py + 0.5f)) / (qy1 - qy0));
                        // Pixels at the quad's border can have their centre just outside it, so
                        // the texel is clamped to the atlas.
                        const int ax = std::clamp(int(u * font->width()), 0, font->width() - 1);
                        const int ay = std::clamp(int(v * font->height()), 0, font->height() - 1);
                        const float d = font->pixels()[static_cast<size_t>(ay) * font->width() + ax] / 255.0f;
                        const float a = std::clamp((d - edge) * 12.0f + 0.5f, 0.0f, 1.0f);
                        Blend(px, py, pass == 0 ? *shade : c, a);
                    }
            }
        }
    }
    // Text at a world place, in every row that shows it.
    void WorldText(float z, float y, const std::string& text, float height, Rgb c, std::optional<Rgb> shade = {}) {
        // Both ends count, so a label right on a row's edge appears at the end of one row and the
        // start of the next.
        for (int r = 0; r < rows_; ++r)
            if (z >= RowZ(r) && z <= RowZ(r) + kRowUnits) Text(Px(r, z), Py(r, y), text, height, c, true, shade);
    }

private:
    platform::Image image_;
    float zStart_, yMin_, yMax_;
    int rows_ = 1, rowHeight_ = 100;
};

// ---------------------------------------------------------------------------------------------------
// Drawing the map

void DrawThing(Canvas& c, const Thing& t) {
    const Rgb dark = Hex(0x1A1A1F), white = Hex(0xFFFFFF);
    const float zm = (t.z0 + t.z1) / 2, ym = (t.y0 + t.y1) / 2;
    // There is no default case: a kind without its own branch is left undrawn.
    switch (t.kind) {
        case Kind::Platform:
            c.Box(t.z0, t.y0, t.z1, t.y1, Hex(0xDDD6CC));
            c.Box(t.z0, t.y1 - 0.12f, t.z1, t.y1, Hex(0xC9C2B8));  // the top face
            c.Box(t.z0, t.y0, t.z1, t.y0 + 0.12f, Hex(0x7A746C));  // the underside, darker
            break;
        case Kind::Strip:
            // Paints just the lowest 0.25 of the collider's box, so the strip reads as a band on
            // the floor.
            c.Box(t.z0, t.y0, t.z1, t.y0 + 0.25f, t.colour);
            break;
        case Kind::Blocker:
            c.Box(t.z0, t.y0, t.z1, t.y1, t.colour);
            c.Box(t.z0, t.y0 + 0.75f, t.z1, t.y0 + 0.9f, Hex(0xE53935));
            break;
        case Kind::Saw:
            // The radius is half the box's height: a saw 2 high becomes a disc of 22 pixels.
            c.Disc(zm, ym, (t.y1 - t.y0) / 2 * kPxPerY, Hex(0x2B2B2B));
            c.Disc(zm, ym, 3, Hex(0xE53935));
            break;
        case Kind::Wall:
            // Widened by 0.1 at each end, as a thin wall would be a sliver at 10 pixels per z.
            c.Box(t.z0 - 0.1f, t.y0, t.z1 + 0.1f, t.y1, Hex(0x9E968B));
            c.WorldText(zm, ym + 0.2f, t.label, 20, white, dark);
            break;
        case Kind::Boulder:
            c.Disc(zm, ym, (t.y1 - t.y0) / 2 * kPxPerY, t.colour);
            c.WorldText(zm, ym, t.label, 18, white, dark);
            break;
        case Kind::Gate:
            // Partly see-through, so what was drawn behind the gate still shows.
            c.Box(t.z0 - 0.3f, t.y0, t.z1 + 0.3f, t.y1, t.colour, 0.75f);
            c.WorldText(zm, ym + 1.6f, t.label, 18, t.colour, dark);
            break;
        case Kind::Turret:
            c.Box(t.z0, t.y0, t.z1, t.y1, t.colour);
            c.Box(t.z0 - 0.6f, t.y0 + 0.2f, t.z0, t.y0 + 0.4f, Hex(0xE53935));
            break;
        case Kind::Ball:
            c.Disc(zm, ym, (t.y1 - t.y0) / 2 * kPxPerY, t.colour);
            break;
        case Kind::Changer:
            c.Box(t.z0 - 0.15f, t.y0, t.z1 + 0.15f, t.y1 + 0.2f, t.colour, 0.9f);
            break;
        case Kind::Ally:
        case Kind::Enemy: {
            // A little figure: a body and a head; enemies dark with a red band.
            const bool under = t.y1 < -0.01f && t.y0 < -1.0f;
            // A figure under a platform hangs from the top of its box. With y from -1.8 to -0.2
            // its feet are at -0.2, its body reaches down to -1.4 and its head sits at -1.7.
            const float foot = under ? t.y1 : t.y0, dir = under ? -1.0f : 1.0f;
            // Box wants its lower edge first, and for a hanging figure that is the far end of the
            // body, not the feet.
            c.Box(zm - 0.25f, std::min(foot, foot + dir * 1.2f), zm + 0.25f, std::max(foot, foot + dir * 1.2f), t.colour);
            c.Disc(zm, foot + dir * 1.5f, 0.3f * kPxPerY, t.colour);
            if (t.kind == Kind::Enemy) c.Box(zm - 0.3f, foot + dir * 1.05f, zm + 0.3f, foot + dir * 1.2f, Hex(0xE53935));
            break;
        }
        case Kind::Coin:
            // A fixed size in pixels, whatever the coin's collider measures.
            c.Disc(zm, ym, 3.5f, t.colour);
            break;
        case Kind::Finish:
            // Six squares of half a unit, dark at the bottom, make a post 3 high.
            for (int k = 0; k < 6; ++k)
                c.Box(zm - 0.3f, t.y0 + k * 0.5f, zm + 0.3f, t.y0 + k * 0.5f + 0.5f, k % 2 ? white : dark);
            c.WorldText(zm, t.y0 + 3.6f, "finish", 14, dark);
            break;
        case Kind::Tile:
            // Survey gives a tile a height of 0.1; the padding brings it to 0.4, about 9 pixels.
            c.Box(t.z0, t.y0 - 0.15f, t.z1, t.y1 + 0.15f, t.colour);
            c.WorldText(zm, t.y1 + 0.7f, t.label, 13, dark);
            break;
    }
}

// Joins the recorded points into one line, then marks the swipes over it. Fewer than two points
// give no line.
void DrawWay(Canvas& c, const Run& run) {
    const Rgb way = Hex(0xD81B60);
    // The middle of the body: 0.9 above its feet upright, below them upside down.
    auto mid = [](const WayPoint& p) { return p.y + (p.upsideDown ? -0.9f : 0.9f); };
    for (size_t i = 1; i < run.way.size(); ++i) {
        const WayPoint& a = run.way[i - 1];
        const WayPoint& b = run.way[i];
        // A piece belongs to the row its start lies in and stops at that row's edge: from 99.5 to
        // 100.3 it ends at 100, and the next piece starts in the next row. A jump back of more
        // than 20 is not joined, while shorter moves back are drawn.
        for (int r = 0; r < c.rows(); ++r)
            if (a.z >= c.RowZ(r) && a.z < c.RowZ(r) + kRowUnits && b.z >= a.z - 20)
                c.Line(r, a.z, mid(a), std::min(b.z, c.RowZ(r) + kRowUnits), mid(b), way, 2.5f);
    }
    for (const Swipe& s : run.swipes)
        for (int r = 0; r < c.rows(); ++r)
            if (s.z >= c.RowZ(r) && s.z < c.RowZ(r) + kRowUnits) {
                // Set 26 pixels off the body's place, above it for an up swipe and below it for a
                // down swipe.
                const float x = c.Px(r, s.z), y = c.Py(r, s.y) + (s.up ? -26.0f : 26.0f);
                // The larger dark triangle goes first and leaves a rim around the yellow one.
                c.Triangle(x, y, 7, s.up, Hex(0x1A1A1F));
                c.Triangle(x, y, 5, s.up, Hex(0xFFEB3B));
            }
}

// Writes the title and the scales. yMin and yMax must be those the canvas was made with, or the
// ticks miss the rows' lower edge and heights.
void DrawFrame(Canvas& c, const Run& run, int level, const std::string& source, float yMin, float yMax) {
    const Rgb dark = Hex(0x1A1A1F), grey = Hex(0x8A8A8A);
    std::string title = fmt::format("Level {}", level);
    if (!run.levelName.empty()) title += "  " + run.levelName;
    if (!run.colour.empty()) title += "  (" + run.colour + " crowd)";
    title += "    way: " + source + (run.ending.empty() ? "" : " -> " + run.ending);
    c.Text(kLeft, kHeader / 2.0f, title, 22, dark, false);
    for (int r = 0; r < c.rows(); ++r) {
        // z every 10 units under the row, height every 2 units beside it.
        const int bottom = c.RowTop(r) + int((yMax - yMin) * kPxPerY);
        // Eleven ticks, so a row's last number is also the first of the next row.
        for (int k = 0; k <= 10; ++k) {
            const float z = c.RowZ(r) + k * 10.0f;
            const float x = c.Px(r, z);
            c.FillPx(int(x), bottom, int(x) + 1, bottom + 6, grey, 1.0f);
            c.Text(x, bottom + 16.0f, Number(z), 13, grey, true);
        }
        // Starts at the first even height not below yMin: -3 gives -2, then 0, 2, 4 and so on.
        for (float y = std::ceil(yMin / 2) * 2; y <= yMax; y += 2) {
            const float py = c.Py(r, y);
            c.FillPx(kLeft - 6, int(py), kLeft, int(py) + 1, grey, 1.0f);
            c.Text(kLeft - 26, py, Number(y), 12, grey, true);
        }
    }
}

}  // namespace

// Plays a level without a window while a Watcher records it, then sizes a canvas to what was
// found, draws and writes a PNG. Returns 0 when the image is written, kUsageError when the run
// reports that, and 1 when no level was built or the file could not be written.
int DrawLevelMap(const MapRequest& request, std::ostream& out, std::ostream& err) {
    // Used here to look for the shipped script; the session is handed the request's own folder,
    // even an empty one.
    const std::string content = request.contentDir.empty() ? FLIPCROWD_CONTENT_DIR : request.contentDir;
    Options options;
    options.headless = true;
    options.contentDir = request.contentDir;
    std::string source;
    if (!request.replayPath.empty()) {
        options.replayPath = request.replayPath;
        source = fs::path(request.replayPath).filename().string();
    } else {
        options.startSettings = std::map<std::string, int>{{"Level", request.level}, {"Tutorial", 1}};
        options.seed = 1;
        // Caps the run. One that has not ended by then is still drawn and is reported as
        // unfinished.
        options.seconds = 90;
        options.secondsGiven = true;
        std::string script = request.inputPath;
        // A script named in the request wins. Otherwise level 3, say, looks for
        // demo/win-level-3.input in the content folder, and the path stays empty if there is none.
        if (script.empty()) {
            const fs::path shipped = fs::path(content) / "demo" / fmt::format("win-level-{}.input", request.level);
            if (fs::exists(shipped)) script = shipped.string();
        }
        options.inputPath = script;
        source = script.empty() ? "no script (a tap only)" : fs::path(script).filename().string();
        if (script.empty()) {
            // Nothing to follow: the map still shows the level, with the way of a runner that only taps.
            options.inputPath.clear();
        }
    }
    Run run;
    Watcher watcher(run);
    // Passes the watcher by reference: a copy would subscribe with its own address and keep its
    // own flags. Run and watcher are declared before the call and so outlive the session.
    const int status = RunHeadlessWatched(options, [&watcher](GameSession& s) { watcher(s); });
    // Other statuses go on to the drawing, so a run that went badly still gets its map if the
    // level was built.
    if (status == kUsageError) return kUsageError;
    if (!run.built) {
        err << "flipcrowd check --map: level " << request.level << " was not built\n";
        return 1;
    }
    // The z range starts inside out so that the first thing replaces both ends. The heights start
    // at -3 to 6, which every map covers at least.
    float zStart = 1e9f, zEnd = -1e9f, yMin = -3.0f, yMax = 6.0f;
    for (const Thing& t : run.things) {
        // Slabs, tiles and the finish set the length, so a stray object far off adds no empty
        // rows. Heights count everything, with 2.5 to spare for labels and figures.
        if (t.kind == Kind::Platform || t.kind == Kind::Tile || t.kind == Kind::Finish) {
            zStart = std::min(zStart, t.z0);
            zEnd = std::max(zEnd, t.z1);
        }
        yMin = std::min(yMin, t.y0 - 2.5f);
        yMax = std::max(yMax, t.y1 + 2.5f);
    }
    // Still inside out means none of those three kinds was found; the map then gets a single row
    // from 0 to 100.
    if (zStart > zEnd) zStart = 0, zEnd = 100;
    // Rounded down to a ten so that the ticks fall on round numbers: -7 becomes -10.
    zStart = std::floor(zStart / 10) * 10;
    Canvas canvas(zStart, zEnd, yMin, yMax);
    // Slabs first, then what stands on them, the way last so it reads over everything.
    for (Kind pass : {Kind::Platform, Kind::Tile, Kind::Strip})
        for (const Thing& t : run.things)
            if (t.kind == pass) DrawThing(canvas, t);
    // The rest goes in the order of the survey, so where two overlap the one found later is on
    // top: coins cover gates.
    for (const Thing& t : run.things)
        if (t.kind != Kind::Platform && t.kind != Kind::Tile && t.kind != Kind::Strip) DrawThing(canvas, t);
    DrawWay(canvas, run);
    DrawFrame(canvas, run, run.level, source, yMin, yMax);
    std::string error;
    if (!platform::WritePng(request.outPath, canvas.image(), error)) {
        err << "flipcrowd check --map: " << error << "\n";
        return 1;
    }
    out << fmt::format("{}: level {}, {} things, way {} ({} swipes)\n", request.outPath, run.level,
                       run.things.size(), run.ending.empty() ? "unfinished" : run.ending, run.swipes.size());
    return 0;
}

}  // namespace app
