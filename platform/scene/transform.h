// Transform: position, rotation and scale of a GameObject, and its place in the hierarchy.
//
// Contract:
// - Local values are stored; world values (position, rotation, scale, and apart from them the matrix and
//   its inverse) are cached. A change of local values or of parent marks the transform and its whole
//   subtree stale, and the next read recomputes from the nearest up-to-date ancestor, so a parent's move
//   is seen by every descendant at once and an unmoved object costs nothing to read. Reading position,
//   rotation or scale never builds this transform's matrix (only its parent's, once for all children);
//   the matrix is built when it is asked for, and position() is always its translation, to the bit.
//   The track runs along +z, up is +y.
// - changeCount() changes whenever this transform's world pose may have changed since it was last read:
//   a change of its own local values, of its parent, or of any ancestor's. It never changes otherwise
//   (reading, sibling order, a change elsewhere, setting a value it already has). Physics bodies,
//   instanced drawing and animation keep the count they last saw and compare; it starts at 1, so 0 can
//   mean "never seen", and it does not wrap in practice (64 bits).
// - Euler angles are degrees, applied z first, then x, then y. Read-back angles lie in [0, 360).
// - SetParent(p, true) keeps the world pose; SetParent(p, false) keeps the local values. Parenting under
//   one's own descendant is refused with a log error. Changing parent updates active-in-hierarchy and
//   runs OnEnable/OnDisable where it changes.
// - Children keep their order; new children go last.
#pragma once

#include <cstdint>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"

namespace platform {

glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& rotation);

class Transform final : public Component {
public:
    // --- local values ---
    const glm::vec3& localPosition() const { return localPosition_; }
    const glm::quat& localRotation() const { return localRotation_; }
    const glm::vec3& localScale() const { return localScale_; }
    glm::vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
    void SetLocalPosition(const glm::vec3& p);
    void SetLocalRotation(const glm::quat& r) { SetLocalRotationNormalized(glm::normalize(r)); }
    void SetLocalScale(const glm::vec3& s);
    void SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotationNormalized(EulerToQuat(degrees)); }

    // --- world values ---
    glm::vec3 position() const { return World().position; }
    glm::quat rotation() const { return World().rotation; }
    glm::vec3 eulerAngles() const { return QuatToEuler(rotation()); }
    glm::vec3 lossyScale() const { return World().scale; }
    void SetPosition(const glm::vec3& world);
    void SetRotation(const glm::quat& world);
    void SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
    // The same as SetPosition then SetRotation, counted as one change. The world pose is worked out at
    // once, even when nothing changed but an ancestor moved: the parent's pose is at hand now, and the
    // next read finds it ready.
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& r);

    glm::mat4 localToWorldMatrix() const { return Matrix(); }
    // Asks for the lines localToWorldMatrix reads, for a walk over thousands of transforms that reads
    // them a few steps later.
    void PrefetchMatrix() const {
        __builtin_prefetch(&stale_);
        __builtin_prefetch(&matrix_);
        __builtin_prefetch(reinterpret_cast<const char*>(&matrix_) + 63);
    }
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& local) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
    glm::vec3 TransformDirection(const glm::vec3& local) const { return rotation() * local; }
    glm::vec3 InverseTransformDirection(const glm::vec3& world) const { return InverseRotation() * world; }
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

    void Translate(const glm::vec3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const glm::vec3& eulerDegrees) { SetLocalRotation(localRotation_ * EulerToQuat(eulerDegrees)); }

    // --- change tracking ---
    uint64_t changeCount() const;
    // A watcher (physics, for the transforms its colliders sit on) is told of every change of this
    // transform's world pose: the transform's handle goes on `list` each time it turns stale, so whoever
    // reads the list finds every transform that may have moved since it last read them (a transform
    // already stale is listed already, and stays stale until read). Watches are counted; the last
    // Unwatch stops them. One list per transform.
    void Watch(std::vector<ObjectHandle>* list);
    void Unwatch();

    // --- hierarchy ---
    Transform* parent() const { return parent_; }
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const ObjectList<Transform*>& children() const { return children_; }
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    Transform* root();
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    // Finds a descendant by a slash-separated path of names ("Body/Head"), inactive ones too.
    Transform* Find(std::string_view path) const;

private:
    friend class Scene;
    friend class GameObject;
    friend class Engine;

    struct WorldPose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    // The cached world pose, recomputed first if stale.
    const WorldPose& World() const {
        if (stale_) Refresh();
        return world_;
    }
    // The cached world matrix, built first if stale.
    const glm::mat4& Matrix() const {
        if (stale_) Refresh();
        if (matrixStale_) BuildMatrix();
        return matrix_;
    }
    // The cached inverses of the world matrix and rotation, worked out first if stale.
    const glm::mat4& Inverse() const {
        const glm::mat4& m = Matrix();
        if (inverseStale_) {
            inverse_ = glm::inverse(m);
            inverseStale_ = false;
        }
        return inverse_;
    }
    const glm::quat& InverseRotation() const {
        const WorldPose& w = World();
        if (inverseRotationStale_) {
            inverseRotation_ = glm::inverse(w.rotation);
            inverseRotationStale_ = false;
        }
        return inverseRotation_;
    }
    // A child's local rotation for a world rotation, and its world rotation for a local one, under this
    // transform. Children are often given one and the same rotation in a row (a crowd standing in line
    // behind its leader), so the last answer of each is kept, keyed by the exact bits it was worked out
    // from, until this transform's own rotation may change: the answer is the same either way.
    const glm::quat& ChildLocalRotation(const glm::quat& world) const {
        const glm::quat& inverse = InverseRotation();  // a refresh here drops the kept answer
        if (childLocalKept_ && SameBits(world, childLocalFrom_)) return childLocal_;
        return KeepChildLocalRotation(inverse, world);
    }
    const glm::quat& ChildWorldRotation(const glm::quat& local) const {
        const glm::quat& rotation = World().rotation;
        if (childWorldKept_ && SameBits(local, childWorldFrom_)) return childWorld_;
        return KeepChildWorldRotation(rotation, local);
    }
    const glm::quat& KeepChildLocalRotation(const glm::quat& inverse, const glm::quat& world) const;
    const glm::quat& KeepChildWorldRotation(const glm::quat& rotation, const glm::quat& local) const;
    // The same bits (== would take -0 for 0, whose products can differ in sign).
    static bool SameBits(const glm::quat& a, const glm::quat& b) { return std::memcmp(&a, &b, sizeof(glm::quat)) == 0; }
    void Refresh() const;
    void BuildMatrix() const;
    void SetLocalRotationNormalized(const glm::quat& r);
    // Marks this transform and its subtree stale, counting a change for each one that was up to date.
    // A stale transform's subtree is stale too (a read refreshes the ancestors first), so the walk stops
    // at the first stale node it meets.
    void Changed();

    // A crowd marks, places and reads thousands of these a step, each in its own pass: what marking
    // touches comes first, then what a read touches, then the local values; the matrices and the kept
    // answers, which most objects never use, come last.
    ObjectList<Transform*> children_;
    mutable uint64_t changeCount_ = 1;
    std::vector<ObjectHandle>* watch_ = nullptr;
    uint32_t watchers_ = 0;
    // New transforms start stale: a transform created under a parent (Scene::Create) is placed without
    // a call here, and its first read must see the parent.
    mutable bool stale_ = true;
    mutable bool matrixStale_ = true;
    mutable bool inverseStale_ = true;
    mutable bool inverseRotationStale_ = true;
    mutable bool childLocalKept_ = false;
    mutable bool childWorldKept_ = false;
    mutable WorldPose world_;
    Transform* parent_ = nullptr;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};

    mutable glm::mat4 matrix_{1.0f};
    mutable glm::mat4 inverse_{1.0f};
    mutable glm::quat inverseRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    // The kept answers of ChildLocalRotation and ChildWorldRotation, with what they were worked out from.
    mutable glm::quat childLocalFrom_{1.0f, 0.0f, 0.0f, 0.0f}, childLocal_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::quat childWorldFrom_{1.0f, 0.0f, 0.0f, 0.0f}, childWorld_{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace platform
