// ShapeMarks: the colour-blind switch. While the stored "Shapes" setting is not 0, every thing whose
// colour the player must read carries a shape in the world beside it, one shape per colour of the colour
// table (by its place there: a circle, a triangle, a square, a diamond, a star, then a triangle down and
// a plus), drawn as a small camera-facing badge: waiting allies above their heads; the crowd, all of one
// colour, by a single badge beside its count label (a badge over every member would bury the crowd);
// colour platforms and strips along their length; colour changers in their arch. Enemies, which cost a
// member whatever the colour, carry a cross. At 0 (the default) nothing is added.
//
// One per level scene, published through Instance; the menu's "Shapes" button calls SwitchShapes, which
// stores the new value at once and shows `_OffMarker` while the switch is off. Badges follow colour
// changes each frame (ShapeMark); a waiting ally's goes off once it joins the crowd; whatever appears
// later is found by a scan twice a second. Switching off destroys them.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/game_object.h"

namespace game {

class AllyCharController;
class ColorChanger;
class ColorPlatform;

// The object the crowd's members run under (the leader's parent), or null.
platform::Transform* CrowdHolder();

class ShapeMarks : public platform::Component {
public:
    static platform::Ref<ShapeMarks> Instance;

    platform::Ref<platform::GameObject> offMarker;
    float characterMarkHeight = 2.3f;  // above a character's feet, in its own units
    float markSize = 0.55f;            // world height of a badge
    float stripSpacing = 5.0f;         // world length between two marks of one platform
    float countMarkOffset = 0.8f;      // the crowd's badge, left of the count label's middle
    bool on = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void LateUpdate() override;

    // The menu's switch: 0 -> 1 -> 0, stored at once.
    void SwitchShapes();
    // The stored setting (absent is off; any value but 0 is on).
    static bool StoredOn();
    // The shape (a UTF-8 string) for the colour at this place of the colour table; "" for none.
    static const char* ShapeForIndex(int index);
    // The shape for a colour name, through the scene's colour table ("" when it holds no such name).
    static std::string ShapeForColor(const std::string& color);
    static constexpr const char* kEnemyShape = "\u2716";  // heavy cross
    static constexpr const char* kMarkName = "ShapeMark";

    template <class V>
    void Fields(V& v) {
        v.Field("_OffMarker", offMarker);
        v.Field("_CharacterMarkHeight", characterMarkHeight);
        v.Field("_MarkSize", markSize);
        v.Field("_StripSpacing", stripSpacing);
        v.Field("_CountMarkOffset", countMarkOffset);
        v.Action("SwitchShapes", &ShapeMarks::SwitchShapes);
    }

private:
    void Apply();
    // Marks everything coloured in the scene that has no mark yet.
    void MarkAll();
    void RemoveAll();
    double lastScan_ = -1.0;
};

// One badge: a child object with a TextMesh, reading its owner's colour (the nearest AllyCharController,
// ColorPlatform or ColorChanger above it) every frame and showing its shape.
class ShapeMark : public platform::Component {
public:
    // Fixed shapes (an enemy's cross) do not follow a colour.
    std::string fixedShape;
    // The badge beside the count label shows the crowd's colour.
    bool followCrowd = false;

    void LateUpdate() override;

    template <class V>
    void Fields(V& v) {
        v.Field("fixedShape", fixedShape);
        v.Field("followCrowd", followCrowd);
    }

private:
    void Show(platform::TextMesh& text, const std::string& color);
    // The owner, looked for once (a copy of a marked character looks again for its own).
    bool looked_ = false;
    platform::Ref<AllyCharController> character_;
    platform::Ref<ColorPlatform> platformOwner_;
    platform::Ref<ColorChanger> changer_;
    std::string shownColor_;
    bool shown_ = false;
};

}  // namespace game
