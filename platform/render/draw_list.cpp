#include "platform/render/draw_list.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/scene/transform.h"

namespace platform {

namespace {

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

float MaxScale(const glm::mat4& m) {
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
        local[0] *= s.x;
        local[1] *= s.y;
        local[2] *= s.z;
        local[3] = glm::vec4(t.localPosition(), 1.0f);
        const Transform* parent = t.parent();
        if (!parent) return local;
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

}  // namespace

void DrawList::Clear() {
    for (DrawBatch& b : batches) b.instances.clear();
    // Batches of textured materials that are gone would pile up in a long run; drop the empty ones when
    // there are many (their buffers go with them, which a steady frame never sees).
    if (batches.size() > 64)
        batches.erase(std::remove_if(batches.begin(), batches.end(), [](const DrawBatch& b) { return b.key.textured; }),
                      batches.end());
    shadows.instances.clear();
    shadows.key = BatchKey{BuiltinMesh::ShadowDisc, false, true, nullptr};
    considered = culled = 0;
}

size_t DrawList::instanceCount() const {
    size_t n = shadows.instances.size();
    for (const DrawBatch& b : batches) n += b.instances.size();
    return n;
}

void SampleFixedStepPoses() {
    WorldMatrices world;
    for (Renderer* r : Renderer::All())
        if (r->interpolate) r->poseTrack().Sample(world.Of(*r->transform()));
    for (Camera* c : Camera::All())
        if (c->interpolate) c->poseTrack().Sample(c->transform()->localToWorldMatrix());
}

bool BuildDrawList(const Camera* camera, glm::ivec2 size, float alpha, DrawList& out) {
    out.Clear();
    if (!camera) return false;
    size = glm::max(size, glm::ivec2(1));

    FrameView& v = out.view;
    v.size = size;
    v.view = camera->ViewMatrix(alpha);
    v.projection = camera->ProjectionMatrix(static_cast<float>(size.x) / static_cast<float>(size.y));
    v.viewProjection = v.projection * v.view;
    v.inverseViewProjection = glm::inverse(v.viewProjection);
    v.cameraPosition = glm::vec3(camera->DrawnPose(alpha)[3]);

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
    const glm::vec4 shadowColor(0.0f, 0.0f, 0.0f, look.shadowOpacity);

    DrawBatch* last = nullptr;
    WorldMatrices world;
    for (Renderer* r : Renderer::All()) {
        ++out.considered;
        BuiltinMesh mesh;
        if (!r->GetMesh(mesh)) continue;
        const Material& material = *r->sharedMaterial();
        glm::mat4 live = world.Of(*r->transform());
        glm::mat4 model = r->interpolate ? r->poseTrack().Resolve(live, alpha) : live;

        const MeshData& data = GetBuiltinMesh(mesh);
        float scale = MaxScale(model);
        glm::vec3 center = glm::vec3(model * glm::vec4(data.boundingCenter, 1.0f));
        if (!frustum.SphereVisible(center, data.boundingRadius * scale)) {
            ++out.culled;
            continue;
        }
        if (mesh == BuiltinMesh::Humanoid) {
            glm::vec3 d = center - v.cameraPosition;
            if (glm::dot(d, d) > lod2) mesh = BuiltinMesh::HumanoidFar;
        }

        BatchKey key{mesh, material.lit, material.transparent(), material.mainTexture.empty() ? nullptr : &material};
        if (!last || !(last->key == key)) {
            last = nullptr;
            for (DrawBatch& b : out.batches)
                if (b.key == key) {
                    last = &b;
                    break;
                }
            if (!last) {
                out.batches.push_back(DrawBatch{key, {}});
                last = &out.batches.back();
            }
        }
        const Color& c = material.mainColor;
        last->instances.push_back({model, glm::vec4(c.r, c.g, c.b, c.a), r->InstancePose()});

        if (r->blobShadow > 0.0f) {
            glm::vec3 up = glm::normalize(glm::vec3(model[1]));
            float radius = r->blobShadow * scale;
            glm::mat4 disc(glm::vec4(glm::normalize(glm::vec3(model[0])) * radius, 0.0f), glm::vec4(up, 0.0f),
                           glm::vec4(glm::normalize(glm::vec3(model[2])) * radius, 0.0f),
                           glm::vec4(glm::vec3(model[3]) + up * kShadowLift, 1.0f));
            out.shadows.instances.push_back({disc, shadowColor});
        }
    }
    return true;
}

}  // namespace platform
