// The render components' bookkeeping: the lists of enabled renderers, cameras, lights and settings (kept
// so a frame never searches the scene), material slots and mesh names.
#include <fmt/format.h>

#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_settings.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/game_object.h"

namespace platform {

namespace {

// Swap-remove list; each member keeps its own position so removal costs O(1).
template <class T>
struct EnabledList {
    ObjectList<T*> items;
    // An index of 0 or more means the item is already listed, so a second Add changes nothing. The
    // caller's field must start negative, or the item would never get in.
    void Add(T* item, int& index) {
        if (index >= 0) return;
        index = static_cast<int>(items.size());
        items.push_back(item);
    }
    // The last item moves into the freed slot: removing A from [A, B, C] leaves [C, B], with C's
    // index now 0. The order of the list therefore changes with removals, and callers can't rely
    // on it.
    template <class IndexOf>
    void Remove(int& index, IndexOf indexOf) {
        if (index < 0) return;
        T* last = items.back();
        items[static_cast<size_t>(index)] = last;
        indexOf(last) = index;
        items.pop_back();
        // Must come last: when the removed item is itself the last one, indexOf(last) is this same
        // index, and the line above has just written the old position back into it.
        index = -1;
    }
};

// A function-local static is built on the first call, so the list exists whenever the first
// component is enabled.
EnabledList<Renderer>& Renderers() {
    static EnabledList<Renderer> list;
    return list;
}
EnabledList<Camera>& Cameras() {
    static EnabledList<Camera> list;
    return list;
}
EnabledList<Light>& Lights() {
    static EnabledList<Light> list;
    return list;
}
EnabledList<RenderSettings>& Settings() {
    static EnabledList<RenderSettings> list;
    return list;
}

EnabledList<TextMesh>& Texts() {
    static EnabledList<TextMesh> list;
    return list;
}
EnabledList<ParticleSystem>& Particles() {
    static EnabledList<ParticleSystem> list;
    return list;
}

std::string UnknownMesh(const std::string& name) {
    std::string known;
    for (int i = 0; i < static_cast<int>(BuiltinMesh::Count); ++i) {
        auto mesh = static_cast<BuiltinMesh>(i);
        // Left out of the names offered: the draw list places this mesh itself, under renderers
        // with a blob shadow.
        if (mesh == BuiltinMesh::ShadowDisc) continue;
        known += known.empty() ? "" : ", ";
        known += MeshName(mesh);
    }
    return fmt::format("unknown mesh \"{}\" (known: {})", name, known);
}

}  // namespace

// --- Renderer ---

void Renderer::SetSharedMaterial(MaterialPtr material) {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(material));
    else
        sharedMaterials[0] = std::move(material);
    // Drops the private copy made by material(), which slot 0 no longer holds either.
    ownMaterial_.reset();
}

// Gives this renderer a material of its own, copied from the shared one before slot 0 is
// overwritten. Slot 0 and ownMaterial_ then point at the same object, so edits made through the
// returned reference show up in the slot, while other holders of the shared material keep theirs
// unchanged.
Material& Renderer::material() {
    if (!hasOwnMaterial()) {
        // In the objects' memory: a wall's fade makes one in play.
        ownMaterial_ = std::allocate_shared<Material>(ObjectAllocator<Material>(), *sharedMaterial());
        if (sharedMaterials.empty())
            sharedMaterials.push_back(ownMaterial_);
        else
            sharedMaterials[0] = ownMaterial_;
    }
    return *ownMaterial_;
}

void Renderer::OnEnable() {
    transform_ = transform();
    // SampleFixedStepPoses samples only listed renderers, so poses from before a disabled spell
    // are stale; without the reset, the first frames could blend from the old place.
    poses_.Reset();
    Renderers().Add(this, listIndex_);
}

void Renderer::OnDisable() {
    Renderers().Remove(listIndex_, [](Renderer* r) -> int& { return r->listIndex_; });
}

// This is the live list, not a copy: enabling or disabling a renderer while walking it moves or
// reallocates the items.
const ObjectList<Renderer*>& Renderer::All() { return Renderers().items; }

// --- meshes ---

bool MeshFilter::Validate(std::string& error) const {
    BuiltinMesh mesh;
    if (GetMesh(mesh)) return true;
    error = UnknownMesh(this->mesh);
    return false;
}

void MeshRenderer::OnEnable() {
    filter_ = GetComponent<MeshFilter>();
    Renderer::OnEnable();
}

bool MeshRenderer::GetMesh(BuiltinMesh& mesh) const {
    MeshFilter* filter = filter_.Get();
    if (!filter) {
        // Added after this renderer, or replaced: look again (rare, so the common frame stays cheap).
        filter = GetComponent<MeshFilter>();
        // Without a filter there is no mesh, and BuildDrawList skips the renderer for that frame.
        if (!filter) return false;
        filter_ = filter;
    }
    return filter->GetMesh(mesh);
}

bool SkinnedMeshRenderer::GetMesh(BuiltinMesh& out) const {
    // The name is looked up only when it changes. A failed lookup is remembered as well, so an
    // unknown name doesn't cost a search each frame. The output is written even on failure, so
    // callers must check the result first.
    if (mesh != resolvedName_) {
        resolvedName_ = mesh;
        resolvedOk_ = MeshFromName(mesh, resolved_);
    }
    out = resolved_;
    return resolvedOk_;
}

glm::vec4 SkinnedMeshRenderer::InstancePose() const {
    // The walk up the parents runs only when the Animator epoch differs from the one last seen;
    // other frames reuse the kept animator, or the fact that there was none.
    if (animatorEpoch_ != Animator::Epoch()) {
        animatorEpoch_ = Animator::Epoch();
        animator_ = gameObject()->GetComponentInParent<Animator>();
    }
    const Animator* animator = animator_.Get();
    poseSource_ = animator;
    // With motion 2 fading from motion 1, the packed z is 2 + 8 * 1 = 10. Without an animator or
    // controller it is -1, which also makes BuildDrawList cull with the plain radius instead of
    // 1.3 times it.
    return animator && animator->controller ? PackPose(animator->pose()) : kNoPose;
}

bool SkinnedMeshRenderer::Validate(std::string& error) const {
    BuiltinMesh out;
    if (GetMesh(out)) return true;
    error = UnknownMesh(mesh);
    return false;
}

// --- Camera ---

void Camera::OnEnable() {
    poses_.Reset();
    Cameras().Add(this, listIndex_);
}

void Camera::OnDisable() {
    Cameras().Remove(listIndex_, [](Camera* c) -> int& { return c->listIndex_; });
}

const ObjectList<Camera*>& Camera::All() { return Cameras().items; }

Camera* Camera::main() {
    // The list order is not the scene's, so pick the same camera whatever the enable order was.
    Camera* best = nullptr;
    for (Camera* c : Cameras().items) {
        bool tagged = c->CompareTag("MainCamera");
        // A tagged camera beats an untagged one, and between equals the lower handle index wins:
        // untagged 2, tagged 7, tagged 5 gives 5. The result is null when no camera is enabled.
        if (!best || (tagged && !best->CompareTag("MainCamera")) ||
            (tagged == best->CompareTag("MainCamera") && c->handle().index < best->handle().index))
            best = c;
    }
    return best;
}

bool Camera::Validate(std::string& error) const {
    // The comparisons are negated so that a NaN, which fails every comparison, is rejected too.
    if (!(nearClipPlane > 0.0f) || !(farClipPlane > nearClipPlane)) {
        error = fmt::format("clip planes must satisfy 0 < near < far (near {}, far {})", nearClipPlane, farClipPlane);
        return false;
    }
    if (!(fieldOfView > 0.0f && fieldOfView < 180.0f)) {
        error = fmt::format("fieldOfView must lie between 0 and 180 degrees, got {}", fieldOfView);
        return false;
    }
    if (!(nearFadeStart >= 0.0f) || !(nearFadeEnd >= 0.0f) || (nearFadeEnd > 0.0f && !(nearFadeEnd > nearFadeStart))) {
        error = fmt::format("the near fade must satisfy 0 <= nearFadeStart < nearFadeEnd, or both 0 (start {}, end {})",
                            nearFadeStart, nearFadeEnd);
        return false;
    }
    return true;
}

glm::mat4 Camera::DrawnPose(float alpha) const {
    glm::mat4 live = transform()->localToWorldMatrix();
    return interpolate ? poses_.Resolve(live, alpha) : live;
}

glm::mat4 Camera::ViewMatrix(float alpha) const {
    glm::mat4 pose = DrawnPose(alpha);
    glm::vec3 position(pose[3]);
    // Scale inherited from parents is divided out of the axes, since quat_cast expects a pure
    // rotation.
    glm::mat3 axes(glm::normalize(glm::vec3(pose[0])), glm::normalize(glm::vec3(pose[1])),
                   glm::normalize(glm::vec3(pose[2])));
    return platform::ViewMatrix(position, glm::quat_cast(axes));
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    return PerspectiveMatrix(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world, const glm::vec2& screenSize) const {
    return ProjectToScreen(ViewMatrix(), ProjectionMatrix(screenSize.x / screenSize.y), world, screenSize);
}

Ray Camera::ScreenPointToRay(const glm::vec2& screenPoint, const glm::vec2& screenSize) const {
    return ScreenRay(ViewMatrix(), ProjectionMatrix(screenSize.x / screenSize.y), screenPoint, screenSize);
}

// --- Light and settings ---

void Light::OnEnable() { Lights().Add(this, listIndex_); }
void Light::OnDisable() {
    Lights().Remove(listIndex_, [](Light* l) -> int& { return l->listIndex_; });
}
// The lowest handle index wins, so the choice doesn't shift when a removal reorders the list.
Light* Light::main() {
    Light* best = nullptr;
    for (Light* l : Lights().items)
        if (!best || l->handle().index < best->handle().index) best = l;
    return best;
}

void RenderSettings::OnEnable() { Settings().Add(this, listIndex_); }
void RenderSettings::OnDisable() {
    Settings().Remove(listIndex_, [](RenderSettings* s) -> int& { return s->listIndex_; });
}
// The reference points into the chosen component, or to the static defaults when none is enabled,
// so it shouldn't be kept beyond that component's life.
const RenderLook& RenderSettings::Current() {
    static const RenderLook defaults;
    const RenderSettings* best = nullptr;
    for (const RenderSettings* s : Settings().items)
        if (!best || s->handle().index < best->handle().index) best = s;
    return best ? best->look : defaults;
}

// --- text and particles ---

void TextMesh::OnEnable() {
    poses_.Reset();
    Texts().Add(this, listIndex_);
}
void TextMesh::OnDisable() {
    Texts().Remove(listIndex_, [](TextMesh* t) -> int& { return t->listIndex_; });
}
const ObjectList<TextMesh*>& TextMesh::All() { return Texts().items; }

const TextBlock* TextMesh::Layout() const {
    const FontAtlas* font = Fonts::Default();
    if (!font) return nullptr;
    // Text is laid out again only when an input or the font's version changes, with the string
    // compared last as the costliest test. Size is not among the inputs because AddLabels scales
    // the finished block. The returned pointer is to block_, which the next new layout overwrites.
    if (laidSpacing_ != lineSpacing || laidAlignment_ != alignment || laidVersion_ != font->version() ||
        laidOut_ != text) {
        LayoutText(*font, text, alignment, lineSpacing, block_);
        laidOut_ = text;
        laidAlignment_ = alignment;
        laidSpacing_ = lineSpacing;
        laidVersion_ = font->version();
    }
    return &block_;
}

void ParticleSystem::OnEnable() {
    Particles().Add(this, listIndex_);
    if (playOnEnable) Play();
}
// Only the listing ends here, which is enough to stop AddParticles drawing the system; its stored
// particles are not touched.
void ParticleSystem::OnDisable() {
    Particles().Remove(listIndex_, [](ParticleSystem* p) -> int& { return p->listIndex_; });
}
const ObjectList<ParticleSystem*>& ParticleSystem::All() { return Particles().items; }

}  // namespace platform
