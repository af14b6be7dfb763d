// TextAnchor: where a block of text sits against its point or rectangle, a row (upper, middle, lower)
// and a column (left, centre, right). The interface's labels and the world's text share it, so a scene
// file names an alignment the same way on either.
//
// Contract:
// - The values go row by row, so value / 3 is the row and value % 3 the column; the layouts rely on it.
// - Scene files read and write the names below.
#pragma once

#include "platform/core/enum_names.h"

namespace platform {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

template <>
struct EnumNames<TextAnchor> {
    static constexpr EnumName<TextAnchor> values[] = {
        {TextAnchor::UpperLeft, "UpperLeft"},       {TextAnchor::UpperCenter, "UpperCenter"},
        {TextAnchor::UpperRight, "UpperRight"},     {TextAnchor::MiddleLeft, "MiddleLeft"},
        {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
        {TextAnchor::LowerLeft, "LowerLeft"},       {TextAnchor::LowerCenter, "LowerCenter"},
        {TextAnchor::LowerRight, "LowerRight"}};
};

}  // namespace platform
