#include "platform/scene/transform.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace platform {

namespace {
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    // Tiny negatives round to 360 after the add; keep the read-back inside [0, 360).
    if (d >= 360.0f) d -= 360.0f;
    return d;
}
}  // namespace

glm::quat EulerToQuat(const glm::vec3& degrees) {
    glm::vec3 r = glm::radians(degrees);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    // z first, then x, then y.
    return glm::normalize(qy * qx * qz);
}

glm::vec3 QuatToEuler(const glm::quat& rotation) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    // glm is column-major: m[col][row]. With R = Ry * Rx * Rz, R(1,2) = -sin(x).
    float r12 = m[2][1];
    // |cos x| from the two entries it scales; atan2 keeps x exact near +-90 where asin loses digits.
    float cosX = std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]);
    float x = std::atan2(-r12, cosX);
    float y, z;
    // Leave the general case only when y and z truly cannot be told apart: a wider cut-off lumps z into
    // y for pitches still far enough from vertical to turn the read-back by most of a degree.
    if (cosX > 1e-3f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: z and y turn about the same axis, so put it all in y.
        z = 0.0f;
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

namespace {
// m * (p, 1), added up in the order a matrix product adds up its last column, so a position worked out
// this way is the translation of the matrix built from the same values, to the bit.
glm::vec3 PlacePoint(const glm::mat4& m, const glm::vec3& p) {
    return glm::vec3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]);
}
}  // namespace

const glm::quat& Transform::KeepChildLocalRotation(const glm::quat& inverse, const glm::quat& world) const {
    childLocalFrom_ = world;
    childLocal_ = glm::normalize(inverse * world);
    childLocalKept_ = true;
    return childLocal_;
}

const glm::quat& Transform::KeepChildWorldRotation(const glm::quat& rotation, const glm::quat& local) const {
    childWorldFrom_ = local;
    childWorld_ = rotation * local;
    childWorldKept_ = true;
    return childWorld_;
}

void Transform::Refresh() const {
    if (parent_) {
        world_.position = PlacePoint(parent_->Matrix(), localPosition_);
        world_.rotation = parent_->ChildWorldRotation(localRotation_);
        world_.scale = parent_->world_.scale * localScale_;
    } else {
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    stale_ = false;
    matrixStale_ = true;
    inverseStale_ = true;
    inverseRotationStale_ = true;
    childLocalKept_ = false;
    childWorldKept_ = false;
}

void Transform::BuildMatrix() const {
    // translate * rotate * scale, written out: the rotation's columns scaled, the position last.
    glm::mat3 r = glm::mat3_cast(localRotation_);
    glm::mat4 local(glm::vec4(r[0] * localScale_.x, 0.0f), glm::vec4(r[1] * localScale_.y, 0.0f),
                    glm::vec4(r[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f));
    matrix_ = parent_ ? parent_->Matrix() * local : local;
    matrixStale_ = false;
}

glm::mat4 Transform::worldToLocalMatrix() const { return Inverse(); }

uint64_t Transform::changeCount() const {
    // Bringing the pose up to date is what lets the next change count again (see Changed).
    World();
    return changeCount_;
}

void Transform::Watch(std::vector<ObjectHandle>* list) {
    watch_ = list;
    ++watchers_;
}

void Transform::Unwatch() {
    if (watchers_ > 0 && --watchers_ == 0) watch_ = nullptr;
}

void Transform::Changed() {
    if (stale_) return;
    stale_ = true;
    ++changeCount_;
    if (watch_) watch_->push_back(handle());
    // A crowd's body has thousands of children, each a cache miss of its own: ask for a few ahead.
    constexpr size_t kAhead = 8;
    const size_t n = children_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(&children_[i + kAhead]->changeCount_, 1);
        children_[i]->Changed();
    }
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    Changed();
}

void Transform::SetLocalRotationNormalized(const glm::quat& r) {
    if (r == localRotation_) return;
    localRotation_ = r;
    Changed();
}

void Transform::SetLocalScale(const glm::vec3& s) {
    if (s == localScale_) return;
    localScale_ = s;
    Changed();
}

void Transform::SetPosition(const glm::vec3& world) {
    SetLocalPosition(parent_ ? glm::vec3(parent_->Inverse() * glm::vec4(world, 1.0f)) : world);
}

void Transform::SetRotation(const glm::quat& world) {
    SetLocalRotationNormalized(parent_ ? parent_->ChildLocalRotation(world) : glm::normalize(world));
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    glm::vec3 local = p;
    glm::quat turn;
    if (parent_) {
        local = glm::vec3(parent_->Inverse() * glm::vec4(p, 1.0f));
        turn = parent_->ChildLocalRotation(r);
    } else {
        turn = glm::normalize(r);
    }
    if (local != localPosition_ || turn != localRotation_) {
        localPosition_ = local;
        localRotation_ = turn;
        Changed();
    }
    // The same values the next read would work out; Changed has marked the subtree already.
    if (stale_) Refresh();
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(world, 1.0f));
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        const auto& list = parent_->children_;
        return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
    }
    const auto& roots = gameObject()->scene()->roots();
    auto it = std::find(roots.begin(), roots.end(), gameObject());
    return static_cast<int>(it - roots.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::find(list.begin(), list.end(), this));
        index = std::clamp(index, 0, static_cast<int>(list.size()));
        list.insert(list.begin() + index, this);
    } else {
        Scene* scene = gameObject()->scene();
        scene->RemoveRoot(gameObject());
        scene->AddRoot(gameObject(), index);
    }
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : at->children_)
            if (child->gameObject()->name == part) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(at);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) {
        Log::ErrorF("SetParent: '{}' cannot be put under its own descendant '{}'", gameObject()->name,
                    newParent->gameObject()->name);
        return;
    }
    if (gameObject()->tearingDown_ || (newParent && newParent->gameObject()->tearingDown_)) {
        Log::ErrorF("SetParent: '{}' cannot move into or out of an object that is being destroyed", gameObject()->name);
        return;
    }
    if (newParent && newParent->gameObject()->scene() != gameObject()->scene()) {
        Log::ErrorF("SetParent: '{}' and '{}' belong to different scenes", gameObject()->name,
                    newParent->gameObject()->name);
        return;
    }
    glm::vec3 worldPos{}, worldScale{};
    glm::quat worldRot{};
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    Scene* scene = gameObject()->scene();
    if (parent_) {
        // From the back: a crowd's body has thousands of children, and the ones that leave it (dropped,
        // left on a tile) are its newest.
        auto& list = parent_->children_;
        list.erase(std::next(std::find(list.rbegin(), list.rend(), this)).base());
    } else {
        scene->RemoveRoot(gameObject());
    }
    parent_ = newParent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else {
        scene->AddRoot(gameObject());
    }
    Changed();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        glm::vec3 scale;
        for (int i = 0; i < 3; ++i) scale[i] = parentScale[i] != 0.0f ? worldScale[i] / parentScale[i] : 0.0f;
        SetLocalScale(scale);
    }
    gameObject()->RefreshActive();
}

}  // namespace platform
