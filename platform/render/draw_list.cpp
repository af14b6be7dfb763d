// Contents:
//   1. Helpers: colours and scales, world matrices for a walk, distances to boxes
//   2. The list and fixed-step poses
//   3. Sprites: particle bursts and labels
//   4. Building a frame's list: view and light, culling and batching, far characters, nearest first, sprites

#include "platform/render/draw_list.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/render/camera.h"
#include "platform/render/font.h"
#include "platform/render/light.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/runtime/engine.h"
#include "platform/scene/transform.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------------------------------
// Helpers

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

inline float MaxScale(const glm::mat4& m) {
    float x = glm::dot(glm::vec3(m[0]), glm::vec3(m[0]));
    float y = glm::dot(glm::vec3(m[1]), glm::vec3(m[1]));
    float z = glm::dot(glm::vec3(m[2]), glm::vec3(m[2]));
    return std::sqrt(std::max({x, y, z}));
}

// World matrices for a walk over many renderers during which nothing moves. Crowds are siblings under
// one runner, so the parent's matrix is worked out once for a run of them instead of once each.
class WorldMatrices {
public:
    glm::mat4 Of(const Transform& t) {
        glm::mat4 local = glm::mat4_cast(t.localRotation());
        const glm::vec3& s = t.localScale();
        // Scaling the rotation's columns equals rotation times scale, and the translation goes
        // into the fourth column, so a point is scaled, then rotated, then moved.
        local[0] *= s.x;
        local[1] *= s.y;
        local[2] *= s.z;
        local[3] = glm::vec4(t.localPosition(), 1.0f);
        const Transform* parent = t.parent();
        if (!parent) return local;
        // A hit compares the parent's address only, so a matrix is never refreshed if that parent
        // moves. Make a new WorldMatrices for each walk.
        if (parent != parent_) {
            parent_ = parent;
            parentWorld_ = parent->localToWorldMatrix();
        }
        return parentWorld_ * local;
    }

private:
    const Transform* parent_ = nullptr;
    glm::mat4 parentWorld_{1.0f};
};

// Raised a little off the surface so the disc never fights with the face it lies on.
constexpr float kShadowLift = 0.015f;

// The squared distance from `eye` to the mesh's box placed by `model` (rotated and scaled, not sheared):
// 0 inside. Ranks opaque instances nearest first; a track 400 units long that runs under the camera is
// near, however far its middle is.
// `center` is the box's centre placed by `model`.
float BoxDistance2(const glm::mat4& model, const glm::vec3& center, const MeshData& mesh, const glm::vec3& eye) {
    glm::vec3 d = eye - center;
    for (int i = 0; i < 3; ++i) {
        const glm::vec3 axis(model[i]);
        const float length2 = glm::dot(axis, axis);
        if (!(length2 > 0.0f)) continue;
        const float along =
            std::clamp(glm::dot(d, axis) / length2, -mesh.boundingHalfSize[i], mesh.boundingHalfSize[i]);
        d -= axis * along;
    }
    return glm::dot(d, d);
}

// Instances nearest first (ties by index) into `keys`, each the distance's bits above (a distance is
// never negative, so its bits rank as it does) and the instance's index below. A radix sort of the
// distance bits, a byte a pass and stable: a crowd's tens of thousands of distances in a few passes over
// memory, where a sort by comparisons mispredicts a branch at every other step.
void SortKeys(const std::vector<float>& distances, std::vector<uint64_t>& keys, std::vector<uint64_t>& scratch) {
    const size_t n = distances.size();
    keys.resize(n);
    scratch.resize(n);
    uint32_t counts[4][256] = {};
    for (size_t k = 0; k < n; ++k) {
        uint32_t bits;
        std::memcpy(&bits, &distances[k], sizeof bits);
        keys[k] = (static_cast<uint64_t>(bits) << 32) | static_cast<uint64_t>(k);
        for (int pass = 0; pass < 4; ++pass) ++counts[pass][(bits >> (8 * pass)) & 0xffu];
    }
    for (int pass = 0; pass < 4; ++pass) {
        uint32_t* count = counts[pass];
        const int shift = 32 + 8 * pass;
        if (count[(keys.empty() ? 0 : keys[0] >> shift) & 0xffu] == n) continue;  // one value: nothing moves
        uint32_t at = 0;
        for (int b = 0; b < 256; ++b) {
            const uint32_t c = count[b];
            count[b] = at;
            at += c;
        }
        for (size_t k = 0; k < n; ++k) scratch[count[(keys[k] >> shift) & 0xffu]++] = keys[k];
        keys.swap(scratch);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The list and fixed-step poses

void DrawList::Clear() {
    // Batches are emptied but kept with their keys and capacity, so a steady frame finds them
    // again without allocating. The purge below counts on all of them being empty by then.
    for (DrawBatch& b : batches) {
        b.instances.clear();
        b.distances.clear();
        b.order.clear();
    }
    // Batches of textured materials that are gone would pile up in a long run; drop the empty ones when
    // there are many (their buffers go with them, which a steady frame never sees).
    if (batches.size() > 64)
        batches.erase(std::remove_if(batches.begin(), batches.end(), [](const DrawBatch& b) { return b.key.textured; }),
                      batches.end());
    shadows.instances.clear();
    // Shadows have a batch of their own, unlit and blended, outside the sorting of the other
    // batches.
    shadows.key = BatchKey{BuiltinMesh::ShadowDisc, false, true, nullptr};
    sprites.clear();
    labelOrder.clear();
    font = nullptr;
    considered = culled = labels = particles = 0;
}

// Counts mesh instances and shadow discs; sprites are not included.
size_t DrawList::instanceCount() const {
    size_t n = shadows.instances.size();
    for (const DrawBatch& b : batches) n += b.instances.size();
    return n;
}

void SampleFixedStepPoses() {
    WorldMatrices world;
    // From each transform's own cache: built here once a step, and the frames drawn until the next step
    // read it as it is.
    for (Renderer* r : Renderer::All())
        if (r->interpolate) r->poseTrack().Sample(r->drawnTransform()->localToWorldMatrix());
    for (Camera* c : Camera::All())
        if (c->interpolate) c->poseTrack().Sample(c->transform()->localToWorldMatrix());
    for (TextMesh* t : TextMesh::All())
        if (t->interpolate) t->poseTrack().Sample(world.Of(*t->transform()));
}

// ---------------------------------------------------------------------------------------------------
// Sprites

namespace {

void AddParticles(const FrameView& v, double now, DrawList& out) {
    for (const ParticleSystem* system : ParticleSystem::All()) {
        const bool confetti = system->style == ParticleStyle::Confetti;
        ParticleSystem::Drawn d;
        for (size_t i = 0; i < system->storedCount(); ++i) {
            // An alpha of 0.002 is about half a step of an 8-bit channel (1/255 is about 0.0039),
            // so such a particle would cost a sprite and show nothing.
            if (!system->DrawnAt(i, now, d) || d.color.a <= 0.002f) continue;
            SpriteInstance s{};
            if (confetti) {
                // Turns the camera's right and up axes by the spin, so the piece rotates while
                // still facing the viewer. At a quarter turn across becomes the camera's up and
                // along its negative right.
                const float c = std::cos(d.spin), sn = std::sin(d.spin);
                const glm::vec3 across = v.cameraRight * c + v.cameraUp * sn,
                                along = -v.cameraRight * sn + v.cameraUp * c;
                s.right = across * d.size;
                // Flip squashes the height to suggest tumbling, with a floor so the piece never
                // thins to nothing: at size 1, flip 1 gives 0.6 and flip 0 gives 0.6 * 0.15 =
                // 0.09.
                s.up = along * (d.size * 0.6f * std::max(d.flip, 0.15f));
                s.mode = static_cast<float>(SpriteMode::Confetti);
                s.shade = 0.6f + 0.4f * d.flip;
            } else {
                s.right = v.cameraRight * d.size;
                s.up = v.cameraUp * d.size;
                s.mode = static_cast<float>(SpriteMode::Droplet);
                s.shade = 1.0f;
            }
            // A sprite starts at its corner, so half of each edge is taken off to centre it on the
            // particle.
            s.origin = d.position - 0.5f * (s.right + s.up);
            s.color = d.color;
            out.sprites.push_back(s);
            ++out.particles;
        }
    }
}

void AddLabels(const FrameView& v, const Camera& camera, const Frustum& frustum, float alpha, DrawList& out) {
    const FontAtlas* font = Fonts::Default();
    if (!font || TextMesh::All().empty()) return;
    out.font = font;
    WorldMatrices world;
    for (const TextMesh* t : TextMesh::All()) {
        if (t->text.empty() || !(t->size > 0.0f)) continue;
        const TextBlock* block = t->Layout();
        if (!block || block->quads.empty()) continue;
        glm::mat4 live = world.Of(*t->transform());
        glm::mat4 model = t->interpolate ? t->poseTrack().Resolve(live, alpha) : live;
        const float scale = MaxScale(model) * t->size;
        const glm::vec2 mid = 0.5f * (block->min + block->max);
        glm::vec3 center = t->faceCamera ? glm::vec3(model[3]) + (v.cameraRight * mid.x + v.cameraUp * mid.y) * scale
                                         : glm::vec3(model * glm::vec4(mid * t->size, 0.0f, 1.0f));
        float radius = 0.5f * glm::length(block->max - block->min) * scale + t->backgroundPadding * scale;
        if (!frustum.SphereVisible(center, radius)) continue;
        glm::vec3 d = center - v.cameraPosition;
        const float fade = t->fadeNearCamera ? camera.NearFade(glm::length(d)) : 1.0f;
        if (fade <= 0.002f) continue;
        out.labelOrder.push_back({glm::dot(d, d), t, model, fade});
    }
    std::sort(out.labelOrder.begin(), out.labelOrder.end(),
              [](const DrawList::LabelOrder& a, const DrawList::LabelOrder& b) { return a.distance > b.distance; });

    const float toField = static_cast<float>(FontAtlas::kBakeHeight) * FontAtlas::kDistancePerPixel;
    for (const DrawList::LabelOrder& entry : out.labelOrder) {
        const TextMesh& t = *entry.text;
        const glm::mat4& model = entry.model;
        glm::vec3 anchor(model[3]), right, up;
        if (t.faceCamera) {
            const float scale = MaxScale(model) * t.size;
            right = v.cameraRight * scale;
            up = v.cameraUp * scale;
        } else {
            right = glm::vec3(model[0]) * t.size;
            up = glm::vec3(model[1]) * t.size;
        }
        const TextBlock& block = *t.Layout();
        Color c = t.color;
        c.a *= entry.fade;
        const glm::vec4 color(c.r, c.g, c.b, c.a);
        if (t.backgroundColor.a > 0.0f) {
            const glm::vec2 lo = block.min - glm::vec2(t.backgroundPadding),
                            hi = block.max + glm::vec2(t.backgroundPadding);
            const glm::vec2 size = hi - lo;
            const float r =
                std::min(std::clamp(t.backgroundRadius, 0.0f, 0.5f) * size.y, 0.5f * std::min(size.x, size.y));
            SpriteInstance s{};
            s.origin = anchor + right * lo.x + up * lo.y;
            s.right = right * size.x;
            s.up = up * size.y;
            s.mode = static_cast<float>(SpriteMode::RoundedBox);
            s.shape = {size.x, size.y, r, 0.0f};
            const Color& b = t.backgroundColor;
            s.color = {b.r, b.g, b.b, b.a * c.a};
            out.sprites.push_back(s);
        }
        const Color& o = t.outlineColor;
        const float outline = std::clamp(t.outlineWidth * toField, 0.0f, 0.45f);
        const glm::vec4 outlineColor(o.r, o.g, o.b, outline > 0.0f ? o.a * c.a : 0.0f);
        for (const GlyphQuad& q : block.quads) {
            SpriteInstance s;
            s.origin = anchor + right * q.min.x + up * q.min.y;
            s.mode = static_cast<float>(SpriteMode::Glyph);
            s.right = right * (q.max.x - q.min.x);
            s.outlineWidth = outline;
            s.up = up * (q.max.y - q.min.y);
            s.shade = 1.0f;
            s.shape = q.uv;
            s.color = color;
            s.outlineColor = outlineColor;
            out.sprites.push_back(s);
        }
        ++out.labels;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Building a frame's list

bool BuildDrawList(const Camera* camera, glm::ivec2 size, float alpha, DrawList& out, double now) {
    out.Clear();
    if (!camera) return false;
    size = glm::max(size, glm::ivec2(1));

    FrameView& v = out.view;
    v.size = size;
    v.view = camera->ViewMatrix(alpha);
    v.projection = camera->ProjectionMatrix(static_cast<float>(size.x) / static_cast<float>(size.y));
    v.viewProjection = v.projection * v.view;
    v.inverseViewProjection = glm::inverse(v.viewProjection);
    const glm::mat4 cameraPose = camera->DrawnPose(alpha);
    v.cameraPosition = glm::vec3(cameraPose[3]);
    v.cameraRight = glm::normalize(glm::vec3(cameraPose[0]));
    v.cameraUp = glm::normalize(glm::vec3(cameraPose[1]));
    v.cameraForward = glm::normalize(glm::vec3(cameraPose[2]));

    const RenderLook& look = RenderSettings::Current();
    FrameLighting& l = out.lighting;
    l = FrameLighting{};
    l.lightDirection = glm::normalize(l.lightDirection);
    if (const Light* sun = Light::main()) {
        l.lightDirection = glm::normalize(sun->transform()->forward());
        l.lightColor = Rgb(sun->color) * sun->intensity;
    }
    l.ambientSky = Rgb(look.ambientSkyColor);
    l.ambientGround = Rgb(look.ambientGroundColor);
    l.skyTop = Rgb(look.skyTopColor);
    l.skyHorizon = Rgb(look.skyHorizonColor);
    l.skybox = camera->clearFlags == CameraClearFlags::Skybox;
    l.clearColor = l.skybox ? l.skyHorizon : Rgb(camera->backgroundColor);
    l.fog = look.fog && look.fogEndDistance > look.fogStartDistance;
    l.fogStart = look.fogStartDistance;
    l.fogEnd = look.fogEndDistance;

    const Frustum frustum = Frustum::FromViewProjection(v.viewProjection);
    const float lod2 = look.lodDistance * look.lodDistance;
    const float detail2 = look.detailDistance * look.detailDistance;
    const glm::vec4 shadowColor(0.0f, 0.0f, 0.0f, look.shadowOpacity);

    DrawBatch* last = nullptr;
    // A crowd's renderers and their transforms are thousands of scattered cache lines: ask for each
    // renderer well ahead, and for its transform's matrix once the renderer is near.
    const auto& renderers = Renderer::All();
    constexpr size_t kFar = 16, kNear = 8;
    for (size_t i = 0; i < renderers.size(); ++i) {
        if (i + kFar < renderers.size()) {
            const char* ahead = reinterpret_cast<const char*>(renderers[i + kFar]);
            for (int line = 0; line < 4; ++line) __builtin_prefetch(ahead + 64 * line);
        }
        if (i + kNear < renderers.size()) {
            const Renderer* ahead = renderers[i + kNear];
            if (const Transform* t = ahead->drawnTransform()) t->PrefetchMatrix();
            if (const char* pose = static_cast<const char*>(ahead->poseSource()))
                for (int line = 0; line < 4; ++line) __builtin_prefetch(pose + 64 * line);
        }
        Renderer* r = renderers[i];
        ++out.considered;
        BuiltinMesh mesh;
        if (!r->GetMesh(mesh)) continue;
        const Material& material = *r->sharedMaterial();
        glm::mat4 model = r->drawnTransform()->localToWorldMatrix();
        if (r->interpolate) r->poseTrack().ResolveInPlace(model, alpha);

        const MeshData& data = GetBuiltinMesh(mesh);
        float scale = MaxScale(model);
        glm::vec3 center = glm::vec3(model * glm::vec4(data.boundingCenter, 1.0f));
        // A posed character reaches beyond its built shape (arms up, a tumble): a little more room.
        const glm::vec4 pose = r->InstancePose();
        const float reach = pose.z >= 0.0f ? 1.3f : 1.0f;
        if (!frustum.SphereVisible(center, data.boundingRadius * scale * reach)) {
            ++out.culled;
            continue;
        }
        if (mesh == BuiltinMesh::Humanoid || mesh == BuiltinMesh::Sphere || mesh == BuiltinMesh::Cylinder) {
            const glm::vec3 d = center - v.cameraPosition;
            const float d2 = glm::dot(d, d);
            if (mesh == BuiltinMesh::Humanoid && d2 > lod2) mesh = BuiltinMesh::HumanoidFar;
            if (mesh == BuiltinMesh::Sphere && d2 > detail2) mesh = BuiltinMesh::SphereFar;
            if (mesh == BuiltinMesh::Cylinder && d2 > detail2) mesh = BuiltinMesh::CylinderFar;
        }

        // Near the camera a fading thing is drawn see-through, in proportion, and not at all when gone.
        const float fade =
            r->fadeNearCamera ? camera->NearFade(glm::length(center - v.cameraPosition)) : 1.0f;
        if (fade <= 0.002f) continue;
        BatchKey key{mesh, material.lit, material.transparent() || fade < 1.0f,
                     material.mainTexture.empty() ? nullptr : &material};
        if (!last || !(last->key == key)) {
            last = nullptr;
            for (DrawBatch& b : out.batches)
                if (b.key == key) {
                    last = &b;
                    break;
                }
            if (!last) {
                out.batches.emplace_back();
                out.batches.back().key = key;
                last = &out.batches.back();
            }
        }
        const Color& c = material.mainColor;
        last->instances.push_back({model, glm::vec4(c.r, c.g, c.b, c.a * fade), pose, PoseJoints(pose)});
        if (!key.transparent) last->distances.push_back(BoxDistance2(model, center, data, v.cameraPosition));

        if (r->blobShadow > 0.0f) {
            glm::vec3 up = glm::normalize(glm::vec3(model[1]));
            float radius = r->blobShadow * scale;
            glm::mat4 disc(glm::vec4(glm::normalize(glm::vec3(model[0])) * radius, 0.0f), glm::vec4(up, 0.0f),
                           glm::vec4(glm::normalize(glm::vec3(model[2])) * radius, 0.0f),
                           glm::vec4(glm::vec3(model[3]) + up * kShadowLift, 1.0f));
            out.shadows.instances.push_back({disc, shadowColor * glm::vec4(1.0f, 1.0f, 1.0f, fade), kNoPose, {}});
        }
    }

    // Triangles are what software GL pays for, so a big crowd spends them on the members nearest the
    // camera: beyond the nearest nearCharacters of a batch, characters take the far mesh (those behind
    // them are small or hidden by them).
    const size_t nearLimit = static_cast<size_t>(std::max(look.nearCharacters, 0));
    for (size_t i = 0; i < out.batches.size(); ++i) {
        const DrawBatch& kept = out.batches[i];
        // Blended characters keep their order and mesh: their batch is drawn as listed.
        if (kept.key.mesh != BuiltinMesh::Humanoid || kept.key.transparent || kept.instances.size() <= nearLimit)
            continue;
        BatchKey farKey = out.batches[i].key;
        farKey.mesh = BuiltinMesh::HumanoidFar;
        size_t far = 0;
        while (far < out.batches.size() && !(out.batches[far].key == farKey)) ++far;
        if (far == out.batches.size()) {
            out.batches.emplace_back();
            out.batches.back().key = farKey;
        }
        DrawBatch &b = out.batches[i], &f = out.batches[far];
        SortKeys(b.distances, out.sortKeys, out.sortScratch);
        const std::vector<uint64_t>& keys = out.sortKeys;
        out.nearInstances.clear();
        out.nearDistances.clear();
        out.nearIndices.clear();
        for (size_t k = 0; k < nearLimit; ++k) {
            const uint32_t at = static_cast<uint32_t>(keys[k]);
            out.nearInstances.push_back(b.instances[at]);
            out.nearDistances.push_back(b.distances[at]);
            out.nearIndices.push_back(at);
        }
        // The rest joins the far batch. Most of a big crowd is the rest: rather than copying it over,
        // the far batch takes this batch's list when that is the longer one, gets its own instances
        // added and the near ones taken out (each hole filled from the back; the order is made below).
        if (b.instances.size() - nearLimit > f.instances.size()) {
            b.instances.swap(f.instances);
            b.distances.swap(f.distances);
            std::sort(out.nearIndices.begin(), out.nearIndices.end(), std::greater<>());
            for (uint32_t at : out.nearIndices) {
                f.instances[at] = f.instances.back();
                f.instances.pop_back();
                f.distances[at] = f.distances.back();
                f.distances.pop_back();
            }
            f.instances.insert(f.instances.end(), b.instances.begin(), b.instances.end());
            f.distances.insert(f.distances.end(), b.distances.begin(), b.distances.end());
        } else {
            for (size_t k = nearLimit; k < keys.size(); ++k) {
                const uint32_t at = static_cast<uint32_t>(keys[k]);
                f.instances.push_back(b.instances[at]);
                f.distances.push_back(b.distances[at]);
            }
        }
        b.instances.swap(out.nearInstances);
        b.distances.swap(out.nearDistances);
    }

    // Nearest first: within each opaque batch, and the batches by their nearest instance.
    for (DrawBatch& b : out.batches) {
        if (b.key.transparent || b.instances.empty()) continue;
        SortKeys(b.distances, out.sortKeys, out.sortScratch);
        const std::vector<uint64_t>& keys = out.sortKeys;
        b.order.resize(keys.size());
        for (size_t k = 0; k < keys.size(); ++k) b.order[k] = static_cast<uint32_t>(keys[k]);
        b.nearest = b.distances[b.order.front()];
    }
    // Blended and empty batches go after them in the order they had. A frame has a handful of batches:
    // an insertion sort keeps that order and needs no memory.
    auto before = [](const DrawBatch& x, const DrawBatch& y) {
        const bool xo = !x.key.transparent && !x.instances.empty(), yo = !y.key.transparent && !y.instances.empty();
        if (xo != yo) return xo;
        return xo && x.nearest < y.nearest;
    };
    for (size_t i = 1; i < out.batches.size(); ++i)
        for (size_t j = i; j > 0 && before(out.batches[j], out.batches[j - 1]); --j)
            std::swap(out.batches[j], out.batches[j - 1]);

    if (now < 0.0) {
        Engine* engine = Engine::CurrentOrNull();
        now = engine ? engine->frameTime() : 0.0;
    }
    AddParticles(v, now, out);
    AddLabels(v, *camera, frustum, alpha, out);
    return true;
}

}  // namespace platform
