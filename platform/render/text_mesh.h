// TextMesh: text in the world: numbers on walls and boulders, gate, tile and count labels, floating
// texts. Drawn from the default font's distance-field atlas (font.h), so it is sharp at any size, and
// every label of the frame goes in one draw call with the particles.
//
// Contract:
// - size is the world height of one em (about a line) before the object's scale; the text is laid out
//   by alignment about the object's origin (font.h's LayoutText) with lineSpacing between lines.
// - faceCamera: the text turns to face the camera, upright on the screen, and keeps its world size; else
//   it lies in the object's x-y plane, read from its -z side (looking along +z, as the cameras do).
// - outlineWidth (ems, up to about 0.15) draws an outline of outlineColor around the letters.
// - backgroundColor with alpha above 0 draws a rounded box (a capsule when backgroundRadius is 0.5 or
//   more) behind the text, backgroundPadding ems around it.
// - A colour's alpha fades the whole label (floating texts). Labels are drawn after opaque surfaces,
//   hidden by what stands in front of them, far ones first; fog fades them like everything else.
// - fadeNearCamera (true): fades out near the camera as the camera's nearFadeStart / nearFadeEnd say.
// - Enabled text meshes on active objects are listed in All(), in no particular order.
#pragma once

#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/render/font.h"
#include "platform/render/pose_track.h"
#include "platform/scene/component.h"

namespace platform {

class TextMesh final : public Component {
public:
    std::string text;
    float size = 1.0f;
    Color color = Color::White();
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1.0f;
    bool faceCamera = true;
    Color outlineColor{0.1f, 0.1f, 0.12f, 1.0f};
    float outlineWidth = 0.0f;
    Color backgroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    float backgroundPadding = 0.25f;
    float backgroundRadius = 0.5f;
    bool interpolate = true;  // drawn between fixed-step poses, as renderers are (PoseTrack)
    bool fadeNearCamera = true;

    // The text laid out in ems (redone only when text, alignment or spacing changed). Null without a font.
    const TextBlock* Layout() const;

    PoseTrack& poseTrack() { return poses_; }
    const PoseTrack& poseTrack() const { return poses_; }

    void OnEnable() override;
    void OnDisable() override;
    static const ObjectList<TextMesh*>& All();  // in the objects' memory: copies made in play join it

    template <class V>
    void Fields(V& v) {
        v.Field("text", text);
        v.Field("size", size);
        v.Field("color", color);
        v.Field("alignment", alignment);
        v.Field("lineSpacing", lineSpacing);
        v.Field("faceCamera", faceCamera);
        v.Field("outlineColor", outlineColor);
        v.Field("outlineWidth", outlineWidth);
        v.Field("backgroundColor", backgroundColor);
        v.Field("backgroundPadding", backgroundPadding);
        v.Field("backgroundRadius", backgroundRadius);
        v.Field("interpolate", interpolate);
        v.Field("fadeNearCamera", fadeNearCamera);
    }

private:
    mutable TextBlock block_;
    mutable std::string laidOut_;
    mutable TextAnchor laidAlignment_ = TextAnchor::MiddleCenter;
    mutable float laidSpacing_ = -1.0f;
    mutable uint64_t laidVersion_ = 0;
    PoseTrack poses_;
    int listIndex_ = -1;
};

}  // namespace platform
