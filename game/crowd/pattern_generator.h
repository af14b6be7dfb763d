// PatternGenerator: a level-building tool. Holds the parameters of a formation of copies of a template
// object (rectangle, mesh, triangle, cup, filled triangle) and a one-shot request flag. A request is
// taken only while the game is not playing (the authoring command, `flipcrowd author`): it clears the
// flag, makes a holder when there is none, and measures the template's collider. The formations of the
// shipped levels are part of their scene files, so no copies are placed.
#pragma once

#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/enum_names.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

enum class Pattern : int { Rectangle = 0, Mesh = 1, Triangle = 2, CupPattern = 3, TriangleFill = 4 };

class PatternGenerator : public platform::Component {
public:
    bool createPattern = false;
    Pattern pattern = Pattern::Rectangle;
    std::string meshToGenerateFrom;  // a built-in mesh's name
    bool randomizeRotation = false;
    platform::Ref<platform::Transform> parent;
    platform::Ref<platform::GameObject> objPrefab;
    platform::Color color{0.0f, 0.0f, 0.0f, 0.0f};
    int coloumnSize = 0;
    int rowSize = 0;
    int baseCountForCup = 0;
    float triangleSize = 1.0f;
    int numberOfFloors = 1;
    float coloumGap = 0.0f;
    float rowGap = 0.0f;
    float floorGap = 0.0f;
    float charCountPerSide = 4.0f;
    float scaleFactor = 100.0f;
    float prefabLength = 0.0f;
    float prefabWidth = 0.0f;
    float prefabHeight = 0.0f;

    void Update() override;

    void CreateTriangle();
    // The generators the last request ran, in order (what the authoring command reports).
    const std::vector<std::string>& ran() const { return ran_; }

    template <class V>
    void Fields(V& v) {
        v.Field("_CreatePattern", createPattern);
        v.Field("_Pattern", pattern);
        v.Field("_MeshToGenerateFrom", meshToGenerateFrom);
        v.Field("_RandomizeRotation", randomizeRotation);
        v.Field("_Parent", parent);
        v.Field("_ObjPrefab", objPrefab);
        v.Field("_Color", color);
        v.Field("_ColoumnSize", coloumnSize);
        v.Field("_RowSize", rowSize);
        v.Field("_BaseCountForCup", baseCountForCup);
        v.Field("_TriangleSize", triangleSize);
        v.Field("_NumberOfFloors", numberOfFloors);
        v.Field("_ColoumGap", coloumGap);
        v.Field("_RowGap", rowGap);
        v.Field("_FloorGap", floorGap);
        v.Field("_CharCountPerSide", charCountPerSide);
        v.Field("_ScaleFactor", scaleFactor);
        v.Field("_PrefabLength", prefabLength);
        v.Field("_PrefabWidth", prefabWidth);
        v.Field("_PrefabHeight", prefabHeight);
    }

private:
    void CreatePattern();
    void CreateCupPattern();
    void CreateTriangleFill();
    void CreatePatternFromMesh();
    // The start every placing generator shares; false without a template.
    bool Begin(const char* generator);
    void GetPrefabScale();

    std::vector<platform::Ref<platform::GameObject>> createdObjs;
    std::vector<std::string> ran_;
};

// The holder a generator makes for itself when it has none: a new empty child of `owner`.
platform::Transform* MakeHolder(platform::Component& owner);

}  // namespace game

template <>
struct platform::EnumNames<game::Pattern> {
    static constexpr platform::EnumName<game::Pattern> values[] = {
        {game::Pattern::Rectangle, "Rectangle"},       {game::Pattern::Mesh, "Mesh"},
        {game::Pattern::Triangle, "Triangle"},         {game::Pattern::CupPattern, "CupPattern"},
        {game::Pattern::TriangleFill, "TriangleFill"},
    };
};
