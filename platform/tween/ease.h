// Ease: the named curves a value animation follows from its start (0) to its end (1).
//
// Contract:
// - Evaluate(ease, t) maps t in [0, 1] to the eased fraction; it is exactly 0 at t = 0 and exactly 1 at
//   t = 1 for every ease. Back and Elastic leave [0, 1] in between (they overshoot); the others do not.
//   t outside [0, 1] is clamped first.
// - kDefaultEase (OutQuad) is what a value animation uses unless it is given another.
// - Names are the enumerators' own ("Linear", "InQuad", "InOutSine", ...). Scene files write an ease by
//   that name (or by its number in the order below); ParseEase reads the same names for other files.
#pragma once

#include <string_view>
#include <utility>

namespace platform {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;

float Evaluate(Ease ease, float t);

// The enumerator's name; "Ease?" for a value outside the enum.
const char* EaseName(Ease ease);
// Reads an ease by its exact name. False (and `out` untouched) for anything else.
bool ParseEase(std::string_view name, Ease& out);

// Field codecs look enums up in EnumNames (declared by the field readers in reflect/); declaring the
// primary here lets this module name its eases without depending on the readers.
template <class E>
struct EnumNames;

template <>
struct EnumNames<Ease> {
    static constexpr std::pair<Ease, const char*> values[] = {
        {Ease::Linear, "Linear"},           {Ease::InSine, "InSine"},
        {Ease::OutSine, "OutSine"},         {Ease::InOutSine, "InOutSine"},
        {Ease::InQuad, "InQuad"},           {Ease::OutQuad, "OutQuad"},
        {Ease::InOutQuad, "InOutQuad"},     {Ease::InCubic, "InCubic"},
        {Ease::OutCubic, "OutCubic"},       {Ease::InOutCubic, "InOutCubic"},
        {Ease::InQuart, "InQuart"},         {Ease::OutQuart, "OutQuart"},
        {Ease::InOutQuart, "InOutQuart"},   {Ease::InQuint, "InQuint"},
        {Ease::OutQuint, "OutQuint"},       {Ease::InOutQuint, "InOutQuint"},
        {Ease::InExpo, "InExpo"},           {Ease::OutExpo, "OutExpo"},
        {Ease::InOutExpo, "InOutExpo"},     {Ease::InCirc, "InCirc"},
        {Ease::OutCirc, "OutCirc"},         {Ease::InOutCirc, "InOutCirc"},
        {Ease::InBack, "InBack"},           {Ease::OutBack, "OutBack"},
        {Ease::InOutBack, "InOutBack"},     {Ease::InElastic, "InElastic"},
        {Ease::OutElastic, "OutElastic"},   {Ease::InOutElastic, "InOutElastic"},
        {Ease::InBounce, "InBounce"},       {Ease::OutBounce, "OutBounce"},
        {Ease::InOutBounce, "InOutBounce"},
    };
};

}  // namespace platform
