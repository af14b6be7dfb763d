// Renderer: what MeshRenderer and SkinnedMeshRenderer share: material slots, the blob shadow and the
// smoothing of fixed-step motion. Not a component of its own in files.
//
// Contract:
// - sharedMaterials are the material slots; slot 0 paints the mesh (the others are kept for callers that
//   replace every slot). A renderer without one is drawn with Materials::Default().
// - material() gives the renderer its own copy of slot 0 the first time it is called and that copy
//   afterwards, so a change to it paints this renderer only. SetSharedMaterial puts a shared one back.
// - blobShadow > 0 draws a soft dark disc of that radius on the plane under the object's feet (its
//   origin, across its own up axis): on a top face for a runner, under a ceiling for one upside down.
// - interpolate: drawn between its last two fixed-step poses (see PoseTrack) rather than at the newest.
// - fadeNearCamera: fades out near the camera as the camera's nearFadeStart / nearFadeEnd say (true for
//   characters unless set, false for other meshes).
// - Enabled renderers on active objects are listed in All(), in no particular order; the list changes
//   only in OnEnable/OnDisable.
#pragma once

#include <vector>

#include "platform/render/character_pose.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/pose_track.h"
#include "platform/scene/component.h"

namespace platform {

class Renderer : public Component {
public:
    // In the objects' memory, like the renderer itself: a copy made in play (a crowd member) costs no
    // heap allocation for its slots.
    ObjectList<MaterialPtr> sharedMaterials;
    float blobShadow = 0.0f;
    bool interpolate = true;
    bool fadeNearCamera = false;

    const MaterialPtr& sharedMaterial() const {
        return sharedMaterials.empty() || !sharedMaterials[0] ? Materials::Default() : sharedMaterials[0];
    }
    void SetSharedMaterial(MaterialPtr material);
    Material& material();
    bool hasOwnMaterial() const {
        return ownMaterial_ != nullptr && !sharedMaterials.empty() && sharedMaterials[0] == ownMaterial_;
    }

    // The mesh to draw, or false when there is none (a MeshRenderer without a MeshFilter).
    virtual bool GetMesh(BuiltinMesh& mesh) const = 0;
    // How the vertex shader poses the mesh this frame (character_pose.h); kNoPose unless a character.
    virtual glm::vec4 InstancePose() const { return kNoPose; }

    // The object's transform, kept from when the renderer was switched on (an object keeps its transform
    // for life): a draw walks thousands of renderers and would otherwise read each one's object too.
    Transform* drawnTransform() const { return transform_; }
    // Where InstancePose last read its pose (an Animator), only ever asked for ahead of a draw: it may be
    // gone since, and is never read through.
    const void* poseSource() const { return poseSource_; }

    PoseTrack& poseTrack() { return poses_; }
    const PoseTrack& poseTrack() const { return poses_; }

    void OnEnable() override;
    void OnDisable() override;

    static const ObjectList<Renderer*>& All();  // in the objects' memory: copies made in play join it

protected:
    template <class V>
    void RendererFields(V& v) {
        v.Field("materials", sharedMaterials);
        v.Field("blobShadow", blobShadow);
        v.Field("interpolate", interpolate);
        v.Field("fadeNearCamera", fadeNearCamera);
    }

private:
    MaterialPtr ownMaterial_;
    Transform* transform_ = nullptr;
    PoseTrack poses_;

protected:
    mutable const void* poseSource_ = nullptr;

private:
    int listIndex_ = -1;
};

}  // namespace platform
